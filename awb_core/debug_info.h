// The AWB half's EXIF debug record: a read-only snapshot of the core state the last pass
// left, the last input and output, and all tuning values, one tagged entry per value.
#pragma once

#include "vyr3a/awb_debug_record.h"
#include "exact/short_types.h"

// Writes entry `index`: tag 0x02000000 | (index & 0xFFFF), then `value`.
VYR3A_EXPORT void setDebugTag(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg, int index, int value);

// Clears the whole record and writes entries 25..331. The result is always 0.
VYR3A_EXPORT i32 VyrAwbCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg);
