// Exposure calculation: derives a slave camera's exposure setting from the master's P-line
// index in one of the sync modes, keeps a synchronised P-line table per camera (regenerated
// only when the camera's sync mode or EV difference changes), and answers the stateless
// mapping-index lookup of the feature-control call.
#pragma once

#include "vyr3a/ae_records.h"
#include "exact/short_types.h"

// Capacity of the synchronised tables: cameras and entries per camera.
constexpr int kSyncPlineCams = 4;
constexpr int kSyncPlineEntries = 200;

// Module-private state, never reset after loading (not even by VyrAECoreInit).
extern strEvSetting gSyncPlineTbl[kSyncPlineCams][kSyncPlineEntries];
// Sync mode and EV difference of each camera's last generated table; start at 255.
extern i32 gLastPlineSyncMode[kSyncPlineCams];
extern i32 gLastPlineEvDiff[kSyncPlineCams];

// Writes slave `dev`'s setting for master index `index` into rOut. Always returns 0.
VYR3A_EXPORT int VyrAECoreCalculate(u32 dev, int syncMode, int evDiff, int index, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                                    strEvSetting& rOut);

// The slave `dev`'s setting for this frame into pOut[dev] (pIn / pOut: both cameras), then
// the optional statistics dump and the luminance regression. Always returns 0.
VYR3A_EXPORT int VyrAECoreProcess(u32 dev, int syncMode, int evDiff, int regression, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                                  SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// Regenerates gSyncPlineTbl[dev] when camera dev's (syncMode, evDiff) pair changed. Always
// returns 0.
VYR3A_EXPORT int GeneratePlineTbl(u32 dev, int syncMode, int evDiff, SYNC_AE_INPUT_INFO_STRUCT* pIn);

// Slave index and entry for an explicit master/slave P-line pair. Always returns 0.
VYR3A_EXPORT int VyrAeCoreGetMappingIndex(SYNC_AE_DIRECT_INDEX_MAPPING_STRUCT* pMap,
                                          SYNC_AE_DIRECT_MAP_RESULT_STRUCT* pRes);

// Rounding division, halves away from zero; 0 for a zero divisor.
VYR3A_EXPORT int DIV_ROUND(int a, int b);
