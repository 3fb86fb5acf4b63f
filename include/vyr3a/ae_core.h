// The AE half's exported core: the state record and globals the core keeps, the per-frame
// pass and the operations it is built from, the statistics-window mapping, the dumps and the
// debug record. XelSyncAe drives all of it; a framework that calls these directly takes over
// the order the interface keeps (init before main, one thread per half).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vyr3a/ae_debug_record.h"
#include "vyr3a/ae_mapping_records.h"
#include "vyr3a/ae_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// ---- state ----

// One end of the BV range both cameras cover, and the camera that sets it.
struct SYNC_AE_BV_BOUND_T {
    int32_t i4BV;
    uint32_t u4Dev;
    SYNC_AE_PLINE_INFO_STRUCT* pPlineInfo;  // stored, never read again
};
static_assert(sizeof(SYNC_AE_BV_BOUND_T) == 16, "SYNC_AE_BV_BOUND_T size");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, i4BV) == 0, "i4BV");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, u4Dev) == 4, "u4Dev");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, pPlineInfo) == 8, "pPlineInfo");

// Type of m_vyrAE. Gains: sync gains 1024 = 1.0x, calibration gains 4096 = 1.0x; offsets in
// tenths of an EV.
struct VYR_AE_CORE_STATE_STRUCT {
    uint32_t u4MasterDev;
    uint32_t u4SyncGain[4];
    uint8_t reserved_at_20[4];
    SYNC_AE_BV_BOUND_T rUnionMaxBV;
    SYNC_AE_BV_BOUND_T rUnionMinBV;
    int32_t i4CalGain[3];
    int32_t i4YGain;
    int32_t i4CalOffset;
    int32_t i4RegrOffset;
    uint32_t u4DumpStat;
    uint32_t u4DumpTable;
    uint32_t u4RegrEn;
    uint32_t u4ForceAe;
    int32_t i4ForceMode;
    int32_t i4SyncMode;
    int32_t i4ForceEvDiff;
    uint32_t u4ForceExp;
};
static_assert(sizeof(VYR_AE_CORE_STATE_STRUCT) == 112, "m_vyrAE is 112 bytes");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4MasterDev) == 0, "u4MasterDev");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4SyncGain) == 4, "u4SyncGain");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, reserved_at_20) == 20, "reserved_at_20");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, rUnionMaxBV) == 24, "rUnionMaxBV");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, rUnionMinBV) == 40, "rUnionMinBV");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4CalGain) == 56, "i4CalGain");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4YGain) == 68, "i4YGain");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4CalOffset) == 72, "i4CalOffset");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4RegrOffset) == 76, "i4RegrOffset");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4DumpStat) == 80, "u4DumpStat");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4DumpTable) == 84, "u4DumpTable");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4RegrEn) == 88, "u4RegrEn");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4ForceAe) == 92, "u4ForceAe");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4ForceMode) == 96, "i4ForceMode");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4SyncMode) == 100, "i4SyncMode");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, i4ForceEvDiff) == 104, "i4ForceEvDiff");
static_assert(offsetof(VYR_AE_CORE_STATE_STRUCT, u4ForceExp) == 108, "u4ForceExp");

// Exported AE core state; all zero when the library is loaded.
extern "C" VYR3A_EXPORT VYR_AE_CORE_STATE_STRUCT m_vyrAE;
extern "C" VYR3A_EXPORT VYR_AE_INIT_STRUCT gVyr_ae_init_info;
// Entries 0 and 1 are set at initialisation and refreshed by every pass; 2 and 3 stay null.
extern "C" VYR3A_EXPORT SYNC_AE_NVRAM_STRUCT* m_pNVRAMS[4];
// Per-camera results of the last pass, without the sync gain.
extern "C" VYR3A_EXPORT SYNC_AE_CAM_RESULT_STRUCT m_AE_Output[4];
// Exported for the framework; never written or read, stays zero.
extern "C" VYR3A_EXPORT uint32_t m_AE_SyncGain[4];
// AE core debug switch ("debug.sync2a.enable"), re-read at every pass.
extern "C" VYR3A_EXPORT uint32_t bDbgSyncAe;

// Reads the eight AE debug properties into bDbgSyncAe and the switch fields of m_vyrAE.
VYR3A_EXPORT void GetAeSyncDebugConfig();

// Initialises the AE core from the core-ordered record. Always returns 0.
VYR3A_EXPORT int VyrAECoreInit(VYR_AE_INIT_STRUCT* pInit);

// ---- the per-frame pass ----

// One pass over both cameras; pIn and pOut are arrays of two, camera 0 first. `scenario`
// and `pMapping` are accepted and not used. Always returns 0.
VYR3A_EXPORT int VyrAECoreMain(SYNC_AE_CAM_SCENARIO_ENUM scenario, SYNC_AE_MODE_SELECTION mode,
                               SYNC_AE_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                               SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// Chooses the master camera and the BV range both cameras cover. Always returns 0.
VYR3A_EXPORT int GetAeSyncPolicy(uint32_t camNum, SYNC_AE_INPUT_INFO_STRUCT* pIn);

// Settles sync mode, EV difference and regression switch for camera `dev`; on entry syncMode
// holds the mode to use unless forced. Always returns 0.
VYR3A_EXPORT int GetAeSyncSetting(uint32_t dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, int& syncMode, int& evDiff,
                                  int& regression);

// ---- exposure and synchronised P-line tables ----

// Writes slave `dev`'s setting for master index `index` into rOut. Always returns 0.
VYR3A_EXPORT int VyrAECoreCalculate(uint32_t dev, int syncMode, int evDiff, int index, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                                    strEvSetting& rOut);

// The slave `dev`'s setting for this frame into pOut[dev] (pIn / pOut: both cameras), then
// the optional statistics dump and the luminance regression. Always returns 0.
VYR3A_EXPORT int VyrAECoreProcess(uint32_t dev, int syncMode, int evDiff, int regression,
                                  SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// Regenerates camera dev's synchronised table when its (syncMode, evDiff) pair changed.
// Always returns 0.
VYR3A_EXPORT int GeneratePlineTbl(uint32_t dev, int syncMode, int evDiff, SYNC_AE_INPUT_INFO_STRUCT* pIn);

// Slave index and entry for an explicit master/slave P-line pair. Always returns 0.
VYR3A_EXPORT int VyrAeCoreGetMappingIndex(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT* pMap,
                                          SYNC_AE_DIRECT_MAP_RESULT_STRUCT* pRes);

// Rounding division, halves away from zero; 0 for a zero divisor.
VYR3A_EXPORT int DIV_ROUND(int a, int b);

// ---- luminance regression ----

// Average luminance (0..255) of a Bayer camera's 120 x 90 block statistics, weighted with the
// main camera's RGB-to-Y coefficients; 0 for a null buffer.
VYR3A_EXPORT uint32_t GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);
// Average white level (0..255) of a mono camera's block statistics; 0 for a null buffer.
VYR3A_EXPORT uint32_t GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);

// Slave `dev`: corrects pOut[dev]'s ISP gain and sync gain and m_vyrAE.u4SyncGain[dev].
// pIn / pOut are the arrays of both cameras' channels and outputs.
VYR3A_EXPORT void BayerMonoRegression(uint32_t dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut);
VYR3A_EXPORT void BayerBayerRegression(uint32_t dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// ---- statistics-window mapping ----

// Fills the two block windows of *pMapInfo (offsets 0 and 160); the caller clears the record.
VYR3A_EXPORT int calAAO_AE_Mapping_Info(SYNC_AE_LOCATION_TRANS_STRUCT* pTrans,
                                        SYNC_AE_AAO_MAPPING_INFO_STRUCT* pMapInfo);

// Checks both windows' pixel corners; when they pass, writes all eight block corners.
VYR3A_EXPORT int CalAEStatWinMapping(SyncAE_LocationInfo_Input_Strurct* pLocIn,
                                     SyncAE_LocationInfo_Output_Strurct* pLocOut);

// ---- dumps and debug record ----

// Writes AAO_<camera>_<n>.bmp (n = the camera's counter before this call). A null statistics
// buffer writes no file; the counter advances in every case. Returns 0 when a file was written.
VYR3A_EXPORT int DumpStatBuff(uint32_t camera, SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);

// Writes camera `dev`'s generated table (200 lines) when u4DumpTable is on. Returns 0 when a
// file was written.
VYR3A_EXPORT int DumpPlineTbl(uint32_t dev, int syncMode, int evDiff);

// Clears the whole record and writes entries 0..24. Always returns 0.
VYR3A_EXPORT int VyrAeCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T* pDbg);

#endif  // VYR3A_UNSUPPORTED_TARGET
