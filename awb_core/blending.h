// Gain blending: derives main2's gain from the parent blocks of the light modes both
// cameras consider present, scaling main's gain by the ratio of the two cameras' average
// colours; thin statistics fall back to the advanced result or to main2's own gain.
#pragma once

#include "exact/short_types.h"

struct SYNC_AWB_INPUT_INFO_STRUCT;
struct AWB_SYNC_RESULT;

// Fills rResult (gSyncResult[1] in the pass) and rewrites gBlendInfo; reads gSyncResult[0].
VYR3A_EXPORT void SyncAwbBlending(SYNC_AWB_INPUT_INFO_STRUCT* pInput, AWB_SYNC_RESULT& rResult);

// Module-private, for the tests: 0 lets the parent-block sums use the processor's best kernel,
// 1 keeps them off the AVX2 one.
void AwbBlendingForceKernel(int kernel);
