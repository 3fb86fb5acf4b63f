// AE statistics-window mapping: projects the main camera's statistics window into the second
// camera through the calibrated projective matrix and expresses both windows in statistics-block
// indices. The AE pass does not consume the result; the mapping shows in its log lines.
#pragma once

#include "exact/short_types.h"

// Records of the mapping (defined with the AE boundary records).
struct SYNC_AE_LOCATION_TRANS_STRUCT;
struct SYNC_AE_AAO_MAPPING_INFO_STRUCT;
struct SyncAE_LocationInfo_Input_Strurct;
struct SyncAE_LocationInfo_Output_Strurct;

// Fills the two block windows of *pMapInfo (offsets 0 and 160); the caller clears the record.
VYR3A_EXPORT int calAAO_AE_Mapping_Info(SYNC_AE_LOCATION_TRANS_STRUCT* pTrans,
                                        SYNC_AE_AAO_MAPPING_INFO_STRUCT* pMapInfo);

// Checks both windows' pixel corners; when they pass, writes all eight block corners.
VYR3A_EXPORT int CalAEStatWinMapping(SyncAE_LocationInfo_Input_Strurct* pLocIn,
                                     SyncAE_LocationInfo_Output_Strurct* pLocOut);
