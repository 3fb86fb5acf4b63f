// Exposure calculation: derives a slave camera's exposure setting from the master's P-line
// index in one of the sync modes, keeps a synchronised P-line table per camera (regenerated
// only when the camera's sync mode or EV difference changes), and answers the stateless
// mapping-index lookup of the feature-control call.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"
#include "vyr3a/ae_records.h"

// VyrAECoreCalculate, VyrAECoreProcess, GeneratePlineTbl, VyrAeCoreGetMappingIndex and
// DIV_ROUND are declared in vyr3a/ae_core.h.

// Capacity of the synchronised tables: cameras and entries per camera.
constexpr int kSyncPlineCams = 4;
constexpr int kSyncPlineEntries = 200;

// Module-private state, never reset after loading (not even by VyrAECoreInit).
extern strEvSetting gSyncPlineTbl[kSyncPlineCams][kSyncPlineEntries];
// Sync mode and EV difference of each camera's last generated table; start at 255.
extern i32 gLastPlineSyncMode[kSyncPlineCams];
extern i32 gLastPlineEvDiff[kSyncPlineCams];
