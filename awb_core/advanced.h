// Colour-correction-matrix form of the advanced AWB method: renders the main camera's average
// colour through its gain and matrix, passes it back through main2's inverse matrix and
// derives main2's gain from it, falling back to the gain-ratio method when that cannot work.
#pragma once

#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

VYR3A_EXPORT void SyncAwbAdvancePP(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* map, SYNC_AWB_INPUT_INFO_STRUCT* in,
                                   AWB_SYNC_RESULT& result);
// Writes the inverse of `in` to `out` and returns 1, or the identity and 0 when singular.
VYR3A_EXPORT int CCMinverse(CC_MATRIX_STRUCT* in, CC_MATRIX_STRUCT* out);
