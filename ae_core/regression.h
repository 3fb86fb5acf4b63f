// Luminance regression between the two cameras: measures the slave's brightness relative to
// the master (CW values for two Bayer cameras, block statistics for a Bayer main with a mono
// second camera) and carries the correction as a sync gain applied to the slave's ISP gain.
#pragma once

#include "exact/short_types.h"

struct SYNC_AE_AAO_BUFFER_INTO_STRUCT;
struct SYNC_AE_INPUT_INFO_STRUCT;
struct SYNC_AE_OUTPUT_INFO_STRUCT;

// Average luminance (0..255) of a Bayer camera's 120 x 90 block statistics, weighted with the
// main camera's RGB-to-Y coefficients; 0 for a null buffer.
VYR3A_EXPORT u32 GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);
// Average white level (0..255) of a mono camera's block statistics; 0 for a null buffer.
VYR3A_EXPORT u32 GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);

// Slave `dev`: corrects pOut[dev]'s ISP gain and sync gain and m_vyrAE.u4SyncGain[dev].
// pIn / pOut are the arrays of both cameras' channels and outputs.
VYR3A_EXPORT void BayerMonoRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut);
VYR3A_EXPORT void BayerBayerRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut);

// Module-private, reachable by the tests: the per-block luminance the fast average uses for a
// weighted sum `lum`, and whether the fast averages serve this buffer (luma: the Y average).
u32 AeFastLuma(u32 lum);
bool AeFastAveragesApply(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, bool luma);
// Pins the fast averages to one kernel: 0 the processor's best, 1 the 128-bit one (SSE2 or NEON), 2 AVX2.
void AeFastForceKernel(int kernel);
