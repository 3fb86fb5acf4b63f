// Luminance regression: the slave's ISP gain is corrected by the brightness ratio master /
// slave measured in this frame, on top of the sync gain the framework already applies. The
// new sync gain is held within 0.5x .. 2.0x and the ISP gain within 1.0x .. 16.0x, and the
// gain really applied is reported back so the framework can build on it next frame.
#include "ae_core/regression.h"

#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "records/ae_records.h"

namespace {

constexpr const char* kTag = "VYRSyncAeCore";
constexpr u32 kBlocksX = 120;
constexpr u32 kBlocksY = 90;
constexpr u32 kBlocks = kBlocksX * kBlocksY;  // 10800

int s(u32 v) { return ex::s32(v); }

const u8* block_at(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 x, u32 y) {
    const u8* base = reinterpret_cast<const u8*>(buf.pAaoBuf);
    return base + ex::uadd(ex::umul(y, buf.u4LineSize), ex::umul(4u, x));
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

// Sync gain before holding: the tuned fixed gain, or the framework's gain times RegrG.
u32 sync_gain(u32 dev, const SYNC_AE_INPUT_INFO_STRUCT* pIn, u32 regrG) {
    return ex::shr(ex::umul(pIn[dev].u4SyncGain, regrG), 10u);
}

}  // namespace

u32 GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    const u32 cR = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0];
    const u32 cG = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1];
    const u32 cB = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2];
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
    const u32 avg = sumY / kBlocks;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d", "GetStaticAverageY", s(sumR / kBlocks), s(sumG / kBlocks),
                s(sumB / kBlocks), s(avg));
    }
    return avg;
}

u32 GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    u32 s0 = 0, s1 = 0, s2 = 0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            s0 = ex::uadd(s0, b[0]);
            s1 = ex::uadd(s1, b[1]);
            s2 = ex::uadd(s2, b[2]);
        }
    }
    const u32 a0 = s0 / kBlocks, a1 = s1 / kBlocks, a2 = s2 / kBlocks;
    const u32 w = ex::uadd(ex::uadd(a0, a1), a2) / 3u;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Mono    W (%3d %3d %3d)  W %3d", "GetStaticAverageW", s(a0), s(a1), s(a2), s(w));
    }
    return w;
}

void BayerMonoRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    // Both averages are taken (and logged) also when a fixed sync gain makes them moot.
    const u32 Y = GetStaticAverageY(pIn[m].rAaoBuf);
    const u32 W = GetStaticAverageW(pIn[dev].rAaoBuf);
    u32 regrG, S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        regrG = 1024u;
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        regrG = W != 0 ? ex::udiv(ex::umul(Y, 1024u), W) : 1024u;
        S = sync_gain(dev, pIn, regrG);
    }
    u32 syncG = 0;
    const u32 applyG = apply_sync_gain(dev, pOut, S, syncG);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  W %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerMonoRegression", s(Y), s(W), s(regrG),
                s(syncG), s(applyG));
    }
}

void BayerBayerRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    const u32 cM = pIn[m].Input.u4CWValue;
    const u32 cS = pIn[dev].Input.u4CWValue;
    u32 regrG, S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        regrG = 1024u;
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        regrG = cS != 0 ? ex::udiv(ex::umul(cM, 1024u), cS) : 1024u;
        S = sync_gain(dev, pIn, regrG);
    }
    u32 syncG = 0;
    const u32 applyG = apply_sync_gain(dev, pOut, S, syncG);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  Y %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerBayerRegression", s(cM), s(cS),
                s(regrG), s(syncG), s(applyG));
    }
}
