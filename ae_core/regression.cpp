// Luminance regression: the slave's ISP gain is corrected by the brightness ratio master /
// slave measured in this frame, on top of the sync gain the framework already applies. The
// new sync gain is held within 0.5x .. 2.0x and the ISP gain within 1.0x .. 16.0x, and the
// gain really applied is reported back so the framework can build on it next frame.
#include "ae_core/regression.h"

#include <cstddef>
#include <cstdint>

#include "ae_core/kernels/regression_kernels.h"
#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/kernels.h"
#include "platform/platform.h"
#include "vyr3a/ae_records.h"

namespace {

namespace kernels = vyr3a::kernels;
namespace platform = vyr3a::platform;

constexpr const char* kTag = "VYRSyncAeCore";
constexpr u32 kBlocksX = kernels::kAeBlocksX;
constexpr u32 kBlocksY = kernels::kAeBlocksY;
constexpr u32 kBlocks = kBlocksX * kBlocksY;  // 10800

const u8* block_at(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 x, u32 y) {
    const u8* base = reinterpret_cast<const u8*>(buf.pAaoBuf);
    return base + ex::uadd(ex::umul(y, buf.u4LineSize), ex::umul(4u, x));
}

struct ChannelSums {
    u32 r = 0, g = 0, b = 0;
};
u32 plain_sum_luma(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 cR, u32 cG, u32 cB, ChannelSums& ch);
void plain_sum_channels(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, ChannelSums& ch);

// ---- kernel calls ----
// Both averages are a sum over the 10800 blocks; with the debug switch off only that sum matters
// (the per-channel sums feed the debug line alone), and a vector kernel forms it
// (ae_core/kernels/, called through kernels::g_regression_kernels). They take weights of at
// most 32767 and rows whose byte offsets do not wrap in 32 bits; the hold of the per-block level
// to 255 is left out when the weights add up to at most 10039 (regression_kernels.h).
constexpr u32 kMaxFastCoef = 32767;
constexpr u32 kMaxUnheldCoefSum = 10039;

bool luma_held(u32 cR, u32 cG, u32 cB) { return cR + cG + cB > kMaxUnheldCoefSum; }

bool rows_contiguous(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    const uint64_t last = static_cast<uint64_t>(kBlocksY - 1) * buf.u4LineSize + 4u * kBlocksX;
    return last <= 0xffffffffull;
}

// The luminance sum on its kernel (there is one: AeFastAveragesApply said so).
u32 sum_luma(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 cR, u32 cG, u32 cB) {
    const u32 sum = kernels::g_regression_kernels.sum_luma(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, cR, cG,
                                                           cB, luma_held(cR, cG, cB));
    ChannelSums ch;
    if (VYR3A_CHECK_KERNELS && sum != plain_sum_luma(buf, cR, cG, cB, ch)) platform::kernel_differs("AE luminance sum");
    return sum;
}

// The channel sums on their kernel (there is one: AeFastAveragesApply said so).
void sum_channels(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, ChannelSums& ch) {
    kernels::g_regression_kernels.sum_channels(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, ch.r, ch.g, ch.b);
    ChannelSums want;
    if (VYR3A_CHECK_KERNELS && (plain_sum_channels(buf, want), want.r != ch.r || want.g != ch.g || want.b != ch.b))
        platform::kernel_differs("AE channel sums");
}

// ---- plain rule ----
// Sum of the per-block levels min(lum / 10000, 255) of lum = cR * R + cG * G + cB * B, and the
// channel sums beside it.
u32 plain_sum_luma(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 cR, u32 cG, u32 cB, ChannelSums& ch) {
    u32 sumR = 0, sumG = 0, sumB = 0, sumY = 0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            const u32 r = b[0], g = b[1], bl = b[2];
            sumR = ex::uadd(sumR, r);
            sumG = ex::uadd(sumG, g);
            sumB = ex::uadd(sumB, bl);
            const u32 lum = ex::uadd(ex::uadd(ex::umul(cR, r), ex::umul(cG, g)), ex::umul(cB, bl));
            sumY = ex::uadd(sumY, lum < 2550000u ? lum / 10000u : 255u);
        }
    }
    ch.r = sumR;
    ch.g = sumG;
    ch.b = sumB;
    return sumY;
}

void plain_sum_channels(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, ChannelSums& ch) {
    u32 s0 = 0, s1 = 0, s2 = 0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            s0 = ex::uadd(s0, b[0]);
            s1 = ex::uadd(s1, b[1]);
            s2 = ex::uadd(s2, b[2]);
        }
    }
    ch.r = s0;
    ch.g = s1;
    ch.b = s2;
}

// Holds S, applies it to the slave's ISP gain and records what was really applied.
u32 apply_sync_gain(u32 dev, SYNC_AE_OUTPUT_INFO_STRUCT* pOut, u32 S, u32& syncG) {
    syncG = S <= 512u ? 512u : (S >= 2048u ? 2048u : S);
    const u32 isp = pOut[dev].rResult.rEvSetting.u4IspGain;
    u32 n = ex::shr(ex::umul(syncG, isp), 10u);
    if (n > 16384u) n = 16384u;
    if (n < 1024u) n = 1024u;
    const u32 applyG = ex::udiv(ex::umul(n, 1024u), isp);
    pOut[dev].rResult.rEvSetting.u4IspGain = n;
    pOut[dev].u4SyncGain = applyG;
    // The per-camera sync gains of the core state cover four cameras; a camera number beyond
    // them has no entry to report into.
    if (dev < 4u) m_vyrAE.u4SyncGain[dev] = applyG;
    return applyG;
}

// Mono white level from the three channel averages.
u32 white_level(u32 a0, u32 a1, u32 a2) { return ex::uadd(ex::uadd(a0, a1), a2) / 3u; }

// Sync gain before holding: the framework's gain times RegrG (regress() takes the tuned fixed
// gain in its place).
u32 sync_gain(u32 dev, const SYNC_AE_INPUT_INFO_STRUCT* pIn, u32 regrG) {
    return ex::shr(ex::umul(pIn[dev].u4SyncGain, regrG), 10u);
}

}  // namespace

// Exposed for the tests: the per-block luminance of the fast path, and whether it applies.
u32 AeFastLuma(u32 lum) {
    const float q = ex::fmul(static_cast<float>(static_cast<int32_t>(lum)), kernels::kInv10000);
    return static_cast<u32>(static_cast<int32_t>(q < 255.0f ? q : 255.0f));
}
bool AeFastAveragesApply(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, bool luma) {
    const kernels::RegressionKernels& table = kernels::g_regression_kernels;
    if ((luma ? table.sum_luma == nullptr : table.sum_channels == nullptr) || !rows_contiguous(buf)) return false;
    if (!luma) return true;
    if (bDbgSyncAe != 0) return false;
    const u32* c = gVyr_ae_init_info.rMainCam.u4RGB2YCoef;
    return c[0] <= kMaxFastCoef && c[1] <= kMaxFastCoef && c[2] <= kMaxFastCoef;
}

u32 GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    const u32 cR = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0];
    const u32 cG = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1];
    const u32 cB = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2];
    if (AeFastAveragesApply(buf, true)) return sum_luma(buf, cR, cG, cB) / kBlocks;
    ChannelSums ch;
    const u32 avg = plain_sum_luma(buf, cR, cG, cB, ch) / kBlocks;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d", "GetStaticAverageY", ex::s32(ch.r / kBlocks),
                ex::s32(ch.g / kBlocks), ex::s32(ch.b / kBlocks), ex::s32(avg));
    }
    return avg;
}

u32 GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    ChannelSums ch;
    if (AeFastAveragesApply(buf, false)) {
        sum_channels(buf, ch);
    } else {
        plain_sum_channels(buf, ch);
    }
    const u32 a0 = ch.r / kBlocks, a1 = ch.g / kBlocks, a2 = ch.b / kBlocks;
    const u32 w = white_level(a0, a1, a2);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Mono    W (%3d %3d %3d)  W %3d", "GetStaticAverageW", ex::s32(a0), ex::s32(a1), ex::s32(a2),
                ex::s32(w));
    }
    return w;
}

namespace {

// The master's Y and the slave's W. Where a kernel takes both sums (AVX2) and both fast
// averages serve their buffers (so the debug switch is off and neither average logs), one pass
// over both buffers gives the same two values as the two averages one after the other.
void averages_y_w(SYNC_AE_AAO_BUFFER_INTO_STRUCT& bufY, SYNC_AE_AAO_BUFFER_INTO_STRUCT& bufW, u32& Y, u32& W) {
    const auto sum_luma_channels = kernels::g_regression_kernels.sum_luma_channels;
    if (sum_luma_channels != nullptr && bufY.pAaoBuf != nullptr && bufW.pAaoBuf != nullptr &&
        AeFastAveragesApply(bufY, true) && AeFastAveragesApply(bufW, false)) {
        const u32* c = gVyr_ae_init_info.rMainCam.u4RGB2YCoef;
        ChannelSums ch;
        const u32 sumY = sum_luma_channels(static_cast<const u8*>(bufY.pAaoBuf), bufY.u4LineSize, c[0], c[1], c[2],
                                           luma_held(c[0], c[1], c[2]), static_cast<const u8*>(bufW.pAaoBuf),
                                           bufW.u4LineSize, ch.r, ch.g, ch.b);
        if (VYR3A_CHECK_KERNELS) {
            ChannelSums unused, want;
            plain_sum_channels(bufW, want);
            if (sumY != plain_sum_luma(bufY, c[0], c[1], c[2], unused) || want.r != ch.r || want.g != ch.g ||
                want.b != ch.b)
                platform::kernel_differs("AE luminance and channel sums");
        }
        Y = sumY / kBlocks;
        W = white_level(ch.r / kBlocks, ch.g / kBlocks, ch.b / kBlocks);
        return;
    }
    Y = GetStaticAverageY(bufY);
    W = GetStaticAverageW(bufW);
}

// The step both regressions share: RegrG = 1024 x master / slave (1024 when the slave reads 0),
// or the tuned fixed sync gain in place of the framework's one; the sync gain is then held and
// applied.
struct Regression {
    u32 regrG, syncG, applyG;
};
Regression regress(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut, u32 master, u32 slave) {
    Regression r{1024u, 0u, 0u};
    u32 S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        r.regrG = slave != 0 ? ex::udiv(ex::umul(master, 1024u), slave) : 1024u;
        S = sync_gain(dev, pIn, r.regrG);
    }
    r.applyG = apply_sync_gain(dev, pOut, S, r.syncG);
    return r;
}

}  // namespace

void BayerMonoRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    // Both averages are taken (and logged) also when a fixed sync gain makes them moot.
    u32 Y = 0, W = 0;
    averages_y_w(pIn[m].rAaoBuf, pIn[dev].rAaoBuf, Y, W);
    const Regression r = regress(dev, pIn, pOut, Y, W);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  W %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerMonoRegression", ex::s32(Y),
                ex::s32(W), ex::s32(r.regrG), ex::s32(r.syncG), ex::s32(r.applyG));
    }
}

void BayerBayerRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    const u32 cM = pIn[m].Input.u4CWValue;
    const u32 cS = pIn[dev].Input.u4CWValue;
    const Regression r = regress(dev, pIn, pOut, cM, cS);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  Y %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerBayerRegression", ex::s32(cM),
                ex::s32(cS), ex::s32(r.regrG), ex::s32(r.syncG), ex::s32(r.applyG));
    }
}
