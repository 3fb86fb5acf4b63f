// The per-frame AE pass: re-reads the debug switches, picks the master camera, settles each
// camera's sync mode, EV difference and regression switch, keeps its synchronised P-line
// table current, derives the slave's exposure and completes both outputs.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"
#include "vyr3a/ae_records.h"

// VyrAECoreMain, GetAeSyncPolicy and GetAeSyncSetting are declared in vyr3a/ae_core.h.
