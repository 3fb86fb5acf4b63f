// AWB statistics-window mapping: works out the window both cameras share, on the main grid
// and on main2's, first in pixels (fixed field-of-view crop or calibrated projective matrix)
// and then in statistics-block indices, with a default boundary when the corners are implausible.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"
#include "vyr3a/awb_mapping_records.h"

// calAAO_AWB_Mapping_Info and CalAWBStatWinMapping are declared in vyr3a/awb_core.h.
