// Luminance regression between the two cameras: measures the slave's brightness relative to
// the master (CW values for two Bayer cameras, block statistics for a Bayer main with a mono
// second camera) and carries the correction as a sync gain applied to the slave's ISP gain.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"

// GetStaticAverageY, GetStaticAverageW and the two regressions are declared in
// vyr3a/ae_core.h.

// Module-private, reachable by the tests: the per-block luminance the fast average uses for a
// weighted sum `lum`, and whether the fast averages serve this buffer (luma: the Y average).
u32 AeFastLuma(u32 lum);
bool AeFastAveragesApply(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, bool luma);
