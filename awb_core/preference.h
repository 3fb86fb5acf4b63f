// Light-level preference weighting: turns the per-light-source preference factors into the
// factors for the current light value, interpolating between the low-light and bright-light
// tuning in between the two LV thresholds.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"

// Calculate_SyncWB_weight_baseLV is declared in vyr3a/awb_core.h.
