// libFuzzer target for the AWB half. One input becomes the debug properties, an
// initialisation record (every tuning word) and a short run of frames: window geometry,
// parent grids (including beyond 24 x 18 and beyond 25 x 25), child-block statistics sized
// exactly for the grid the record claims, matrices with NaN and infinite elements, extreme
// gains and probabilities. Each record and buffer is its own heap block of exactly its size,
// freed after the call that used it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "awb_core/advanced.h"
#include "exact/short_types.h"
#include "fuzz/fuzz_input.h"
#include "platform/platform.h"
#include "vyr3a/awb_debug_record.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/sync_awb.h"

namespace {

// Largest parent grid side a fuzz input claims; its child buffer is allocated in full.
constexpr uint32_t kMaxGrid = 40;

using vyr3a_fuzz::Bulk;
using vyr3a_fuzz::ConfigCentres;
using vyr3a_fuzz::Input;
namespace plat = vyr3a::platform;

// Zero fill gives the reserved and unset fields a fixed value, so an input replays the same way.
// The blocks come from malloc and go back through std::free.
template <typename T>
T* make() {
    T* p = static_cast<T*>(std::malloc(sizeof(T)));
    std::memset(p, 0, sizeof(T));
    return p;
}

// Each key is passed a value or null on both branches, so an earlier input in the same process
// leaves no setting behind for this one.
void properties(Input& in) {
    uint8_t f = in.byte();
    plat::set_property("debug.sync2a.enable", (f & 1) ? "1" : nullptr);
    if (f & 2) {
        plat::set_property("debug.sync2a.forceawb", "1");
        char buf[16];
        // Bit 2 chooses any signed integer, otherwise the mode is 0 to 4. The text needs at most
        // 12 bytes with its terminator.
        std::snprintf(buf, sizeof buf, "%d", (f & 4) ? in.swild() : static_cast<int>(in.byte() % 5));
        plat::set_property("debug.sync2a.awbmode", buf);
    } else {
        plat::set_property("debug.sync2a.forceawb", nullptr);
        plat::set_property("debug.sync2a.awbmode", nullptr);
    }
}

// Bit 5 of the selector switches most tuning words together between arbitrary values and values
// near usable ones, so that many inputs get past the thresholds and into the later stages.
void init_record(Input& in, SYNC_AWB_INIT_INFO_STRUCT& r) {
    uint8_t sel = in.byte();
    r.SyncScenario = (sel & 7) == 7 ? in.wild() : (sel & 1);
    // Bits 3 and 4 both set ask for an arbitrary mode, which leaves 0, 1 and 2 for the other
    // branch: a selector of 0x10 gives mode 2.
    r.SyncMode = (sel & 0x18) == 0x18 ? in.wild() : (sel >> 3) % 4;
    bool wild = (sel & 0x20) != 0;
    SYNC_AWB_PP_TUNING_STRUCT& pp = r.rPPTuning;
    pp.u4ConsiderCCM = in.byte() & 1 ? 1 : in.wild();
    pp.u4YLowTh = wild ? in.wild() : in.near(12, 12);
    pp.u4YHighTh = wild ? in.wild() : in.near(230, 30);
    pp.u4ValidBlkNumRatio = wild ? in.wild() : in.near(30, 30);
    pp.u4PPExtra[0] = in.wild();
    pp.u4PPExtra[1] = in.wild();
    pp.u4EnhanceChangeGain = wild ? in.wild() : in.near(512, 512);
    // The first three thresholds centre on 8 and the last on 100.
    for (int k = 0; k < 4; ++k) r.BlendTh[k] = wild ? in.swild() : static_cast<int32_t>(in.near(k == 3 ? 100 : 8, 10));
    SYNC_AWB_WP_TUNING_STRUCT& wp = r.rWPTuning;
    wp.GR_ratio_main[0] = wild ? in.wild() : in.near(60, 40);
    wp.GR_ratio_main[1] = wild ? in.wild() : in.near(160, 60);
    wp.GB_ratio_main[0] = wild ? in.wild() : in.near(60, 40);
    wp.GB_ratio_main[1] = wild ? in.wild() : in.near(160, 60);
    wp.GR_ratio_th_sub[0] = wild ? in.wild() : in.near(300, 200);
    wp.GR_ratio_th_sub[1] = wild ? in.wild() : in.near(900, 300);
    wp.GB_ratio_th_sub[0] = wild ? in.wild() : in.near(300, 200);
    wp.GB_ratio_th_sub[1] = wild ? in.wild() : in.near(900, 300);
    // These three stay single bytes, 0 to 255, even when the other words are arbitrary.
    wp.WP_area_hit_ratio = in.byte();
    wp.PP_ratio_table[0] = in.byte();
    wp.PP_ratio_table[1] = in.byte();
    wp.WP_Y_th[0] = wild ? in.wild() : in.near(100, 100);
    wp.WP_Y_th[1] = wild ? in.wild() : in.near(3900, 200);
    r.isFixMapRatio = in.byte() & 1 ? in.wild() : 0;
    r.CamFovRatio = (in.byte() & 3) == 0 ? in.wild() : in.near(40, 16);
    r.rSmoothTuning.bEnSyncWBSmooth = in.byte() & 1;
    // Ordinary weights run from 0 to 15 and are drawn separately, so all three can be zero.
    for (int k = 0; k < 3; ++k) r.rSmoothTuning.u4SyncAWBSmoothParam[k] = wild ? in.wild() : in.byte() & 15;
    // The 21 words are seven light sources with three gains each, addressed as one flat run.
    for (uint32_t k = 0; k < 21; ++k) vyr3a_test::prefer_word(r.rPreferTuning, k) = wild ? in.wild() : in.near(512, 64);
    // The two limits are drawn independently, so an arbitrary record can have the low one above
    // the high one.
    r.rPreferLvTuning.LV_TH_LOW = wild ? in.swild() : static_cast<int32_t>(in.near(40, 40));
    r.rPreferLvTuning.LV_TH_HIGH = wild ? in.swild() : static_cast<int32_t>(in.near(120, 40));
    for (int k = 0; k < 21; ++k) {
        r.rPreferLvTuning.rLvPrefer[k].u4LowLV = wild ? in.wild() : in.near(512, 64);
        r.rPreferLvTuning.rLvPrefer[k].u4HighLV = wild ? in.wild() : in.near(512, 64);
    }
}

// One selector serves both cameras: bit 0 goes to both window configurations and bit 1 to the
// matrix.
void geometry(Input& in, SYNC_AWB_LOCATION_TRANS_STRUCT& t) {
    uint8_t sel = in.byte();
    const ConfigCentres centres{1920, 1440, 0, 0, 16, 16, 120, 90, 200, 32};
    fill_config(in, t.rMainAaoCfg, sel & 1, centres);
    fill_config(in, t.rMain2AaoCfg, sel & 1, centres);
    fill_matrix(in, t, sel & 2);
    t.isFixMapRatio = in.wild();  // overwritten by the interface
    t.CamFovRatio = in.wild();
}

// Parent grid sizes: valid, at the array limit, beyond the 24 x 18 the child planes hold
// and beyond the 25 x 25 parent arrays, up to what a caller's buffer can really hold here.
uint32_t grid(Input& in, uint32_t usual) {
    // usual must stay below kMaxGrid, or the modulo in case 3 divides by zero. For 24 that case
    // gives 25 to 40, and for 18 it gives 19 to 40. Case 2 gives 26 to 33 for either side.
    uint8_t sel = in.byte();
    switch (sel & 7) {
        case 0: return 0;
        case 1: return 25;
        case 2: return 26 + (in.byte() & 7);
        case 3: return usual + 1 + in.byte() % (kMaxGrid - usual);
        case 4: return usual;
        default: return 1 + in.byte() % usual;
    }
}

// Braced lists are evaluated left to right, so the draws are R, G, B on every compiler; plain
// function arguments would not promise that.
AWB_GAIN_T gain(Input& in, bool wild) {
    if (wild) return {in.swild(), in.swild(), in.swild()};
    return {static_cast<i32>(in.near(700, 400)), static_cast<i32>(in.near(512, 64)),
            static_cast<i32>(in.near(700, 400))};
}

// Fills one camera; returns its child-block buffer, sized exactly for the grid it claims.
uint16_t* camera(Input& in, SYNC_AWB_CAM_INFO_STRUCT& c) {
    // One byte steers the whole camera: bits 0 and 1 together make the gains arbitrary, bits 2 and
    // 3 together the block data, bit 4 the matrix, and the top three together withhold the buffer.
    // So 0xE3 means arbitrary gains, ordinary blocks and a null pointer.
    uint8_t sel = in.byte();
    bool wild = (sel & 3) == 3;
    c.rPregain2 = gain(in, wild);
    c.rPregain1 = gain(in, wild);
    c.rAwbGain = gain(in, wild);
    c.i4CCT = in.swild();
    c.i4AuxInfo = in.swild();
    c.i4LV = wild ? in.swild() : static_cast<int32_t>(in.near(80, 80));
    for (int k = 0; k < 8; ++k) c.i4LightModeP0[k] = wild ? in.swild() : static_cast<int32_t>(in.near(15, 15));
    for (int k = 0; k < 7; ++k) c.u4LightSourceProb[k] = wild ? in.wild() : in.near(50, 50);
    const uint32_t gx = grid(in, 24);
    const uint32_t gy = grid(in, 18);
    Bulk cnt(in), lvl(in), mode(in);
    bool wildBlocks = (sel & 12) == 12;
    // An ordinary sum is the pixel count times an average of 0 to 255, so sum and count agree: 100
    // pixels at 200 give 20000, and a count of 0 gives a sum of 0.
    auto level = [&](int32_t count) {
        return static_cast<int32_t>(wildBlocks ? lvl.next() * 0x10001u : (count * (lvl.next() & 255)));
    };
    // Fills the full 25 x 25 arrays whatever grid is claimed, so a smaller grid still has data
    // beyond its edge.
    for (uint32_t y = 0; y < 25; ++y) {
        for (uint32_t x = 0; x < 25; ++x) {
            uint32_t n = cnt.next();
            // The product wraps as unsigned before the cast, so arbitrary counts can be negative;
            // ordinary ones are 0 to 255.
            int32_t count = wildBlocks ? static_cast<int32_t>(n * 0x01000193u) : static_cast<int32_t>(n & 255);
            const int32_t r = level(count);  // drawn in this order: R, G, B
            const int32_t g = level(count);
            const int32_t b = level(count);
            const int32_t m = static_cast<int32_t>(wildBlocks ? mode.next() * 0x01000193u : (mode.next() & 7));
            vyr3a_test::set_parent_block(c, x, y, r, g, b, count, m);
        }
    }
    float usual[9] = {1.6f, -0.4f, -0.2f, -0.3f, 1.5f, -0.2f, -0.1f, -0.5f, 1.6f};
    // Walks the matrix as nine consecutive floats from M11, so it depends on the elements staying
    // adjacent and in this order.
    float* m = &c.rCCM.M11;
    bool odd = (sel & 16) != 0;
    // The signed byte shifts an element by -0.5 to just under +0.5: 0x40 adds 0.25, taking 1.6 to
    // 1.85.
    for (int k = 0; k < 9; ++k) m[k] = odd ? in.element(usual[k]) : usual[k] + static_cast<int8_t>(in.byte()) / 256.0f;

    // Each parent block has 5 x 5 children of four 16-bit values. A 24 x 18 grid needs 10800
    // blocks or 86400 bytes, the 40 x 40 maximum 320000 bytes, and a zero side nothing.
    size_t blocks = static_cast<size_t>(5 * gx) * (5 * gy);
    uint16_t* buf = static_cast<uint16_t*>(std::malloc(blocks * 4 * sizeof(uint16_t)));
    Bulk v(in);
    for (size_t k = 0; k < blocks * 4; ++k) buf[k] = static_cast<uint16_t>(v.next());
    // The record may get null here while the buffer is still returned, so the caller must free the
    // returned pointer and not the one in the record.
    vyr3a_test::set_awb_grid(c, gx, gy, (sel & 0xe0) == 0xe0 ? nullptr : buf);  // no buffer, whatever the grid
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        vyr3a_fuzz::quiet_logs();
        return true;
    }();
    (void)once;
    Input in(data, size);
    properties(in);
    XelSyncAwb* awb = XelSyncAwb::createInstance();

    SYNC_AWB_INIT_INFO_STRUCT* init = make<SYNC_AWB_INIT_INFO_STRUCT>();
    init_record(in, *init);
    awb->SyncAwbInit((in.byte() & 31) == 31 ? nullptr : init);
    std::free(init);

    unsigned frames = 1 + (in.byte() & 3);
    for (unsigned f = 0; f < frames && in.left() > 0; ++f) {
        SYNC_AWB_INPUT_INFO_STRUCT* x = make<SYNC_AWB_INPUT_INFO_STRUCT>();
        x->i4DisplayCam = in.swild();
        geometry(in, x->rLocationTrans);
        uint16_t* child[2] = {camera(in, x->rMainCam), camera(in, x->rMain2Cam)};
        SYNC_AWB_OUTPUT_INFO_STRUCT* out = make<SYNC_AWB_OUTPUT_INFO_STRUCT>();
        awb->SyncAwbMain(x, out);
        uint8_t fc = in.byte();
        if (fc & 1) {
            auto* dbg = make<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T>();
            awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, dbg, nullptr);
            std::free(dbg);
        }
        if (fc & 2) awb->SyncAwbFeatureCtrl(in.u32(), nullptr, nullptr);
        if ((fc & 0x18) == 0x18) {
            // Null per-frame records and a null debug record.
            awb->SyncAwbMain(nullptr, out);
            awb->SyncAwbMain(x, nullptr);
            awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, nullptr, nullptr);
        }
        if (fc & 4) {
            // The exported matrix inverse on its own, with whatever the camera carried.
            CC_MATRIX_STRUCT* inv = make<CC_MATRIX_STRUCT>();
            CCMinverse(&x->rMain2Cam.rCCM, inv);
            std::free(inv);
        }
        std::free(out);
        std::free(child[0]);
        std::free(child[1]);
        std::free(x);
    }
    auto* dbg = make<dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T>();
    awb->SyncAwbFeatureCtrl(SYNC_AWB_FEATURE_GET_DEBUG_INFO, dbg, nullptr);
    std::free(dbg);
    if (in.byte() & 1) awb->destroyInstance();
    return 0;
}
