// The AE debug-information record for the image's EXIF debug area: a snapshot of the AE core
// state and both cameras' last results. Reads state only.
#pragma once

#include "vyr3a/ae_debug_record.h"
#include "exact/short_types.h"

// Clears the whole record and writes entries 0..24. Always returns 0.
VYR3A_EXPORT int VyrAeCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AE_DEBUG_INFO_T* pDbg);
