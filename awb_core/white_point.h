// White-point sync: finds child blocks both cameras see as near-white inside the mapped
// windows, compares the white sums area by area on a 3 x 3 split of the child grid, and mixes
// the resulting gain into the blending result by how many areas agree.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"

// calPpWpGainWeight and SyncAwbWhitePoint are declared in vyr3a/awb_core.h.
