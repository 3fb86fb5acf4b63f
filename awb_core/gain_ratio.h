// Gain-ratio form of the advanced AWB method: main2's gain from the master's gain and the
// ratio of the two cameras' average colours, the normalisation that makes a gain's smallest
// channel 1.0, and the frame-to-frame limiter both advanced methods apply to main2's gain.
#pragma once

#include "vyr3a/awb_core.h"
#include "vyr3a/awb_records.h"

// AAOAdvPPSync and reformatAWBGain are declared in vyr3a/awb_core.h.

// Moves main2 from rSub_preGain toward `n` by at most the master's own relative change plus
// the enhancement; writes result.rAwbGain and the limiter globals. `caller` fills "[%s]";
// `fromGainRatio` adds the line only AAOAdvPPSync writes.
void SyncAwbGainChangeLimit(const AWB_GAIN_T& n, const SYNC_AWB_INPUT_INFO_STRUCT* in, AWB_SYNC_RESULT& result,
                            const char* caller, bool fromGainRatio);
