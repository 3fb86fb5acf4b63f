// The AWB half's EXIF debug record: a read-only snapshot of the core state the last pass
// left, the last input and output, and all tuning values, one tagged entry per value.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"
#include "vyr3a/awb_debug_record.h"

// setDebugTag and VyrAwbCoreGetDebugInfo are declared in vyr3a/awb_core.h.
