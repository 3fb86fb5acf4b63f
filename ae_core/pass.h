// The per-frame AE pass: re-reads the debug switches, picks the master camera, settles each
// camera's sync mode, EV difference and regression switch, keeps its synchronised P-line
// table current, derives the slave's exposure and completes both outputs.
#pragma once

#include "vyr3a/ae_records.h"
#include "exact/short_types.h"

// One pass over both cameras; pIn and pOut are arrays of two, camera 0 first. `scenario`
// and `pMapping` are accepted and not used. Always returns 0.
VYR3A_EXPORT int VyrAECoreMain(SYNC_AE_CAM_SCENARIO_ENUM scenario, SYNC_AE_MODE_SELECTION mode,
                               SYNC_AE_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AE_INPUT_INFO_STRUCT* pIn,
                               SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// Chooses the master camera and the BV range both cameras cover. Always returns 0.
VYR3A_EXPORT int GetAeSyncPolicy(u32 camNum, SYNC_AE_INPUT_INFO_STRUCT* pIn);

// Settles sync mode, EV difference and regression switch for camera `dev`; on entry syncMode
// holds the mode to use unless forced. Always returns 0.
VYR3A_EXPORT int GetAeSyncSetting(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, int& syncMode, int& evDiff,
                                  int& regression);
