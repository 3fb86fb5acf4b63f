// AE diagnostic dumps: block statistics as 24-bit bitmaps and generated synchronised P-line
// tables as text, written under the dump directory when the debug properties ask for them.
// They never influence a result.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/ae_core.h"

// DumpStatBuff and DumpPlineTbl are declared in vyr3a/ae_core.h.

// Per-camera count of statistics dumps attempted; starts at 0, never reset.
extern u32 gDumpStatIndex[4];
