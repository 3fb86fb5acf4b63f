// Realistic frames for both halves and their memory floors. The AE scene is a Bayer main camera
// with a mono or Bayer second camera, sync policy on and the regression switched on; the AWB
// scene has full 24 x 18 parent grids (120 x 90 child blocks) of a patchy scene on both cameras.
// Debug switches are off and every log line goes to a sink that discards it.
#include "bench/frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ae_core/regression.h"
#include "awb_core/pass.h"
#include "platform/kernels.h"
#include "platform/platform.h"
#include "tests/builders/record_builders.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/sync_ae.h"
#include "vyr3a/sync_awb.h"
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace vyr3a_bench {
namespace {

using vyr3a_test::ae_cam_init;
using vyr3a_test::ae_channel;
using vyr3a_test::awb_cam;
using vyr3a_test::Lcg;  // deterministic noise

// Keeps the compiler from dropping what a frame computes or stores, as the benchmark library's
// DoNotOptimize does (a value stays in its register; anything else counts as read from memory),
// so that the frames also build where that library is not at hand.
template <class T>
inline void keep(T& v) {
    if constexpr (std::is_arithmetic<T>::value) {
        asm volatile("" : "+r"(v) : : "memory");
    } else {
        asm volatile("" : : "r"(&v) : "memory");
    }
}

// Reads n bytes (a multiple of 32) the cheapest way: or-ing 32-byte vectors where the
// processor has AVX2 (as the library's kernels do), else 8-byte words, four independent
// chains. Written so that every value is loaded once, straight into a register.
#if VYR3A_AVX2_KERNELS
__attribute__((target("avx2"))) uint64_t read_bytes_avx2(const unsigned char* b, size_t n) {
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        a0 = _mm256_or_si256(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
        a1 = _mm256_or_si256(a1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32)));
        a2 = _mm256_or_si256(a2, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 64)));
        a3 = _mm256_or_si256(a3, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 96)));
    }
    for (; i + 32 <= n; i += 32) a0 = _mm256_or_si256(a0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i)));
    const __m256i a = _mm256_or_si256(_mm256_or_si256(a0, a1), _mm256_or_si256(a2, a3));
    const __m128i h = _mm_or_si128(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_or_si128(h, _mm_unpackhi_epi64(h, h))));
}
#endif

uint64_t read_bytes(const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
#if VYR3A_AVX2_KERNELS
    if (vyr3a::platform::cpu_has_avx2()) return read_bytes_avx2(b, n);
#endif
    uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (size_t i = 0; i + 32 <= n; i += 32) {
        uint64_t w[4];
        std::memcpy(w, b + i, sizeof w);
        a0 |= w[0];
        a1 |= w[1];
        a2 |= w[2];
        a3 |= w[3];
    }
    return a0 | a1 | a2 | a3;
}

// =========================== AE ===========================

constexpr int kAeLine = 480;  // 120 blocks of 4 bytes
constexpr int kAeRows = 90;

struct AeScene {
    SYNC_AE_NVRAM_STRUCT nvram[2];
    SYNC_AE_PLINE_INFO_STRUCT pline[2];
    strEvSetting table[2][200];
    alignas(64) u8 aao[2][kAeLine * kAeRows];
    SYNC_AE_INIT_INFO_STRUCT init;
    SYNC_AE_INPUT_STRUCT in;
    SYNC_AE_OUTPUT_STRUCT out;
};
AeScene gAe;

// P-line: exposure rises to 1/30 s, then the sensor gain, then the ISP gain.
strEvSetting pline_entry(int c, int i) {
    strEvSetting e{};
    if (i < 100) {
        e.u4Eposuretime = static_cast<u32>(100 + 330 * i + c);
        e.u4AfeGain = 1024;
        e.u4IspGain = 1024;
    } else {
        e.u4Eposuretime = 33000;
        e.u4AfeGain = static_cast<u32>(1024 + 150 * (i - 100));
        e.u4IspGain = static_cast<u32>(1024 + 20 * (i - 100));
    }
    e.reserved_at_12[0] = static_cast<u8>(i);
    return e;
}

void build_ae(u32 subType) {
    AeScene& s = gAe;
    std::memset(&s, 0, sizeof s);
    const int entries[2] = {150, 140};
    for (int c = 0; c < 2; ++c) {
        s.nvram[c].u4MinAfeGain = 1024;
        s.nvram[c].u4MaxAfeGain = 16384;
        s.nvram[c].u4IsoAt1x = 100 + 5 * c;
        s.nvram[c].i4BVOffset = 2 * c;
        for (int i = 0; i < 200; ++i) s.table[c][i] = pline_entry(c, i);
        vyr3a_test::set_pline(s.pline[c], s.table[c], static_cast<u32>(entries[c]), 100 - 5 * c, -50);
    }
    // Statistics: a smooth gradient scene with block noise; the mono camera sees luminance.
    Lcg rng{12345u};
    for (int c = 0; c < 2; ++c) {
        for (int y = 0; y < kAeRows; ++y) {
            for (int x = 0; x < 120; ++x) {
                u8* b = &s.aao[c][y * kAeLine + 4 * x];
                const int base = 40 + (x + y) % 150;
                const int r = rng.jitter(base, 8), g = rng.jitter(base + 20, 8), bl = rng.jitter(base - 10, 8);
                if (c == 1 && subType == 1) {
                    const int w = (3 * r + 6 * g + bl) / 10;
                    b[0] = b[1] = b[2] = static_cast<u8>(w > 255 ? 255 : w);
                } else {
                    b[0] = static_cast<u8>(r > 255 ? 255 : r);
                    b[1] = static_cast<u8>(g > 255 ? 255 : g);
                    b[2] = static_cast<u8>(bl > 255 ? 255 : bl);
                }
                b[3] = static_cast<u8>(rng.next());
            }
        }
    }

    SYNC_AE_INIT_INFO_STRUCT& init = s.init;
    init.u4CamNum = 2;
    init.bEnRegression = 1;
    init.u4FixedSyncGain = 0;
    init.u4SyncPolicy = 1;
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 30; ++k) init.i4NoiseRatio[t][k] = 100 * (t + 1) + 3 * k;
    for (int c = 0; c < 2; ++c) {
        SYNC_AE_CAM_INIT_STRUCT& cam = ae_cam_init(init, c);
        cam.pAeNvram = &s.nvram[c];
        cam.i4BVOffset[0] = 3 * c;
        cam.i4BVOffset[1] = -c;
        vyr3a_test::set_rgb_to_y(cam, 2990, 5870, 1140);
        for (int k = 0; k < 3; ++k) {
            cam.u4CalMeasured[k] = static_cast<u32>(100 + 4 * c + k);
            cam.u4CalReference[k] = 100;
        }
        cam.u4CamType = c == 0 ? 0 : subType;
    }

    SYNC_AE_INPUT_STRUCT& in = s.in;
    in.SyncAEMode = static_cast<SYNC_AE_MODE_SELECTION>(1);
    in.Scenario = static_cast<SYNC_AE_CAM_SCENARIO_ENUM>(0);
    vyr3a_test::set_same_windows(in.rLocationTrans, {4000, 3000, 0, 0, 33, 33, 120, 90}, 1000);
    for (int c = 0; c < 2; ++c) {
        SYNC_AE_INPUT_INFO_STRUCT& ch = ae_channel(in, c);
        ch.Input.rEvSetting = s.table[c][80];
        ch.Input.i4PlineIdx = 80;
        ch.Input.u4CWValue = static_cast<u32>(120 - 8 * c);
        ch.Input.i4Bv = 60 - c;
        ch.Input.i4DeltaBV = 5 + c;
        ch.Input.i2FlareOffset = 12;
        ch.Input.i2FlareGain = 510;
        ch.Input.u4ISO = 100;
        ch.u4SyncGain = 1040;
        vyr3a_test::wire_ae_channel(ch, &s.pline[c], s.aao[c], kAeLine, &s.nvram[c]);
    }
}

void ae_setup_mono() {
    build_ae(1);
    AppSyncAe::getInstance()->SyncAeInit(&gAe.init);
}
void ae_setup_bayer() {
    build_ae(0);
    AppSyncAe::getInstance()->SyncAeInit(&gAe.init);
}
void ae_pass() {
    AppSyncAe::getInstance()->SyncAeMain(&gAe.in, &gAe.out);
    keep(gAe.out);
}

// The Bayer-mono regression step alone, on the channels and results the pass hands it: the
// averages over both statistics buffers and the sync gain. Each frame starts from the same
// slave ISP gain, so every frame does the same work.
SYNC_AE_INPUT_INFO_STRUCT gAeRegrChannels[2];
SYNC_AE_OUTPUT_INFO_STRUCT gAeRegrResults[2];
u32 gAeRegrIspGain = 0;
void ae_setup_regression() {
    ae_setup_mono();
    ae_pass();
    gAeRegrChannels[0] = gAe.in.main_ch;
    gAeRegrChannels[1] = gAe.in.sub_ch;
    gAeRegrResults[0] = gAe.out.main_ch;
    gAeRegrResults[1] = gAe.out.sub_ch;
    gAeRegrIspGain = gAeRegrResults[1].rResult.rEvSetting.u4IspGain;
}
void ae_regression() {
    gAeRegrResults[1].rResult.rEvSetting.u4IspGain = gAeRegrIspGain;
    BayerMonoRegression(1, gAeRegrChannels, gAeRegrResults);
    keep(gAeRegrResults);
}

// What any AE pass must move: the two input channels into the core, the two output records
// back to the caller and, for the Bayer-mono regression, one read of both statistics buffers.
SYNC_AE_INPUT_INFO_STRUCT gAeFloorChannels[2];
SYNC_AE_OUTPUT_INFO_STRUCT gAeFloorResults[2];
void ae_floor_common() {
    std::memcpy(&gAeFloorChannels[0], &gAe.in.main_ch, sizeof gAeFloorChannels[0]);
    std::memcpy(&gAeFloorChannels[1], &gAe.in.sub_ch, sizeof gAeFloorChannels[1]);
    keep(gAeFloorChannels);
    std::memcpy(&gAe.out.main_ch, &gAeFloorResults[0], sizeof gAe.out.main_ch);
    std::memcpy(&gAe.out.sub_ch, &gAeFloorResults[1], sizeof gAe.out.sub_ch);
    keep(gAe.out);
}
void ae_floor_mono() {
    ae_floor_common();
    uint64_t acc = read_bytes(gAe.in.main_ch.rAaoBuf.pAaoBuf, kAeLine * kAeRows);
    acc |= read_bytes(gAe.in.sub_ch.rAaoBuf.pAaoBuf, kAeLine * kAeRows);
    keep(acc);
}
void ae_floor_bayer() { ae_floor_common(); }

// =========================== AWB ===========================

constexpr int kChildCols = 120;
constexpr int kChildRows = 90;

struct AwbScene {
    SYNC_AWB_INIT_INFO_STRUCT init;
    SYNC_AWB_INPUT_INFO_STRUCT in;
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    alignas(64) uint16_t child[2][kChildCols * kChildRows * 4];
};
AwbScene gAwb;

// Scene patches as 12-bit child levels, with the light mode a camera's AWB gives them.
struct Patch {
    int r, g, b, mode;
};
constexpr Patch kPalette[] = {
    {1230, 2400, 1370, 4},  // neutral grey under daylight: white for both cameras
    {1210, 2350, 1400, 4},  // another near-white surface
    {1800, 2200, 900, 0},   // warm wall
    {900, 2000, 2000, 5},   // sky
    {700, 1800, 500, 2},    // foliage
    {100, 150, 120, 7},     // shadow: too dark
    {2000, 3900, 2200, 4},  // highlight: clipped
};
constexpr int kPatches = sizeof kPalette / sizeof kPalette[0];

void build_awb(u32 method) {
    AwbScene& s = gAwb;
    std::memset(&s, 0, sizeof s);

    SYNC_AWB_INIT_INFO_STRUCT& init = s.init;
    init.SyncScenario = 0;
    init.SyncMode = method;
    init.rPPTuning.u4ConsiderCCM = 1;
    init.rPPTuning.u4YLowTh = 10;
    init.rPPTuning.u4YHighTh = 240;
    init.rPPTuning.u4ValidBlkNumRatio = 50;
    init.rPPTuning.u4EnhanceChangeGain = 256;
    vyr3a_test::set_blend_thresholds(init, 8, 10, 5, 100);
    SYNC_AWB_WP_TUNING_STRUCT& wp = init.rWPTuning;
    wp.GR_ratio_main[0] = 80;
    wp.GR_ratio_main[1] = 125;
    wp.GB_ratio_main[0] = 80;
    wp.GB_ratio_main[1] = 125;
    wp.GR_ratio_th_sub[0] = 410;
    wp.GR_ratio_th_sub[1] = 640;
    wp.GB_ratio_th_sub[0] = 410;
    wp.GB_ratio_th_sub[1] = 640;
    wp.WP_area_hit_ratio = 0;
    wp.PP_ratio_table[0] = 2;
    wp.PP_ratio_table[1] = 6;
    wp.WP_Y_th[0] = 100000;
    wp.WP_Y_th[1] = 1800000;
    init.isFixMapRatio = 1;
    init.CamFovRatio = 32;
    init.rSmoothTuning.bEnSyncWBSmooth = 1;
    init.rSmoothTuning.u4SyncAWBSmoothParam[0] = 1;
    init.rSmoothTuning.u4SyncAWBSmoothParam[1] = 1;
    init.rSmoothTuning.u4SyncAWBSmoothParam[2] = 2;
    for (u32 i = 0; i < 7; ++i) {
        vyr3a_test::prefer_word(init.rPreferTuning, 3 * i) = 500 + 4 * i;
        vyr3a_test::prefer_word(init.rPreferTuning, 3 * i + 1) = 512;
        vyr3a_test::prefer_word(init.rPreferTuning, 3 * i + 2) = 530 - 3 * i;
    }
    init.rPreferLvTuning.LV_TH_LOW = 40;
    init.rPreferLvTuning.LV_TH_HIGH = 160;
    for (int k = 0; k < 21; ++k)
        init.rPreferLvTuning.rLvPrefer[k] = SYNC_AWB_LV_PREFER_PAIR_T{static_cast<u32>(480 + k),
                                                                      static_cast<u32>(540 - k)};

    SYNC_AWB_INPUT_INFO_STRUCT& in = s.in;
    in.i4DisplayCam = 0;
    vyr3a_test::set_same_windows(in.rLocationTrans, {3960, 2970, 0, 0, 33, 33, 120, 90}, 1000);

    const CC_MATRIX_STRUCT ccm[2] = {{1.62f, -0.45f, -0.17f, -0.28f, 1.52f, -0.24f, -0.05f, -0.62f, 1.67f},
                                     {1.58f, -0.41f, -0.17f, -0.25f, 1.49f, -0.24f, -0.07f, -0.58f, 1.65f}};
    const AWB_GAIN_T pregain2[2] = {{1000, 512, 900}, {1040, 512, 880}};
    const AWB_GAIN_T pregain1[2] = {{560, 512, 540}, {548, 512, 552}};
    const AWB_GAIN_T awbGain[2] = {{1000, 512, 870}, {1010, 512, 860}};
    const i32 p0[2][8] = {{15, 0, 20, 0, 40, 15, 0, 10}, {14, 2, 18, 0, 42, 16, 0, 8}};
    const u32 prob[7] = {5, 0, 10, 0, 60, 20, 5};

    Lcg rng{777u};
    int patchOf[18][24];
    for (int py = 0; py < 18; ++py)
        for (int px = 0; px < 24; ++px) patchOf[py][px] = static_cast<int>(rng.next() % kPatches);

    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = awb_cam(in, c);
        cam.rPregain2 = pregain2[c];
        cam.rPregain1 = pregain1[c];
        cam.rAwbGain = awbGain[c];
        cam.i4CCT = 5200 - 40 * c;
        cam.i4LV = 110 - 5 * c;
        std::memcpy(cam.i4LightModeP0, p0[c], sizeof p0[c]);
        std::memcpy(cam.u4LightSourceProb, prob, sizeof prob);
        vyr3a_test::set_awb_grid(cam, 24, 18, s.child[c]);
        cam.rCCM = ccm[c];
        // Main2's sensor is a little less sensitive in red.
        const int rScale = c == 0 ? 100 : 96;
        for (int py = 0; py < 18; ++py) {
            for (int px = 0; px < 24; ++px) {
                const Patch& p = kPalette[patchOf[py][px]];
                int n = 0, sr = 0, sg = 0, sb = 0;
                for (int cy = 0; cy < 5; ++cy) {
                    for (int cx = 0; cx < 5; ++cx) {
                        const int x = 5 * px + cx, y = 5 * py + cy;
                        const size_t k = static_cast<size_t>(y) * kChildCols + x;
                        const int r = rng.jitter(p.r * rScale / 100, 3), g = rng.jitter(p.g, 3),
                                  bl = rng.jitter(p.b, 3);
                        const uint16_t fourth = static_cast<uint16_t>(rng.next() & 0xff);
                        vyr3a_test::set_child_block(s.child[c], k, static_cast<uint16_t>(r > 4095 ? 4095 : r),
                                                    static_cast<uint16_t>(g > 4095 ? 4095 : g),
                                                    static_cast<uint16_t>(bl > 4095 ? 4095 : bl), fourth);
                        const uint16_t* b = &s.child[c][4 * k];
                        ++n;
                        sr += b[0] >> 4;
                        sg += b[1] >> 4;
                        sb += b[2] >> 4;
                    }
                }
                // Parent blocks carry 8-bit sums of their counted child blocks.
                vyr3a_test::set_parent_block(cam, static_cast<u32>(px), static_cast<u32>(py), sr, sg, sb, n, p.mode);
            }
        }
    }
}

void awb_setup(u32 method) {
    build_awb(method);
    AppSyncAwb::getInstance()->SyncAwbInit(&gAwb.init);
}
void awb_setup0() { awb_setup(0); }
void awb_setup1() { awb_setup(1); }
void awb_setup2() { awb_setup(2); }
void awb_pass() {
    AppSyncAwb::getInstance()->SyncAwbMain(&gAwb.in, &gAwb.out);
    keep(gAwb.out);
}

// What an AWB pass must move: the input record copied into the core, one read of both
// child-statistics buffers and, for method 2, the two white-point plane sets written.
alignas(64) SYNC_AWB_INPUT_INFO_STRUCT gAwbFloorRecord;
alignas(64) u32 gAwbFloorPlanes[2][4 * kChildCols * kChildRows];
constexpr size_t kChildBytes = sizeof gAwb.child[0];

// The record copy: whole, or cut to what the pass's copy of it holds.
void copy_record_whole() { std::memcpy(&gAwbFloorRecord, &gAwb.in, sizeof gAwbFloorRecord); }
void copy_record_held() { AwbCopyHeldInput(gAwbFloorRecord, gAwb.in); }

// One AWB floor: the record copy, both child buffers read, the output record written and, for
// method 2, the planes.
template <void (*kCopy)(), bool kPlanes>
void awb_floor() {
    kCopy();
    keep(gAwbFloorRecord);
    uint64_t acc = read_bytes(gAwb.in.rMainCam.pAaoBuf, kChildBytes);
    acc |= read_bytes(gAwb.in.rMain2Cam.pAaoBuf, kChildBytes);
    keep(acc);
    std::memcpy(&gAwb.out, &gAwbFloorRecord, sizeof gAwb.out);
    keep(gAwb.out);
    if (kPlanes) {
        std::memset(gAwbFloorPlanes, 0, sizeof gAwbFloorPlanes);
        keep(gAwbFloorPlanes);
    }
}
constexpr auto awb_floor01 = awb_floor<copy_record_whole, false>;
constexpr auto awb_floor2 = awb_floor<copy_record_whole, true>;
constexpr auto awb_floor_held01 = awb_floor<copy_record_held, false>;
constexpr auto awb_floor_held2 = awb_floor<copy_record_held, true>;

const Case kCases[] = {
    {"AE/BayerMono/pass", "AE/BayerMono/pass", false, ae_setup_mono, ae_pass},
    {"AE/BayerMono/floor", "AE/BayerMono/pass", true, ae_setup_mono, ae_floor_mono},
    {"AE/BayerMono/regression", "AE/BayerMono/pass", false, ae_setup_regression, ae_regression},
    {"AE/BayerBayer/pass", "AE/BayerBayer/pass", false, ae_setup_bayer, ae_pass},
    {"AE/BayerBayer/floor", "AE/BayerBayer/pass", true, ae_setup_bayer, ae_floor_bayer},
    {"AWB/Method0/pass", "AWB/Method0/pass", false, awb_setup0, awb_pass},
    {"AWB/Method0/floor", "AWB/Method0/pass", true, awb_setup0, awb_floor01},
    {"AWB/Method0/floor_held", "AWB/Method0/pass", true, awb_setup0, awb_floor_held01},
    {"AWB/Method1/pass", "AWB/Method1/pass", false, awb_setup1, awb_pass},
    {"AWB/Method1/floor", "AWB/Method1/pass", true, awb_setup1, awb_floor01},
    {"AWB/Method1/floor_held", "AWB/Method1/pass", true, awb_setup1, awb_floor_held01},
    {"AWB/Method2/pass", "AWB/Method2/pass", false, awb_setup2, awb_pass},
    {"AWB/Method2/floor", "AWB/Method2/pass", true, awb_setup2, awb_floor2},
    {"AWB/Method2/floor_held", "AWB/Method2/pass", true, awb_setup2, awb_floor_held2},
};

}  // namespace

const Case* cases(std::size_t* count) {
    *count = sizeof kCases / sizeof kCases[0];
    return kCases;
}

void print_case_names() {
    for (const Case& c : kCases) std::printf("%s\n", c.name);
}

void quiet_platform() {
    vyr3a_test::discard_logs();
    vyr3a_test::clear_debug_properties();
}

__attribute__((noinline)) void run_frames(const Case& c, long n) {
    for (long i = 0; i < n; ++i) c.frame();
}

int run_frames_named(const char* arg) {
    const char* colon = std::strrchr(arg, ':');
    if (colon == nullptr) {
        std::fprintf(stderr, "--frames=NAME:N\n");
        return 2;
    }
    const std::size_t len = static_cast<std::size_t>(colon - arg);
    const long frames = std::strtol(colon + 1, nullptr, 10);
    std::size_t n = 0;
    const Case* cs = cases(&n);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::strlen(cs[i].name) != len || std::strncmp(cs[i].name, arg, len) != 0) continue;
        cs[i].setup();
        cs[i].frame();  // first frame: P-line tables, smoothing history
        run_frames(cs[i], frames);
        return 0;
    }
    std::fprintf(stderr, "unknown case %.*s\n", static_cast<int>(len), arg);
    return 2;
}

}  // namespace vyr3a_bench
