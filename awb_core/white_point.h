// White-point sync: finds child blocks both cameras see as near-white inside the mapped
// windows, compares the white sums area by area on a 3 x 3 split of the child grid, and mixes
// the resulting gain into the blending result by how many areas agree.
#pragma once

#include "exact/short_types.h"

struct SYNC_AWB_AAO_MAPPING_INFO_STRUCT;
struct SYNC_AWB_INPUT_INFO_STRUCT;
struct AWB_SYNC_RESULT;

// Weight of the white-point gain in percent (0..100) for `areas` counting areas, rising
// from the PP_ratio_table entry `low` to `high`.
VYR3A_EXPORT u32 calPpWpGainWeight(u32 areas, u8 low, u8 high);

// Fills rResult.rAwbGain (gSyncResult[2] in the pass) from gSyncResult[1] and the white points;
// never writes rResult.IsFreeRun.
VYR3A_EXPORT void SyncAwbWhitePoint(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping,
                                    SYNC_AWB_INPUT_INFO_STRUCT* pInput, AWB_SYNC_RESULT& rResult);

// Module-private, for the tests: 0 lets the white-point walk use the processor's best kernel,
// 1 keeps it off the AVX2 one.
void AwbWhitePointForceKernel(int kernel);
