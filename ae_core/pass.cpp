// The per-frame AE pass: picks the master camera, settles each camera's sync mode, EV
// difference and regression switch, keeps the synchronised P-line tables current, derives the
// slave's exposure and finishes both outputs (noise ratios, flare, ISO, forced exposure).
#include "ae_core/pass.h"

#include <cstring>

#include "ae_core/caller_records.h"
#include "ae_core/exposure.h"
#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

namespace {

// Each frame runs in a fixed order: VyrAECoreMain stores the NVRAM pointers, GetAeSyncPolicy sets
// the master and the BV bounds in m_vyrAE, and then each camera goes through GetAeSyncSetting and
// GeneratePlineTbl. Cameras other than the master also pass through VyrAECoreProcess. Results
// start as copies of the inputs and are changed in place in pOut. Entries 0 and 1 of pIn and pOut
// are accessed whatever the camera count, so both arrays need two entries.
constexpr const char* kTag = "VYRSyncAeCore";

// The input and output arrays of a pass, and the NVRAM pointers it refreshes, cover two
// cameras; a larger camera count is served as two.
constexpr u32 kPassCams = 2;
u32 pass_cams(u32 n) { return n > kPassCams ? kPassCams : n; }

bool bayer_main_mono_sub() {
    return gVyr_ae_init_info.rMainCam.u4CamType == 0 && gVyr_ae_init_info.rSubCam.u4CamType == 1;
}

// The CW value comes from the input record and the other figures from the output, so the call
// belongs after the last change to pOut.
void log_result(int cam, const SYNC_AE_INPUT_INFO_STRUCT& in, const SYNC_AE_OUTPUT_INFO_STRUCT& out) {
    const SYNC_AE_CAM_RESULT_STRUCT& r = out.rResult;
    VYR_LOG(kTag, "[%s] ae_out[%d] Bv %d  CWV %d  SyncG %d  Idx %d  Exp %d  Afe %d  Isp %d  FOff %d  FG %d ISO %d\n",
            "VyrAECoreMain", cam, r.i4Bv, ex::s32(in.Input.u4CWValue), ex::s32(out.u4SyncGain), r.i4PlineIdx,
            ex::s32(r.rEvSetting.u4Eposuretime), ex::s32(r.rEvSetting.u4AfeGain), ex::s32(r.rEvSetting.u4IspGain),
            static_cast<int>(r.i2FlareOffset), static_cast<int>(r.i2FlareGain), ex::s32(r.u4ISO));
}

}  // namespace

int GetAeSyncPolicy(u32 camNum, SYNC_AE_INPUT_INFO_STRUCT* pIn) {
    // Without policy 1 camera 0 is the master and the BV bounds are opened wide; the u4Dev and
    // pPlineInfo of both bounds keep their earlier values.
    if (gVyr_ae_init_info.u4SyncPolicy != 1) {
        m_vyrAE.u4MasterDev = 0;
        m_vyrAE.rUnionMinBV.i4BV = -65535;
        m_vyrAE.rUnionMaxBV.i4BV = 65535;
        return 0;
    }
    const u32 n = pass_cams(camNum);

    // The upper bound is the smallest offset-corrected maximum, so both cameras can reach it.
    // Maxima 100 and 90 with offsets 5 and -2 give 95 and 92: the bound is 92, from camera 1. On a
    // tie the lower index stays.
    i32 bound = 65535;
    for (u32 i = 0; i < n; ++i) {
        const i32 v = ex::sub(pline_record(pIn[i].pPlineInfo).i4MaxBV, nvram_of(i).i4BVOffset);
        if (v < bound) {
            bound = v;
            m_vyrAE.rUnionMaxBV.i4BV = v;
            m_vyrAE.rUnionMaxBV.u4Dev = i;
            m_vyrAE.rUnionMaxBV.pPlineInfo = pIn[i].pPlineInfo;
        }
    }
    // The lower bound mirrors this with the largest corrected minimum, which makes the range the
    // overlap of the two cameras.
    bound = -65535;
    for (u32 i = 0; i < n; ++i) {
        const i32 v = ex::sub(pline_record(pIn[i].pPlineInfo).i4MinBV, nvram_of(i).i4BVOffset);
        if (v > bound) {
            bound = v;
            m_vyrAE.rUnionMinBV.i4BV = v;
            m_vyrAE.rUnionMinBV.u4Dev = i;
            m_vyrAE.rUnionMinBV.pPlineInfo = pIn[i].pPlineInfo;
        }
    }
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Union DR Min/Max BV %d/%d\n", "GetAeSyncPolicy", m_vyrAE.rUnionMinBV.i4BV,
                m_vyrAE.rUnionMaxBV.i4BV);
    }
    // The camera whose table states the fewest entries becomes master, and camera 0 wins a tie. A
    // count of 65535 or more is not picked; if no camera qualifies, the previous master stays.
    u32 fewest = 65535;
    for (u32 i = 0; i < n; ++i) {
        const u32 entries = pline_stated_entries(pIn[i].pPlineInfo);
        if (entries < fewest) {
            fewest = entries;
            m_vyrAE.u4MasterDev = i;
        }
    }
    return 0;
}

int GetAeSyncSetting(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, int& syncMode, int& evDiff, int& regression) {
    const u32 M = m_vyrAE.u4MasterDev;
    const VYR_AE_INIT_STRUCT& init = gVyr_ae_init_info;
    const i32 mainMax = pline_record(pIn[0].pPlineInfo).i4MaxBV;
    const i32 subMax = pline_record(pIn[1].pPlineInfo).i4MaxBV;
    // The Bayer-main / mono-second formula (and its log line) applies only to a computed EV
    // difference; a forced one is reported with the NVRAM offsets.
    bool monoFormula = false;
    // A forced EV difference skips the formulas but still receives the offsets and the clamp
    // below.
    if (m_vyrAE.u4ForceAe != 0) {
        syncMode = m_vyrAE.i4ForceMode;
        evDiff = m_vyrAE.i4ForceEvDiff;
        regression = ex::s32(m_vyrAE.u4RegrEn);
    } else {
        regression = init.bEnRegression;
        if (bayer_main_mono_sub()) {
            monoFormula = true;
            // The maxima enter here with the opposite sign to the other branch, and the offsets
            // come from the init record. With maxima 100 and 90 and offsets 5 and 2 this gives 13,
            // the other branch -7.
            evDiff = ex::sub(ex::sub(ex::add(init.rMainCam.i4BVOffset[0], mainMax), subMax),
                             init.rSubCam.i4BVOffset[0]);
        } else {
            evDiff = ex::sub(ex::sub(subMax, nvram_of(1).i4BVOffset), ex::sub(mainMax, nvram_of(0).i4BVOffset));
        }
    }
    m_vyrAE.i4SyncMode = syncMode;
    evDiff = ex::add(evDiff, m_vyrAE.i4CalOffset);
    if (regression != 0) evDiff = ex::add(evDiff, m_vyrAE.i4RegrOffset);
    // Clamping comes after the offsets, so they cannot push the result out of range: 28 + 3 + 1
    // ends as 30. The limits match the span of the 61-entry EV table.
    evDiff = ex::clamp<i32>(evDiff, -30, 30);

    // The master is the reference, so its difference is 0; the sync mode and regression switch set
    // above still reach the caller.
    if (dev == M) {
        evDiff = 0;
        return 0;
    }
    if (bDbgSyncAe) {
        if (monoFormula) {
            VYR_LOG(kTag, "[%s] MaxBV Main %d  Sub %d BVOffset Main %d %d  Sub %d %d  RegrOffset %d\n",
                    "GetAeSyncSetting", mainMax, subMax, init.rMainCam.i4BVOffset[0], init.rMainCam.i4BVOffset[1],
                    init.rSubCam.i4BVOffset[0], init.rSubCam.i4BVOffset[1], m_vyrAE.i4RegrOffset);
        } else {
            VYR_LOG(kTag, "[%s] MaxBV Main %d  Sub %d  BVOffset Main %d  Sub %d  RegrOffset %d\n", "GetAeSyncSetting",
                    mainMax, subMax, nvram_of(0).i4BVOffset, nvram_of(1).i4BVOffset, m_vyrAE.i4RegrOffset);
        }
        VYR_LOG(kTag, "[%s] Dev %d  SyncMode %d  EvDiff %d  Regression %d\n", "GetAeSyncSetting", ex::s32(dev),
                syncMode, evDiff, regression);
        VYR_LOG(kTag, "[%s] AAO Main %p LineSize %d   Sub %p LineSize %d\n", "GetAeSyncSetting", pIn[0].rAaoBuf.pAaoBuf,
                ex::s32(pIn[0].rAaoBuf.u4LineSize), pIn[1].rAaoBuf.pAaoBuf, ex::s32(pIn[1].rAaoBuf.u4LineSize));
    }
    return 0;
}

int VyrAECoreMain(SYNC_AE_CAM_SCENARIO_ENUM /*scenario*/, SYNC_AE_MODE_SELECTION mode,
                  SYNC_AE_AAO_MAPPING_INFO_STRUCT* /*pMapping*/, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                  SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    m_pNVRAMS[0] = pIn[0].pAeNvram;
    m_pNVRAMS[1] = pIn[1].pAeNvram;
    const u32 isoBase = nvram_of(1).u4IsoAt1x;
    const i32 dBV[kPassCams] = {pIn[0].Input.i4DeltaBV, pIn[1].Input.i4DeltaBV};

    GetAeSyncDebugConfig();
    const u32 n = pass_cams(gVyr_ae_init_info.u4CamNum);
    GetAeSyncPolicy(n, pIn);

    int syncMode = mode;
    for (u32 i = 0; i < n; ++i) {
        pOut[i].rResult = pIn[i].Input;
        // 1024 is a gain of 1.0x, reported unless a later step such as apply_sync_gain replaces
        // it.
        pOut[i].u4SyncGain = 1024;
        m_vyrAE.u4SyncGain[i] = 1024;

        int evDiff = 0;
        int regression = 0;
        GetAeSyncSetting(i, pIn, syncMode, evDiff, regression);
        GeneratePlineTbl(i, syncMode, evDiff, pIn);
        if (i != m_vyrAE.u4MasterDev) VyrAECoreProcess(i, syncMode, evDiff, regression, pIn, pOut);

        SYNC_AE_CAM_RESULT_STRUCT& r = pOut[i].rResult;
        r.i4DeltaBV = pIn[0].Input.i4DeltaBV;
        // The noise lookup uses the camera's own delta BV, although the output field has just
        // received camera 0's. The index is held to 0..29: -4 reads entry 0 and 45 reads entry 29.
        const i32 k = dBV[i];
        const int idx = k < 0 ? 0 : (k > 29 ? 29 : k);
        r.i4CurNoiseRatio[0] = gVyr_ae_init_info.i4NoiseRatio[0][idx];
        r.i4CurNoiseRatio[1] = gVyr_ae_init_info.i4NoiseRatio[1][idx];
        if (bDbgSyncAe) {
            VYR_LOG(kTag, "[%s] deltabv[%d]:%d %d %d\n", "VyrAECoreMain", ex::s32(i), k, r.i4CurNoiseRatio[0],
                    r.i4CurNoiseRatio[1]);
        }
        // This copy is taken before the flare, ISO and forced exposure steps below, so m_AE_Output
        // does not carry their changes.
        m_AE_Output[i] = r;
    }

    SYNC_AE_CAM_RESULT_STRUCT& second = pOut[1].rResult;
    second.i2FlareOffset = pOut[0].rResult.i2FlareOffset;
    second.i2FlareGain = pOut[0].rResult.i2FlareGain;
    // Both gains are on the 1024 scale, and each division drops one factor of it, truncating. AFE
    // 2048, ISP 1536 and a base of 100 give 3072, then ISO 300.
    second.u4ISO = ex::umul(ex::umul(second.rEvSetting.u4AfeGain, second.rEvSetting.u4IspGain) / 1024u, isoBase) /
                   1024u;

    // Forcing comes last so that nothing overwrites it; 0 means off. Gains and ISO are not
    // rebalanced for the new time.
    if (m_vyrAE.u4ForceExp != 0) {
        if (bDbgSyncAe) VYR_LOG(kTag, "[%s] force expsure time:%d\n", "VyrAECoreMain", ex::s32(m_vyrAE.u4ForceExp));
        pOut[0].rResult.rEvSetting.u4Eposuretime = m_vyrAE.u4ForceExp;
        pOut[1].rResult.rEvSetting.u4Eposuretime = m_vyrAE.u4ForceExp;
    }

    log_result(0, pIn[0], pOut[0]);
    log_result(1, pIn[1], pOut[1]);
    return 0;
}
