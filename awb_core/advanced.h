// Colour-correction-matrix form of the advanced AWB method: renders the main camera's average
// colour through its gain and matrix, passes it back through main2's inverse matrix and
// derives main2's gain from it, falling back to the gain-ratio method when that cannot work.
#pragma once

#include "vyr3a/awb_core.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

// SyncAwbAdvancePP and CCMinverse are declared in vyr3a/awb_core.h.
