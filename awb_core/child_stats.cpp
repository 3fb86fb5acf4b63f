// Child-block statistics of the advanced AWB methods (see child_stats.h).
#include "awb_core/child_stats.h"

void SyncAwbAdvPPChildStats(SYNC_AWB_AAO_MAPPING_INFO_STRUCT*, SYNC_AWB_INPUT_INFO_STRUCT*) {}
