// AE core state: the one 112-byte state record, the core's copy of the initialisation record,
// the per-camera NVRAM pointers and last results, the debug switch and the EV table, plus
// the initialisation that sets them up and the reader of the AE debug properties.
#pragma once

#include <stddef.h>

#include "vyr3a/ae_records.h"
#include "exact/short_types.h"

// One end of the BV range both cameras cover, and the camera that sets it.
struct SYNC_AE_BV_BOUND_T {
    i32 i4BV;
    u32 u4Dev;
    SYNC_AE_PLINE_INFO_STRUCT* pPlineInfo;  // stored, never read again
};
static_assert(sizeof(SYNC_AE_BV_BOUND_T) == 16, "SYNC_AE_BV_BOUND_T size");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, i4BV) == 0, "i4BV");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, u4Dev) == 4, "u4Dev");
static_assert(offsetof(SYNC_AE_BV_BOUND_T, pPlineInfo) == 8, "pPlineInfo");

// Type of m_vyrAE. Gains: sync gains 1024 = 1.0x, calibration gains 4096 = 1.0x; offsets in
// tenths of an EV.
struct VYR_AE_CORE_STATE_STRUCT {
    u32 u4MasterDev;
    u32 u4SyncGain[4];
    u8 reserved_at_20[4];
    SYNC_AE_BV_BOUND_T rUnionMaxBV;
    SYNC_AE_BV_BOUND_T rUnionMinBV;
    i32 i4CalGain[3];
    i32 i4YGain;
    i32 i4CalOffset;
    i32 i4RegrOffset;
    u32 u4DumpStat;
    u32 u4DumpTable;
    u32 u4RegrEn;
    u32 u4ForceAe;
    i32 i4ForceMode;
    i32 i4SyncMode;
    i32 i4ForceEvDiff;
    u32 u4ForceExp;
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
extern "C" VYR3A_EXPORT u32 m_AE_SyncGain[4];
// AE core debug switch ("debug.sync2a.enable"), re-read at every pass.
extern "C" VYR3A_EXPORT u32 bDbgSyncAe;

// Entry i is 512 * 2^(i/10) rounded: entry 30 + k is the gain of k tenths of an EV on the
// 4096 scale. Module-private.
constexpr int kEvTblSize = 61;
extern const u32 gEvTbl[kEvTblSize];

// Reads the eight AE debug properties into bDbgSyncAe and the switch fields of m_vyrAE.
VYR3A_EXPORT void GetAeSyncDebugConfig();

// Initialises the AE core from the core-ordered record. Always returns 0.
VYR3A_EXPORT int VyrAECoreInit(VYR_AE_INIT_STRUCT* pInit);
