// Light-level preference weighting: turns the per-light-source preference factors into the
// factors for the current light value, interpolating between the low-light and bright-light
// tuning in between the two LV thresholds.
#pragma once

#include "exact/short_types.h"

struct SYNC_AWB_PREFER_TUNING_STRUCT;

// Reads the 21 factors of rBase, writes all 21 weighted factors into rOut. Uses the pass values
// gmain_curr_lv, glv_th_low, glv_th_high and gprefer_lv_range (the latter positive).
VYR3A_EXPORT void Calculate_SyncWB_weight_baseLV(SYNC_AWB_PREFER_TUNING_STRUCT& rBase,
                                                 SYNC_AWB_PREFER_TUNING_STRUCT& rOut);
