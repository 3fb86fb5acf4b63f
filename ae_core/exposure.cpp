// Exposure calculation: the slave camera's setting for a master P-line index in each sync
// mode, the per-frame slave computation that hands over to the luminance regression, the
// per-camera synchronised P-line tables and the stateless mapping-index lookup.
#include "ae_core/exposure.h"

#include <cstdint>
#include <cstring>

#include "ae_core/caller_records.h"
#include "ae_core/dumps.h"
#include "ae_core/regression.h"
#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

strEvSetting gSyncPlineTbl[kSyncPlineCams][kSyncPlineEntries];
i32 gLastPlineSyncMode[kSyncPlineCams] = {255, 255, 255, 255};
i32 gLastPlineEvDiff[kSyncPlineCams] = {255, 255, 255, 255};

namespace {

constexpr const char* kTag = "VYRSyncAeCore";

// Last valid index of a table of n entries. A table reported empty is treated as having one
// entry, so no index ever runs below the table start.
u32 last_index(u32 n) { return n == 0 ? 0u : n - 1u; }

// Raises a signed index to 0, then lowers it to the table's last index. After the first step
// the index is non-negative, so comparing unsigned agrees with the signed comparison for
// every table size a P-line record can state, and cannot produce a negative index.
i32 hold_index(i32 idx, u32 n) {
    if (idx < 0) idx = 0;
    const u32 last = last_index(n);
    if (ex::u32(idx) > last) idx = ex::s32(last);
    return idx;
}

u32 hold_u(u32 v, u32 lo, u32 hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

uint64_t hold_u64(uint64_t v, uint64_t lo, uint64_t hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// Mode 1: master exposure time with the slave's gain re-split so that its total exposure
// stays that of its own entry (already in rOut).
void exposure_split(const strEvSetting* TM, u32 nM, i32 iM, u32 minAfe, u32 maxAfe, u32 minExp, u32 maxExp,
                    strEvSetting& rOut) {
    const u32 e = rOut.u4Eposuretime;
    const uint64_t g1 = rOut.u4AfeGain;
    const uint64_t g2 = rOut.u4IspGain;
    const uint64_t G = g1 * g2;
    const uint64_t lowLimit = static_cast<uint64_t>(minAfe) << 22;
    const uint64_t highLimit = static_cast<uint64_t>(maxAfe) << 26;
    // e * 4096 is a 32-bit product and wraps for long exposure times.
    const u32 scaledE = ex::umul(e, 4096u);
    auto t_of = [&](i32 k) { return hold_u(TM[k].u4Eposuretime, minExp, maxExp); };
    auto r_of = [&](i32 k) { return ex::udiv(scaledE, t_of(k)); };
    auto need_of = [&](i32 k) { return G * r_of(k); };

    const u32 lastU = last_index(nM);
    const i32 last = lastU > 0x7fffffffu ? 0x7fffffff : ex::s32(lastU);
    i32 k = iM;
    if (need_of(iM) < lowLimit) {
        k = 0;
        for (i32 j = iM; j >= 0; --j) {
            if (need_of(j) > lowLimit) {
                k = j;
                break;
            }
        }
    } else if (need_of(iM) > highLimit) {
        k = last;
        for (int64_t j = iM; j <= last; ++j) {
            if (need_of(static_cast<i32>(j)) < highLimit) {
                k = static_cast<i32>(j);
                break;
            }
        }
    }

    const u32 t = t_of(k);
    const uint64_t r = r_of(k);
    const uint64_t total = (G * r) / 4096u;
    const uint64_t a1 = hold_u64((g1 * r) / 4096u, minAfe, maxAfe);
    const uint64_t i1 = hold_u64(ex::udiv64(total, a1), 1024u, 16384u);
    const uint64_t i2 = hold_u64((g2 * r) / 4096u, 1024u, 16384u);
    const uint64_t a2 = hold_u64(ex::udiv64(total, i2), minAfe, maxAfe);
    rOut.u4Eposuretime = t;
    if (r >= 4096u) {
        rOut.u4AfeGain = static_cast<u32>(a1);
        rOut.u4IspGain = static_cast<u32>(i1);
    } else {
        rOut.u4AfeGain = static_cast<u32>(a2);
        rOut.u4IspGain = static_cast<u32>(i2);
    }
}

}  // namespace

int VyrAECoreCalculate(u32 dev, int syncMode, int evDiff, int index, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                       strEvSetting& rOut) {
    const u32 M = m_vyrAE.u4MasterDev;
    const strEvSetting* TM = pline_usable_table(pIn[M].pPlineInfo);
    const u32 nM = pline_usable_entries(pIn[M].pPlineInfo);
    const strEvSetting* TS = pline_usable_table(pIn[dev].pPlineInfo);
    const u32 nS = pline_usable_entries(pIn[dev].pPlineInfo);

    const i32 iM = hold_index(index, nM);
    const i32 iS = hold_index(ex::add(iM, evDiff), nS);
    rOut = TS[iS];

    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Master Dev %d  index %d  ExpTime %d  Afe %d  Isp %d", "VyrAECoreCalculate", ex::s32(M), iM,
                ex::s32(TM[iM].u4Eposuretime), ex::s32(TM[iM].u4AfeGain), ex::s32(TM[iM].u4IspGain));
        VYR_LOG(kTag, "[%s] Slave  Dev %d  index %d  ExpTime %d  Afe %d  Isp %d", "VyrAECoreCalculate", ex::s32(dev),
                iS, ex::s32(TS[iS].u4Eposuretime), ex::s32(TS[iS].u4AfeGain), ex::s32(TS[iS].u4IspGain));
    }

    switch (syncMode) {
        case SYNC_AE_MODE_INDEX: break;
        case SYNC_AE_MODE_GAIN: {
            const SYNC_AE_NVRAM_STRUCT* nv = &nvram_of(dev);
            const u32 minExp = TS[0].u4Eposuretime;
            const u32 maxExp = TS[last_index(nS)].u4Eposuretime;
            const u32 a = hold_u(TM[iM].u4AfeGain, nv->u4MinAfeGain, nv->u4MaxAfeGain);
            // A 32-bit product, as the exposure time is scaled in 32 bits.
            const u32 target = ex::udiv(ex::umul(rOut.u4Eposuretime, rOut.u4AfeGain), a);
            if (target < minExp) {
                if (bDbgSyncAe) {
                    VYR_LOG(kTag, "[%s] Sync Gain => ExpTime too small !!  ExpTime %d  Target %d  MinExpTime %d",
                            "VyrAECoreCalculate", ex::s32(rOut.u4Eposuretime), ex::s32(target), ex::s32(minExp));
                }
                rOut.u4Eposuretime = minExp;
            } else if (target > maxExp) {
                if (bDbgSyncAe) {
                    VYR_LOG(kTag, "[%s] Sync Gain => ExpTime too large !!  ExpTime %d  Target %d  MaxExpTime %d",
                            "VyrAECoreCalculate", ex::s32(rOut.u4Eposuretime), ex::s32(target), ex::s32(maxExp));
                }
                rOut.u4Eposuretime = maxExp;
            } else {
                rOut.u4Eposuretime = target;
            }
            break;
        }
        case SYNC_AE_MODE_EXPTIME: {
            const SYNC_AE_NVRAM_STRUCT* nv = &nvram_of(dev);
            exposure_split(TM, nM, iM, nv->u4MinAfeGain, nv->u4MaxAfeGain, TS[0].u4Eposuretime,
                           TS[last_index(nS)].u4Eposuretime, rOut);
            break;
        }
        case SYNC_AE_MODE_COPY: {
            const SYNC_AE_NVRAM_STRUCT* nv = &nvram_of(dev);
            rOut = TM[iM];
            rOut.u4AfeGain = hold_u(rOut.u4AfeGain, nv->u4MinAfeGain, nv->u4MaxAfeGain);
            rOut.u4IspGain = hold_u(rOut.u4IspGain, 1024u, 16384u);
            rOut.u4Eposuretime = hold_u(rOut.u4Eposuretime, TS[0].u4Eposuretime, TS[last_index(nS)].u4Eposuretime);
            break;
        }
        default: rOut = TM[iM]; break;
    }
    return 0;
}

int VyrAECoreProcess(u32 dev, int syncMode, int evDiff, int regression, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                     SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 M = m_vyrAE.u4MasterDev;
    const i32 index = pIn[M].Input.i4PlineIdx;
    SYNC_AE_CAM_RESULT_STRUCT& res = pOut[dev].rResult;
    // The master index itself is not held within the master's table here.
    res.i4PlineIdx = hold_index(ex::add(index, evDiff), pline_usable_entries(pIn[dev].pPlineInfo));
    VyrAECoreCalculate(dev, syncMode, evDiff, index, pIn, res.rEvSetting);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] First Sync : Exp %d  Afe %d  Isp %d \n", "VyrAECoreProcess",
                ex::s32(res.rEvSetting.u4Eposuretime), ex::s32(res.rEvSetting.u4AfeGain),
                ex::s32(res.rEvSetting.u4IspGain));
    }
    if (m_vyrAE.u4DumpStat != 0) {
        DumpStatBuff(0, pIn[0].rAaoBuf);
        DumpStatBuff(1, pIn[1].rAaoBuf);
    }
    if (regression != 0) {
        if (gVyr_ae_init_info.rMainCam.u4CamType == 0 && gVyr_ae_init_info.rSubCam.u4CamType == 1) {
            BayerMonoRegression(dev, pIn, pOut);
        } else {
            BayerBayerRegression(dev, pIn, pOut);
        }
    }
    return 0;
}

int GeneratePlineTbl(u32 dev, int syncMode, int evDiff, SYNC_AE_INPUT_INFO_STRUCT* pIn) {
    // The caches and tables have room for four cameras only.
    if (dev >= static_cast<u32>(kSyncPlineCams)) return 0;
    if (gLastPlineSyncMode[dev] == syncMode && gLastPlineEvDiff[dev] == evDiff) return 0;

    if (bDbgSyncAe) {
        // The pass keeps evDiff within -30..30; a direct caller's value is held to the table
        // for this line only.
        const i32 ev = ex::clamp<i32>(ex::add(evDiff, 30), 0, kEvTblSize - 1);
        VYR_LOG(kTag, "[%s] GeneratePlineTbl Dev %d  SyncMode %d  BvOffset %d  EvDfiff %d", "GeneratePlineTbl",
                ex::s32(dev), syncMode, evDiff, ex::s32(gEvTbl[ev]));
    }
    gLastPlineSyncMode[dev] = syncMode;
    gLastPlineEvDiff[dev] = evDiff;

    // The synchronised table holds 200 entries, whatever the camera's record says.
    const u32 n = pline_usable_entries(pIn[dev].pPlineInfo);
    for (u32 i = 0; i < n; ++i) {
        VyrAECoreCalculate(dev, syncMode, evDiff, ex::s32(i), pIn, gSyncPlineTbl[dev][i]);
    }
    DumpPlineTbl(dev, syncMode, evDiff);
    return 0;
}

int VyrAeCoreGetMappingIndex(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT* pMap, SYNC_AE_DIRECT_MAP_RESULT_STRUCT* pRes) {
    const SYNC_AE_PLINE_INFO_STRUCT* master = pMap->pMasterPlineInfo;
    const SYNC_AE_PLINE_INFO_STRUCT* slave = pMap->pSlavePlineInfo;
    const i32 offset = ex::sub(ex::sub(pline_record(slave).i4MaxBV, pMap->i4SlaveBVOffset),
                               ex::sub(pline_record(master).i4MaxBV, pMap->i4MasterBVOffset));
    pRes->i4SlaveIdx = ex::add(pMap->i4MasterIdx, offset);
    const i32 iM = hold_index(pMap->i4MasterIdx, pline_usable_entries(master));
    const i32 iS = hold_index(ex::add(iM, offset), pline_usable_entries(slave));
    pRes->rEvSetting = pline_usable_table(slave)[iS];
    return 0;
}

int DIV_ROUND(int a, int b) {
    if (b == 0) return 0;
    const i32 h = ex::div(b, 2);
    if ((a ^ b) < 0) return ex::div(ex::sub(a, h), b);
    return ex::div(ex::add(a, h), b);
}
