// Child-block statistics of the advanced AWB methods: per camera the average colour of the
// child blocks that are neither too dark nor clipped, with the first pre-gain divided out,
// and their count. Run by SyncAwbAdvancePP before anything reads gAdvPPInfo.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

// Rebuilds gAdvPPInfo and the main window g_u4LU_x .. g_u4RD_y for this frame.
void SyncAwbAdvPPChildStats(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap, SYNC_AWB_INPUT_INFO_STRUCT* pIn);

// Module-private, for the tests: the smallest raw level whose 8-bit level times p, >> 9,
// reaches t (65536: none), for 0 <= p < 2^20, as the raw-level walk uses it.
u32 AwbChildFirstLevel(u32 t, i32 p);
