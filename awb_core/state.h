// Module state of the AWB core: tuning copied out of the initialisation record, the debug
// switch and method choice, the working records through which the pass, the methods and the
// debug record hand results to each other, and the values that link consecutive frames.
#pragma once

#include <stddef.h>

#include "vyr3a/awb_records.h"
#include "exact/short_types.h"

// Property overrides of the AWB method.
struct SYNC_AWB_DEBUG_CONFIG_T {
    i32 i4ForceAwb;
    i32 i4AwbMode;
};

// Advanced-method statistics: index 0 main, 1 main2.
struct SYNC_AWB_ADVPP_INFO_STRUCT {
    u32 u4R[2];
    u32 u4G[2];
    u32 u4B[2];
    u32 u4Count[2];
};

// Blending statistics, plus per camera the mask of light modes that take part.
struct SYNC_AWB_BLEND_INFO_STRUCT {
    u32 u4R[2];
    u32 u4G[2];
    u32 u4B[2];
    u32 u4Count[2];
    u32 u4LightModeMask[2];
};

static_assert(sizeof(SYNC_AWB_DEBUG_CONFIG_T) == 8, "two words");
static_assert(offsetof(SYNC_AWB_DEBUG_CONFIG_T, i4AwbMode) == 4, "layout");
static_assert(sizeof(SYNC_AWB_ADVPP_INFO_STRUCT) == 32, "eight words");
static_assert(offsetof(SYNC_AWB_ADVPP_INFO_STRUCT, u4G) == 8, "layout");
static_assert(offsetof(SYNC_AWB_ADVPP_INFO_STRUCT, u4B) == 16, "layout");
static_assert(offsetof(SYNC_AWB_ADVPP_INFO_STRUCT, u4Count) == 24, "layout");
static_assert(sizeof(SYNC_AWB_BLEND_INFO_STRUCT) == 40, "ten words");
static_assert(offsetof(SYNC_AWB_BLEND_INFO_STRUCT, u4Count) == 24, "layout");
static_assert(offsetof(SYNC_AWB_BLEND_INFO_STRUCT, u4LightModeMask) == 32, "layout");

// White-point child-block planes: 120 columns x 90 rows, entry y * 120 + x.
constexpr u32 kAwbChildPlaneCols = 120;
constexpr u32 kAwbChildPlaneRows = 90;
constexpr u32 kAwbChildPlaneSize = kAwbChildPlaneCols * kAwbChildPlaneRows;  // 10800

// ---- lifecycle, switches and method ----
extern "C" VYR3A_EXPORT u32 gSyncAwbState;
extern "C" VYR3A_EXPORT u32 bDbgSyncAwb;
extern "C" VYR3A_EXPORT SYNC_AWB_DEBUG_CONFIG_T m_vyrAWB;
extern "C" VYR3A_EXPORT u32 gAWBSyncMethod;
extern "C" VYR3A_EXPORT u32 gIsFixMapRatio;
extern "C" VYR3A_EXPORT u32 gCamFovRatio;
// AWB interface debug switch ("debug.sync2a.enable", read by the interface's init). Defined
// here with the interface's other latched values because the AWB window mapping reads it too.
extern "C" VYR3A_EXPORT u32 bDbgAppSyncAwb;

// ---- copies of the boundary records (module-private) ----
extern SYNC_AWB_INIT_INFO_STRUCT gSyncAwbInitInfo;
extern SYNC_AWB_INPUT_INFO_STRUCT gSyncAwbInputInfo;
extern SYNC_AWB_OUTPUT_INFO_STRUCT gSyncAwbOutputInfo;

// ---- tuning ----
extern "C" VYR3A_EXPORT SYNC_AWB_PP_TUNING_STRUCT gPPTuningParam;
extern "C" VYR3A_EXPORT i32 BlendingTh[4];  // {8, 10, 5, 100} until the first init
extern "C" VYR3A_EXPORT SYNC_AWB_WP_TUNING_STRUCT gWPTuningParam;
extern "C" VYR3A_EXPORT SYNC_AWB_SMOOTH_TUNING_STRUCT gSyncWBSmoothParam;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_TUNING_STRUCT gSyncWBPreferParam;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_LV_TUNING_STRUCT gSyncWBPreferParam_lv;

// ---- method results and working records ----
// [0] advanced, [1] blending, [2] white point, [3] what the pass goes on with.
extern "C" VYR3A_EXPORT AWB_SYNC_RESULT gSyncResult[4];
extern "C" VYR3A_EXPORT SYNC_AWB_ADVPP_INFO_STRUCT gAdvPPInfo;
extern "C" VYR3A_EXPORT SYNC_AWB_BLEND_INFO_STRUCT gBlendInfo;
// Planes 0 red, 1 green, 2 blue (level x rPregain2), 3 the fourth child-block value.
extern "C" VYR3A_EXPORT u32 gAWBChildBlk_main[4][kAwbChildPlaneSize];
extern "C" VYR3A_EXPORT u32 gAWBChildBlk_sub[4][kAwbChildPlaneSize];
// Nine areas (x / 40 + 3 * (y / 30)), each an (R, G, B) sum.
extern "C" VYR3A_EXPORT u32 g_rAreaWP_ApplyWBGain_info_main[9][3];
extern "C" VYR3A_EXPORT u32 g_rAreaWP_info_sub[9][3];
extern "C" VYR3A_EXPORT u32 g_rWPArea_WPCount_main[9];
extern "C" VYR3A_EXPORT u32 g_rWPArea_WPCount_sub[9];
// Main camera's child-block window of the advanced method, RD exclusive.
extern "C" VYR3A_EXPORT u32 g_u4LU_x;
extern "C" VYR3A_EXPORT u32 g_u4LU_y;
extern "C" VYR3A_EXPORT u32 g_u4RD_x;
extern "C" VYR3A_EXPORT u32 g_u4RD_y;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_main_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_sub_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_main_inv_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_sub_inv_ccm;
extern "C" VYR3A_EXPORT u32 gbInvCCMok;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_r;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_g;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_b;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rMain_CCM_Result;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSub_CCM_Target;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSub_AAO_Target;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSlave;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rResultGain;
extern "C" VYR3A_EXPORT u32 gOriAdvpp;
extern "C" VYR3A_EXPORT i32 Rgaindiff_main;
extern "C" VYR3A_EXPORT i32 Ggaindiff_main;
extern "C" VYR3A_EXPORT i32 Bgaindiff_main;
extern "C" VYR3A_EXPORT i32 Rgaindiff_sub;
extern "C" VYR3A_EXPORT i32 Ggaindiff_sub;
extern "C" VYR3A_EXPORT i32 Bgaindiff_sub;
extern "C" VYR3A_EXPORT i32 gGainDiff_delta_r;
extern "C" VYR3A_EXPORT i32 gGainDiff_delta_g;
extern "C" VYR3A_EXPORT i32 gGainDiff_delta_b;
extern "C" VYR3A_EXPORT i32 gEnhance_gainchange_r;
extern "C" VYR3A_EXPORT i32 gEnhance_gainchange_g;
extern "C" VYR3A_EXPORT i32 gEnhance_gainchange_b;

// ---- preference and smoothing ----
extern "C" VYR3A_EXPORT i32 gDisplay_cam;
extern "C" VYR3A_EXPORT i32 glv_th_low;
extern "C" VYR3A_EXPORT i32 glv_th_high;
extern "C" VYR3A_EXPORT i32 gmain_curr_lv;
extern "C" VYR3A_EXPORT i32 gprefer_lv_range;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_TUNING_STRUCT gSyncWB_prefer_baseLV;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rAWB_sync_prefer_bias;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rApplyPreferGain;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rApplyPreferGain_norm;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSyncWBSmoothBuf[3];  // oldest first

// ---- carried from frame to frame by the advanced methods ----
extern "C" VYR3A_EXPORT AWB_GAIN_T rMain_preGain;
extern "C" VYR3A_EXPORT AWB_GAIN_T rSub_preGain;
extern "C" VYR3A_EXPORT u8 gAWB_init_flag;

// Sets up the AWB core from an already validated initialisation record.
VYR3A_EXPORT void VyrAwbCoreInit(const SYNC_AWB_INIT_INFO_STRUCT* pInit);
// Re-reads the AWB properties and decides gAWBSyncMethod.
VYR3A_EXPORT void GetAwbSyncDebugConfig();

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
