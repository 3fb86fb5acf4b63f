// AE core state: the one 112-byte state record, the core's copy of the initialisation record,
// the per-camera NVRAM pointers and last results, the debug switch and the EV table, plus
// the initialisation that sets them up and the reader of the AE debug properties.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"
#include "vyr3a/ae_records.h"

// The state record, the exported globals, GetAeSyncDebugConfig and VyrAECoreInit are
// declared in vyr3a/ae_core.h.

// Entry i is 512 * 2^(i/10) rounded: entry 30 + k is the gain of k tenths of an EV on the
// 4096 scale. Module-private.
constexpr int kEvTblSize = 61;
extern const u32 gEvTbl[kEvTblSize];
