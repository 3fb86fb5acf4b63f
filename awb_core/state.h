// Module state of the AWB core: tuning copied out of the initialisation record, the debug
// switch and method choice, the working records through which the pass, the methods and the
// debug record hand results to each other, and the values that link consecutive frames.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_core.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/sync_awb.h"

// The state records, the exported globals (bDbgAppSyncAwb: vyr3a/sync_awb.h), VyrAwbCoreInit
// and GetAwbSyncDebugConfig are declared in vyr3a/awb_core.h.

// White-point child-block planes: 120 columns x 90 rows, entry y * 120 + x.
constexpr u32 kAwbChildPlaneCols = 120;
constexpr u32 kAwbChildPlaneRows = 90;
constexpr u32 kAwbChildPlaneSize = kAwbChildPlaneCols * kAwbChildPlaneRows;  // 10800
static_assert(sizeof(gAWBChildBlk_main) == sizeof(u32) * 4 * kAwbChildPlaneSize, "four planes");
static_assert(sizeof(gAWBChildBlk_sub) == sizeof(u32) * 4 * kAwbChildPlaneSize, "four planes");

// ---- copies of the boundary records (module-private) ----
extern SYNC_AWB_INIT_INFO_STRUCT gSyncAwbInitInfo;
extern SYNC_AWB_INPUT_INFO_STRUCT gSyncAwbInputInfo;
extern SYNC_AWB_OUTPUT_INFO_STRUCT gSyncAwbOutputInfo;

// The preference tables seen as 21 flat factors: entry 3 * i + c is light source i, channel c.
inline SYNC_AWB_PREFER_GAIN_T& SyncAwbPreferSource(SYNC_AWB_PREFER_TUNING_STRUCT& t, u32 i) {
    switch (i) {
        case 0: return t.Tungsten_prefer;
        case 1: return t.WarmFL_prefer;
        case 2: return t.FL_prefer;
        case 3: return t.CWF_prefer;
        case 4: return t.Day_prefer;
        case 5: return t.Shade_prefer;
        default: return t.DayFL_prefer;
    }
}
inline u32& SyncAwbPreferFlat(SYNC_AWB_PREFER_TUNING_STRUCT& t, u32 k) {
    SYNC_AWB_PREFER_GAIN_T& g = SyncAwbPreferSource(t, k / 3);
    const u32 c = k % 3;
    return c == 0 ? g.u4R : (c == 1 ? g.u4G : g.u4B);
}
inline u32 SyncAwbPreferFlat(const SYNC_AWB_PREFER_TUNING_STRUCT& t, u32 k) {
    return SyncAwbPreferFlat(const_cast<SYNC_AWB_PREFER_TUNING_STRUCT&>(t), k);
}

// Log tag of every AWB core line.
constexpr const char kAwbCoreTag[] = "VYRSyncAwbCore";
