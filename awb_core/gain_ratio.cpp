// Gain-ratio AWB sync (see gain_ratio.h).
#include "awb_core/gain_ratio.h"

void AAOAdvPPSync(SYNC_AWB_INPUT_INFO_STRUCT*, AWB_SYNC_RESULT&) {}
void reformatAWBGain(AWB_GAIN_T& in, AWB_GAIN_T& out) { out = in; }
void SyncAwbGainChangeLimit(const AWB_GAIN_T&, const SYNC_AWB_INPUT_INFO_STRUCT*, AWB_SYNC_RESULT&, const char*, bool) {}
