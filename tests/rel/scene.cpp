// Builders for the reliability programs' frames. Values stay inside the documented limits
// (P-line tables of 1..200 rising entries, parent grids up to 24 x 18, 120 x 90 AE blocks)
// while still moving every frame so that masters, modes and methods change paths.
#include "tests/rel/scene.h"

namespace vyr3a_rel {
namespace {

using vyr3a_test::ae_cam_init;
using vyr3a_test::ae_channel;
using vyr3a_test::awb_cam;

// Expects n from 1 to 200. The whole table is cleared first, so entries from n on stay zero, and
// the loop comes after set_pline so that its exposure and gain values are the ones that stand.
void fill_pline(AeCamera& c, uint32_t n, int32_t maxBv, uint32_t salt) {
    std::memset(&c.pline, 0, sizeof c.pline);
    std::memset(c.table, 0, sizeof c.table);
    vyr3a_test::set_pline(c.pline, c.table, n, maxBv, maxBv - static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
        strEvSetting& e = c.table[i];
        e.u4Eposuretime = 500 + 120 * i + salt;
        e.u4AfeGain = 1024 + 24 * i;
        // Exposure and AFE gain rise with every entry, while this gain repeats every nine: 1024,
        // 1064 and so on up to 1344, then 1024 again.
        e.u4IspGain = 1024 + (i % 9) * 40;
        for (int k = 0; k < 4; ++k) e.reserved_at_12[k] = static_cast<uint8_t>(i * 7 + k + salt);
    }
}

// Both cameras' statistics windows: 120 x 90 blocks of 4 x 4 (AE) or 16 x 16 (AWB) pixels.
constexpr vyr3a_test::AaoLayout kAeLayout{512, 384, 16, 12, 4, 4, 120, 90};
// The numbers belong together: 120 blocks of 16 make 1920 and 90 make 1440, so the blocks fill the
// frame. In the AE layout 120 x 4 = 480 leaves 16 on both sides of 512, and 90 x 4 = 360 leaves 12
// on both sides of 384.
constexpr vyr3a_test::AaoLayout kAwbLayout{1920, 1440, 0, 0, 16, 16, 120, 90};

}  // namespace

// All random values come from one generator in a fixed order, so a seed and a variant give the
// same scene again. Adding, removing or moving a draw changes every value drawn after it.
void make_ae_scene(AeScene& s, const AeVariant& v, uint32_t seed) {
    Rng rng(seed);
    std::memset(&s.init, 0, sizeof s.init);
    for (int d = 0; d < 2; ++d) {
        AeCamera& c = s.cam[d];
        std::memset(&c.nvram, 0, sizeof c.nvram);
        c.nvram.u4MinAfeGain = 1024;
        c.nvram.u4MaxAfeGain = d == 0 ? 8192 : 6144;
        c.nvram.u4IsoAt1x = d == 0 ? 100 : 120;
        c.nvram.i4BVOffset = rng.range(-8, 8);
        fill_pline(c, v.entries[d], 100 + rng.range(0, 20), static_cast<uint32_t>(d));
        std::memset(c.stats, 0, sizeof c.stats);
    }
    s.init.u4Reserved = 0x5a5a5a5a;
    s.init.u4CamNum = 2;
    for (int d = 0; d < 2; ++d) {
        SYNC_AE_CAM_INIT_STRUCT& c = ae_cam_init(s.init, d);
        // The init data points into the scene, so the scene must outlive its use and must not be
        // copied or moved after this.
        c.pAeNvram = &s.cam[d].nvram;
        c.i4BVOffset[0] = rng.range(-5, 5);
        c.i4BVOffset[1] = rng.range(-5, 5);
        vyr3a_test::set_rgb_to_y(c, 299, 587, 114);
        for (int k = 0; k < 3; ++k) {
            // An uncalibrated variant stores zeros and makes no draws here. Camera 1's BV offsets
            // are drawn after camera 0's calibration, so they differ between the calibrated and
            // uncalibrated scenes of one seed.
            c.u4CalMeasured[k] = v.calibrated ? static_cast<uint32_t>(rng.range(180, 240)) : 0;
            c.u4CalReference[k] = 200;
        }
        c.u4CamType = d == 0 ? 0 : v.subType;
    }
    s.init.bEnRegression = v.regression;
    s.init.reserved_at_121[0] = 0x77;  // must not count as part of the switch
    s.init.u4FixedSyncGain = v.fixedSyncGain;
    s.init.u4SyncPolicy = v.syncPolicy;
    // The two rows do not overlap: the first runs from 100 to 187 and the second from 200 to 287.
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 30; ++k) s.init.i4NoiseRatio[t][k] = (t + 1) * 100 + k * 3;
}

// Needs a scene from make_ae_scene. The generator is seeded from seed and frame together, so a
// frame comes out the same whichever frames were built before it.
void make_ae_frame(AeScene& s, SYNC_AE_MODE_SELECTION mode, uint32_t frame, uint32_t seed) {
    Rng rng(seed * 2654435761u + frame);
    SYNC_AE_INPUT_STRUCT& in = s.in;
    std::memset(&in, 0, sizeof in);
    in.SyncAEMode = mode;
    vyr3a_test::set_same_windows(in.rLocationTrans, kAeLayout, 1);
    // A caller that also picks the mode by frame % 5, as the allocation test does, gets this shift
    // with mode 3 alone.
    if (frame % 5 == 3) in.rLocationTrans.M13 = 8;  // main2 window shifted right
    in.Scenario = static_cast<SYNC_AE_CAM_SCENARIO_ENUM>(frame % 3);
    for (int d = 0; d < 2; ++d) {
        AeCamera& c = s.cam[d];
        SYNC_AE_INPUT_INFO_STRUCT& x = ae_channel(in, d);
        uint32_t n = c.pline.u4IndexNum;
        // The index runs from -10 to n + 9, so it leaves the table at both ends. With n = 100,
        // frame 0 gives -10 for camera 0 and 13 - 10 = 3 for camera 1. The cast comes before the
        // subtraction, which would wrap in unsigned arithmetic.
        int32_t idx = static_cast<int32_t>((frame * 7 + static_cast<uint32_t>(d) * 13) % (n + 20)) - 10;
        int32_t clamped = idx < 0 ? 0 : (idx >= static_cast<int32_t>(n) ? static_cast<int32_t>(n) - 1 : idx);
        for (int k = 0; k < 8; ++k) x.Input.reserved_at_0[k] = static_cast<uint8_t>(frame + k);
        // The setting is read at the clamped index, while i4PlineIdx below keeps the raw one. An
        // index of -10 therefore arrives with the values of entry 0.
        x.Input.rEvSetting = c.table[clamped];
        x.Input.u4CWValue = static_cast<uint32_t>(rng.range(40, 220));
        x.Input.i4Bv = rng.range(-30, 120);
        x.Input.i4DeltaBV = rng.range(-6, 36);
        x.Input.u4ISO = 100 + frame;
        x.Input.i2FlareOffset = static_cast<i16>(rng.range(-40, 40));
        x.Input.i2FlareGain = static_cast<i16>(rng.range(400, 600));
        x.Input.i4PlineIdx = idx;
        for (int k = 0; k < 16; ++k) x.Input.reserved_at_156[k] = static_cast<uint8_t>(0xa0 + k);
        x.u4SyncGain = static_cast<uint32_t>(rng.range(900, 1200));
        vyr3a_test::wire_ae_channel(x, &c.pline, c.stats, kAeLineSize, &c.nvram);
        // Statistics: a gradient plus noise, a different level per camera and frame.
        uint32_t base = 30 + (frame * 11 + static_cast<uint32_t>(d) * 17) % 150;
        for (uint32_t y = 0; y < 90; ++y) {
            for (uint32_t xb = 0; xb < 120; ++xb) {
                uint8_t* b = c.stats + y * kAeLineSize + 4 * xb;
                // One draw feeds all four bytes from separate bit ranges. The first three cannot
                // wrap: base is at most 179, so the largest values are 179 + 29 + 15 = 223, 179 +
                // 22 + 15 = 216 and 179 + 31 = 210.
                uint32_t r = rng.next();
                b[0] = static_cast<uint8_t>(base + (xb >> 2) + (r & 15));
                b[1] = static_cast<uint8_t>(base + (y >> 2) + ((r >> 4) & 15));
                b[2] = static_cast<uint8_t>(base + ((r >> 8) & 31));
                b[3] = static_cast<uint8_t>(r >> 24);
            }
        }
    }
    // The output is filled with a pattern, so bytes that the next call leaves alone hold 0xcd and
    // not the results of the frame before.
    std::memset(&s.out, 0xcd, sizeof s.out);
}

void make_awb_scene(AwbScene& s, const AwbVariant& v, uint32_t seed) {
    Rng rng(seed);
    std::memset(&s.init, 0, sizeof s.init);
    SYNC_AWB_INIT_INFO_STRUCT& i = s.init;
    // The lowest bit of the seed selects scenario 0 or 1, so callers that count their seeds up
    // alternate between the two.
    i.SyncScenario = seed & 1;
    // Marks every 97th reserved byte with the low eight bits of its offset: 0, 97, 194, then 291 -
    // 256 = 35.
    for (size_t k = 0; k < sizeof i.reserved_at_4; k += 97) i.reserved_at_4[k] = static_cast<u8>(k);
    i.SyncMode = v.syncMode;
    i.rPPTuning.u4ConsiderCCM = v.considerCcm ? 1 : 0;
    i.rPPTuning.u4YLowTh = 12;
    i.rPPTuning.u4YHighTh = 235;
    i.rPPTuning.u4ValidBlkNumRatio = 30;
    i.rPPTuning.u4PPExtra[0] = 7;
    i.rPPTuning.u4PPExtra[1] = 9;
    i.rPPTuning.u4EnhanceChangeGain = 700;
    vyr3a_test::set_blend_thresholds(i, 8, 10, 5, 100);
    i.rWPTuning.GR_ratio_main[0] = 60;
    i.rWPTuning.GR_ratio_main[1] = 160;
    i.rWPTuning.GB_ratio_main[0] = 60;
    i.rWPTuning.GB_ratio_main[1] = 160;
    i.rWPTuning.GR_ratio_th_sub[0] = 300;
    i.rWPTuning.GR_ratio_th_sub[1] = 900;
    i.rWPTuning.GB_ratio_th_sub[0] = 300;
    i.rWPTuning.GB_ratio_th_sub[1] = 900;
    i.rWPTuning.WP_area_hit_ratio = 20;
    i.rWPTuning.PP_ratio_table[0] = 2;
    i.rWPTuning.PP_ratio_table[1] = 6;
    i.rWPTuning.WP_Y_th[0] = 100;
    i.rWPTuning.WP_Y_th[1] = 3900;
    i.isFixMapRatio = v.fixMapRatio;
    i.CamFovRatio = v.fovRatio;
    i.rSmoothTuning.bEnSyncWBSmooth = v.smooth ? 1 : 0;
    i.rSmoothTuning.u4SyncAWBSmoothParam[0] = 1;
    i.rSmoothTuning.u4SyncAWBSmoothParam[1] = 2;
    i.rSmoothTuning.u4SyncAWBSmoothParam[2] = 5;
    // The prefer tuning is filled as 21 consecutive words through prefer_word, whatever fields
    // they belong to.
    for (uint32_t k = 0; k < 21; ++k)
        vyr3a_test::prefer_word(i.rPreferTuning, k) = static_cast<u32>(rng.range(480, 560));
    i.rPreferLvTuning.LV_TH_LOW = 40;
    i.rPreferLvTuning.LV_TH_HIGH = 120;
    for (int k = 0; k < 21; ++k) {
        // The two ranges overlap between 500 and 530, so the low-LV value of a pair can be larger
        // than the high-LV one.
        i.rPreferLvTuning.rLvPrefer[k].u4LowLV = static_cast<u32>(rng.range(470, 530));
        i.rPreferLvTuning.rLvPrefer[k].u4HighLV = static_cast<u32>(rng.range(500, 560));
    }
}

void make_awb_frame(AwbScene& s, const AwbVariant& v, uint32_t frame, uint32_t seed) {
    Rng rng(seed * 2246822519u + frame);
    SYNC_AWB_INPUT_INFO_STRUCT& in = s.in;
    std::memset(&in, 0, sizeof in);
    in.i4DisplayCam = static_cast<i32>(frame & 1);
    vyr3a_test::set_same_windows(in.rLocationTrans, kAwbLayout, 1);
    in.rLocationTrans.isFixMapRatio = 0xdead;  // overwritten by the interface
    in.rLocationTrans.CamFovRatio = 0xbeef;
    for (int d = 0; d < 2; ++d) {
        SYNC_AWB_CAM_INFO_STRUCT& c = awb_cam(in, d);
        // Green stays at 512 in all three gains while red and blue vary. Braced lists are
        // evaluated from left to right, so red is drawn before blue with every compiler.
        c.rPregain2 = {512 + rng.range(0, 40), 512, 512 + rng.range(0, 40)};
        c.rPregain1 = {480 + rng.range(0, 80), 512, 480 + rng.range(0, 80)};
        c.rAwbGain = {700 + rng.range(0, 400), 512, 600 + rng.range(0, 500)};
        c.i4CCT = 3000 + rng.range(0, 4000);
        c.i4AuxInfo = static_cast<i32>(frame);
        c.i4LV = rng.range(0, 160);
        for (int k = 0; k < 8; ++k) c.i4LightModeP0[k] = rng.range(0, 30);
        for (int k = 0; k < 7; ++k) c.u4LightSourceProb[k] = static_cast<u32>(rng.range(0, 100));
        uint16_t* b = s.child[d].v;
        vyr3a_test::set_awb_grid(c, v.gridX, v.gridY, b);
        for (uint32_t y = 0; y < v.gridY; ++y) {
            for (uint32_t x = 0; x < v.gridX; ++x) {
                // Drawn in this order: count, R, G, B, light mode.
                const i32 count = (rng.next() % 11 == 0) ? 0 : rng.range(20, 200);
                // The sums are the count times a level, so 50 pixels at level 80 give 4000. About
                // one block in eleven has a count of zero and thus zero sums, but its three levels
                // are still drawn.
                const i32 r = count * rng.range(20, 120);
                const i32 g = count * rng.range(20, 120);
                const i32 bl = count * rng.range(20, 120);
                // The light mode is the one draw made inside the argument list. The order in which
                // arguments are evaluated is unspecified, so a second draw here could change the
                // scene between compilers.
                vyr3a_test::set_parent_block(c, x, y, r, g, bl, count, rng.range(0, 7));
            }
        }
        float ccm[9] = {1.6f, -0.4f, -0.2f, -0.3f, 1.5f, -0.2f, -0.1f, -0.5f, 1.6f};
        // Each row of the base matrix sums to 1, and the noise moves an entry by about 0.02 at
        // most. The diagonal stays larger than the rest of its row together, so the matrix can be
        // inverted.
        for (int k = 0; k < 9; ++k) ccm[k] += static_cast<float>(rng.range(-20, 20)) / 1000.0f;
        std::memcpy(&c.rCCM, ccm, sizeof ccm);
        // Each parent block covers 5 x 5 child blocks, so the largest grid of 24 x 18 gives 120 x
        // 90 = 10800 of them, which the scene's child buffer must hold.
        uint32_t cols = 5 * v.gridX, rows = 5 * v.gridY;
        uint32_t level = 600 + (frame * 37 + static_cast<uint32_t>(d) * 91) % 2400;
        for (uint32_t k = 0; k < cols * rows; ++k) {
            // One draw is split into three 9-bit noise values and the 5 bits left over. The level
            // is at most 2999, so a colour value reaches 2999 + 511 = 3510 and fits 16 bits.
            uint32_t r = rng.next();
            vyr3a_test::set_child_block(b, k, static_cast<uint16_t>(level + (r & 511)),
                                        static_cast<uint16_t>(level + ((r >> 9) & 511)),
                                        static_cast<uint16_t>(level + ((r >> 18) & 511)),
                                        static_cast<uint16_t>(r >> 27));
        }
    }
    std::memset(&s.out, 0xcd, sizeof s.out);
}

}  // namespace vyr3a_rel
