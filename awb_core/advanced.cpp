// CCM-based AWB sync (see advanced.h).
#include "awb_core/advanced.h"

void SyncAwbAdvancePP(SYNC_AWB_AAO_MAPPING_INFO_STRUCT*, SYNC_AWB_INPUT_INFO_STRUCT*, AWB_SYNC_RESULT&) {}
int CCMinverse(CC_MATRIX_STRUCT*, CC_MATRIX_STRUCT*) { return 0; }
