// The AE debug-information record for the image's EXIF debug area: a snapshot of the AE core
// state and both cameras' last results. Reads state only.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"
#include "vyr3a/ae_debug_record.h"

// VyrAeCoreGetDebugInfo is declared in vyr3a/ae_core.h.
