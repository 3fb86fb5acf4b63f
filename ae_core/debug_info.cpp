// The AE debug-information record: a snapshot of the AE core state the last pass left
// (configuration, master choice, calibration and both cameras' last results), numbered with
// the AE half's tags. It reads state only, so two calls without a pass give the same record.
#include "ae_core/debug_info.h"

#include <cstring>

#include "ae_core/state.h"
#include "exact/exact.h"
#include "vyr3a/ae_records.h"

namespace {

void put(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T* pDbg, u32 k, u32 value) {
    pDbg->Tag[k].u4FieldID = dbg_cam_vyr_param_3::VYR_AE_DEBUG_TAG_BASE + k;
    pDbg->Tag[k].u4FieldValue = value;
}

void put(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T* pDbg, u32 k, i32 value) { put(pDbg, k, ex::u32(value)); }

}  // namespace

int VyrAeCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T* pDbg) {
    std::memset(pDbg, 0, sizeof *pDbg);
    put(pDbg, 0, 2u);
    put(pDbg, 1, gVyr_ae_init_info.u4CamNum);
    put(pDbg, 2, m_vyrAE.i4SyncMode);
    put(pDbg, 3, gVyr_ae_init_info.u4SyncPolicy);
    put(pDbg, 4, m_vyrAE.rUnionMinBV.i4BV);
    put(pDbg, 5, m_vyrAE.rUnionMaxBV.i4BV);
    put(pDbg, 6, m_vyrAE.u4MasterDev);
    put(pDbg, 7, m_vyrAE.i4CalGain[0]);
    put(pDbg, 8, m_vyrAE.i4CalGain[1]);
    put(pDbg, 9, m_vyrAE.i4CalGain[2]);
    put(pDbg, 10, m_vyrAE.i4YGain);
    put(pDbg, 11, m_vyrAE.i4CalOffset);
    put(pDbg, 12, m_vyrAE.i4RegrOffset);
    // Per camera the sensor gain precedes the exposure time, unlike inside strEvSetting.
    for (u32 cam = 0; cam < 2; ++cam) {
        const u32 k = 13u + 6u * cam;
        const SYNC_AE_CAM_RESULT_STRUCT& r = m_AE_Output[cam];
        put(pDbg, k + 0, r.i4PlineIdx);
        put(pDbg, k + 1, r.rEvSetting.u4AfeGain);
        put(pDbg, k + 2, r.rEvSetting.u4Eposuretime);
        put(pDbg, k + 3, r.rEvSetting.u4IspGain);
        put(pDbg, k + 4, r.u4CWValue);
        put(pDbg, k + 5, m_vyrAE.u4SyncGain[cam]);
    }
    return 0;
}
