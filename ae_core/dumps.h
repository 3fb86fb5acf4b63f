// AE diagnostic dumps: block statistics as 24-bit bitmaps and generated synchronised P-line
// tables as text, written under the dump directory when the debug properties ask for them.
// They never influence a result.
#pragma once

#include "exact/short_types.h"

struct SYNC_AE_AAO_BUFFER_INTO_STRUCT;

// Per-camera count of statistics dumps attempted; starts at 0, never reset.
extern u32 gDumpStatIndex[4];

// Writes AAO_<camera>_<n>.bmp (n = the camera's counter before this call). A null statistics
// buffer writes no file; the counter advances in every case. Returns 0 when a file was written.
VYR3A_EXPORT int DumpStatBuff(u32 camera, SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf);

// Writes camera `dev`'s generated table (200 lines) when u4DumpTable is on. Returns 0 when a
// file was written.
VYR3A_EXPORT int DumpPlineTbl(u32 dev, int syncMode, int evDiff);
