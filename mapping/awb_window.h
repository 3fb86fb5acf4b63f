// AWB statistics-window mapping: works out the window both cameras share, on the main grid
// and on main2's, first in pixels (fixed field-of-view crop or calibrated projective matrix)
// and then in statistics-block indices, with a default boundary when the corners are implausible.
#pragma once

#include "vyr3a/awb_mapping_records.h"
#include "exact/short_types.h"

// Fills the two windows of `pMap` (offsets 0 and 160); the caller has cleared the record.
VYR3A_EXPORT int calAAO_AWB_Mapping_Info(SYNC_AWB_LOCATION_TRANS_STRUCT* pTrans,
                                         SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap);
// Checks the pixel corners of `pIn` and writes all eight block corners of `pOut`.
VYR3A_EXPORT int CalAWBStatWinMapping(SyncAWB_LocationInfo_Input_Strurct* pIn,
                                      SyncAWB_LocationInfo_Output_Strurct* pOut);
