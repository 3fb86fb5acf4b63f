// The AE statistics averages against straightforward block-by-block loops on randomized
// buffers, weights and line sizes, with the debug switch off and on: same result, same log
// lines. The per-block luminance of the fast path is checked for every weighted sum it can see.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ae_core/regression.h"
#include "ae_core/state.h"
#include "platform/kernels.h"
#include "support/log_capture.h"
#include "vyr3a/ae_records.h"

namespace {

namespace platform = vyr3a::platform;
using platform::KernelChoice;

constexpr unsigned kBlocks = 10800;

struct Ref {
    u32 value;
    std::string line;
};

// Block (x, y) as the statistics layout defines it, offsets in 32-bit arithmetic.
const u8* block(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 x, u32 y) {
    return static_cast<const u8*>(buf.pAaoBuf) + static_cast<u32>(y * buf.u4LineSize + 4u * x);
}

Ref reference_y(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, const u32 c[3]) {
    u32 sr = 0, sg = 0, sb = 0, sy = 0;
    for (u32 y = 0; y < 90; ++y) {
        for (u32 x = 0; x < 120; ++x) {
            const u8* b = block(buf, x, y);
            sr += b[0];
            sg += b[1];
            sb += b[2];
            const u32 lum = c[0] * b[0] + c[1] * b[1] + c[2] * b[2];
            sy += lum < 2550000u ? lum / 10000u : 255u;
        }
    }
    char line[128];
    std::snprintf(line, sizeof line, "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d", "GetStaticAverageY",
                  static_cast<int>(sr / kBlocks), static_cast<int>(sg / kBlocks), static_cast<int>(sb / kBlocks),
                  static_cast<int>(sy / kBlocks));
    return {sy / kBlocks, line};
}

Ref reference_w(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    u32 s[3] = {0, 0, 0};
    for (u32 y = 0; y < 90; ++y)
        for (u32 x = 0; x < 120; ++x)
            for (int k = 0; k < 3; ++k) s[k] += block(buf, x, y)[k];
    const u32 a0 = s[0] / kBlocks, a1 = s[1] / kBlocks, a2 = s[2] / kBlocks;
    const u32 w = (a0 + a1 + a2) / 3u;
    char line[128];
    std::snprintf(line, sizeof line, "[%s] Mono    W (%3d %3d %3d)  W %3d", "GetStaticAverageW", static_cast<int>(a0),
                  static_cast<int>(a1), static_cast<int>(a2), static_cast<int>(w));
    return {w, line};
}

const KernelChoice kKernelChoices[] = {KernelChoice::best, KernelChoice::v128, KernelChoice::plain};

std::string kernel_name(KernelChoice k) {
    return k == KernelChoice::best ? "Best" : (k == KernelChoice::v128 ? "V128" : "Plain");
}

TEST(AeKernels, PerBlockLuminanceIsExactForEveryWeightedSum) {
    // The largest sum three weights of at most 32767 can give with 8-bit levels.
    const u32 maxLum = 3u * 32767u * 255u;
    u32 bad = 0;
    for (u32 lum = 0; lum <= maxLum; ++lum) {
        const u32 want = lum < 2550000u ? lum / 10000u : 255u;
        if (AeFastLuma(lum) != want && ++bad < 5) ADD_FAILURE() << "lum " << lum;
    }
    EXPECT_EQ(bad, 0u);
}

TEST(AeKernels, LevelWithoutTheHoldIsExactBelow2560000) {
    // Weights adding up to at most 10039 keep every luminance below 2560000; there the product
    // alone must truncate to the plain loop's level, 255 included.
    u32 bad = 0;
    for (u32 lum = 0; lum < 2560000u; ++lum) {
        const u32 want = lum < 2550000u ? lum / 10000u : 255u;
        const float q = static_cast<float>(static_cast<int32_t>(lum)) * 1e-4f;
        if (static_cast<u32>(static_cast<int32_t>(q)) != want && ++bad < 5) ADD_FAILURE() << "lum " << lum;
    }
    EXPECT_EQ(bad, 0u);
}

// Under each kernel choice.
class AeKernelsPerChoice : public ::testing::TestWithParam<KernelChoice> {
protected:
    void SetUp() override { platform::set_kernel_choice(GetParam()); }
    void TearDown() override {
        platform::set_kernel_choice(KernelChoice::best);
        bDbgSyncAe = 0;
    }
};
INSTANTIATE_TEST_SUITE_P(Kernels, AeKernelsPerChoice, ::testing::ValuesIn(kKernelChoices),
                         [](const ::testing::TestParamInfo<KernelChoice>& info) { return kernel_name(info.param); });

TEST_P(AeKernelsPerChoice, SaturatedBuffersAtTheWeightSumBoundaryMatchPlainLoops) {
    // All levels 255 (the largest luminance and the fullest 16-bit channel words) and levels
    // just below, with weight sums on both sides of the limit where the hold is dropped.
    const u32 weights[][3] = {{2990, 5870, 1140}, {2990, 5870, 1179}, {2990, 5870, 1180},
                              {3346, 3346, 3347}, {3347, 3347, 3346}, {10039, 0, 0},
                              {0, 10040, 0},      {0, 0, 9999},       {32767, 32767, 32767}};
    std::vector<u8> mem(480 * 90 + 16);
    for (u8 level : {u8{255}, u8{254}, u8{250}}) {
        for (size_t i = 0; i < mem.size(); ++i) mem[i] = i % 7 == 3 ? static_cast<u8>(level - i % 3) : level;
        SYNC_AE_AAO_BUFFER_INTO_STRUCT buf{};
        buf.pAaoBuf = mem.data();
        buf.u4LineSize = 480;
        for (const auto& c : weights) {
            for (u32 i = 0; i < 3; ++i) gVyr_ae_init_info.rMainCam.u4RGB2YCoef[i] = c[i];
            bDbgSyncAe = 0;
            EXPECT_EQ(GetStaticAverageY(buf), reference_y(buf, c).value)
                << "level " << int(level) << " weights " << c[0] << " " << c[1] << " " << c[2];
            EXPECT_EQ(GetStaticAverageW(buf), reference_w(buf).value) << "level " << int(level);
        }
    }
}

TEST(AeKernels, FastAveragesServeUsualBuffersOnly) {
    std::vector<u8> mem(480 * 90);
    SYNC_AE_AAO_BUFFER_INTO_STRUCT buf{};
    buf.pAaoBuf = mem.data();
    buf.u4LineSize = 480;
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0] = 2990;
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1] = 5870;
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2] = 1140;
    bDbgSyncAe = 0;
#if defined(__SSE2__) || defined(__aarch64__)
    EXPECT_TRUE(AeFastAveragesApply(buf, true));
    EXPECT_TRUE(AeFastAveragesApply(buf, false));
    bDbgSyncAe = 1;  // the debug line needs the channel sums of the plain loop
    EXPECT_FALSE(AeFastAveragesApply(buf, true));
    EXPECT_TRUE(AeFastAveragesApply(buf, false));
    bDbgSyncAe = 0;
    platform::set_kernel_choice(KernelChoice::plain);  // the plain rules alone
    EXPECT_FALSE(AeFastAveragesApply(buf, true));
    EXPECT_FALSE(AeFastAveragesApply(buf, false));
    platform::set_kernel_choice(KernelChoice::best);
    gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1] = 32768;
    EXPECT_FALSE(AeFastAveragesApply(buf, true));
#endif
    buf.u4LineSize = 0x04000000u;  // 89 rows of this reach past 32-bit offsets
    EXPECT_FALSE(AeFastAveragesApply(buf, false));
}

// ---- the randomized cases: each builds one case (from the case's generator) and checks it ----

// Averages of random buffers, weights and line sizes against the plain loops, debug switch off
// and on: value and log lines. Weights: usual ones, ones near the fast path's limit, larger
// ones, and ones that put bright blocks right at the clipping threshold.
void random_averages(std::mt19937& rng, int k) {
    u32 c[3];
    switch (k % 5) {
        case 0: c[0] = 2990, c[1] = 5870, c[2] = 1140; break;
        case 1:
            for (u32& v : c) v = 32760 + rng() % 16;
            break;
        case 2:
            for (u32& v : c) v = rng() % 3 == 0 ? rng() : rng() % 40000;
            break;
        case 3: c[0] = 3333 + rng() % 3, c[1] = 3333 + rng() % 3, c[2] = 3334 - rng() % 3; break;
        default:  // sums around 10039, where the fast path stops holding the level at 255
            c[0] = rng() % 5000, c[1] = rng() % (5000 - c[0] / 2), c[2] = 10037 + rng() % 5 - c[0] - c[1];
            break;
    }
    const u32 line = 480 + 4 * (rng() % 8) + (rng() % 2) * (rng() % 4);
    std::vector<u8> mem(static_cast<size_t>(line) * 90 + 16, 0);
    const int style = static_cast<int>(rng() % 3);
    for (auto& b : mem) {
        b = style == 0 ? static_cast<u8>(rng())
                       : (style == 1 ? static_cast<u8>(250 + rng() % 6) : static_cast<u8>(rng() % 64));
    }
    SYNC_AE_AAO_BUFFER_INTO_STRUCT buf{};
    buf.pAaoBuf = mem.data();
    buf.u4LineSize = line;
    for (u32 i = 0; i < 3; ++i) gVyr_ae_init_info.rMainCam.u4RGB2YCoef[i] = c[i];
    for (u32 dbg : {0u, 1u}) {
        bDbgSyncAe = dbg;
        const Ref ry = reference_y(buf, c);
        const Ref rw = reference_w(buf);
        vyr3a_test::LogCapture cap;
        ASSERT_EQ(GetStaticAverageY(buf), ry.value) << "case " << k << " debug " << dbg;
        ASSERT_EQ(GetStaticAverageW(buf), rw.value) << "case " << k << " debug " << dbg;
        std::vector<std::string> want;
        if (dbg) want = {ry.line, rw.line};
        ASSERT_EQ(cap.messages(), want) << "case " << k;
    }
}

// Bayer-mono regression on random buffer pairs: under the kernels chosen (one pass over both
// buffers with AVX2, the two averages one after the other otherwise) the outputs of the plain
// rule with the debug switch on, and no log line.
struct RegressionRun {
    u32 ispGain, syncGain, coreSyncGain;
    bool operator==(const RegressionRun& o) const {
        return ispGain == o.ispGain && syncGain == o.syncGain && coreSyncGain == o.coreSyncGain;
    }
};

RegressionRun run_bayer_mono(SYNC_AE_INPUT_INFO_STRUCT* in, u32 isp) {
    SYNC_AE_OUTPUT_INFO_STRUCT out[2] = {};
    out[1].rResult.rEvSetting.u4IspGain = isp;
    m_vyrAE.u4MasterDev = 0;
    m_vyrAE.u4SyncGain[1] = 0;
    BayerMonoRegression(1, in, out);
    return {out[1].rResult.rEvSetting.u4IspGain, out[1].u4SyncGain, m_vyrAE.u4SyncGain[1]};
}

void random_bayer_mono(std::mt19937& rng, int k) {
    const u32 lineY = 480 + 4 * (rng() % 4), lineW = 480 + 4 * (rng() % 4) + rng() % 4;
    std::vector<u8> memY(static_cast<size_t>(lineY) * 90 + 16, 0), memW(static_cast<size_t>(lineW) * 90 + 16, 0);
    const u32 span = k % 3 == 0 ? 256 : 8 + rng() % 120;
    const u32 floorY = rng() % (257 - span), floorW = rng() % (257 - span);
    for (auto& b : memY) b = static_cast<u8>(floorY + rng() % span);
    for (auto& b : memW) b = static_cast<u8>(floorW + rng() % span);
    u32 c[3];
    if (k % 2 == 0) {
        c[0] = 2990, c[1] = 5870, c[2] = 1140 + rng() % 80;
    } else {
        for (u32& v : c) v = rng() % 20000;
    }
    for (u32 i = 0; i < 3; ++i) gVyr_ae_init_info.rMainCam.u4RGB2YCoef[i] = c[i];
    gVyr_ae_init_info.u4FixedSyncGain = 0;
    SYNC_AE_INPUT_INFO_STRUCT in[2] = {};
    in[0].rAaoBuf.pAaoBuf = memY.data();
    in[0].rAaoBuf.u4LineSize = lineY;
    in[1].rAaoBuf.pAaoBuf = memW.data();
    in[1].rAaoBuf.u4LineSize = lineW;
    in[1].u4SyncGain = 900 + rng() % 300;
    const u32 isp = 1024 + rng() % 4096;

    const KernelChoice chosen = platform::kernel_choice();
    platform::set_kernel_choice(KernelChoice::plain);
    bDbgSyncAe = 1;
    RegressionRun plain{};
    {
        vyr3a_test::LogCapture cap;
        plain = run_bayer_mono(in, isp);
    }
    platform::set_kernel_choice(chosen);
    bDbgSyncAe = 0;
    vyr3a_test::LogCapture cap;
    EXPECT_TRUE(run_bayer_mono(in, isp) == plain) << "case " << k;
    EXPECT_TRUE(cap.messages().empty());
}

struct RandomCase {
    const char* name;
    unsigned seed;
    int cases;
    void (*run)(std::mt19937& rng, int k);
};

// The case's name in the test listing and failure messages.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

const RandomCase kRandomCases[] = {
    {"AveragesMatchPlainLoopsOnRandomBuffers", 2024, 1500, random_averages},
    {"BayerMonoRegressionIsTheSameOverEveryPath", 99, 300, random_bayer_mono},
};

// Every case under every kernel choice.
class AeKernelsRandom : public ::testing::TestWithParam<std::tuple<KernelChoice, RandomCase>> {
protected:
    void SetUp() override { platform::set_kernel_choice(std::get<0>(GetParam())); }
    void TearDown() override {
        platform::set_kernel_choice(KernelChoice::best);
        bDbgSyncAe = 0;
    }
};

TEST_P(AeKernelsRandom, MatchesThePlainLoops) {
    const RandomCase& c = std::get<1>(GetParam());
    std::mt19937 rng(c.seed);
    for (int k = 0; k < c.cases; ++k) {
        c.run(rng, k);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(KernelsAndCases, AeKernelsRandom,
                         ::testing::Combine(::testing::ValuesIn(kKernelChoices), ::testing::ValuesIn(kRandomCases)),
                         [](const ::testing::TestParamInfo<AeKernelsRandom::ParamType>& info) {
                             return kernel_name(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
