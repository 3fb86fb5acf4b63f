// The AWB half's exported core: the tuning, working records and frame-to-frame values the
// core keeps as globals, the per-frame pass and the sync methods it chains, the
// statistics-window mapping and the debug record. XelSyncAwb drives all of it; a framework
// that calls these directly takes over the order the interface keeps (init before main, one
// thread per half).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vyr3a/awb_debug_record.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"
#include "vyr3a/types.h"

#ifndef VYR3A_UNSUPPORTED_TARGET

// ---- state ----

// Property overrides of the AWB method.
struct SYNC_AWB_DEBUG_CONFIG_T {
    int32_t i4ForceAwb;
    int32_t i4AwbMode;
};

// Advanced-method statistics: index 0 main, 1 main2.
struct SYNC_AWB_ADVPP_INFO_STRUCT {
    uint32_t u4R[2];
    uint32_t u4G[2];
    uint32_t u4B[2];
    uint32_t u4Count[2];
};

// Blending statistics, plus per camera the mask of light modes that take part.
struct SYNC_AWB_BLEND_INFO_STRUCT {
    uint32_t u4R[2];
    uint32_t u4G[2];
    uint32_t u4B[2];
    uint32_t u4Count[2];
    uint32_t u4LightModeMask[2];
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

// ---- lifecycle, switches and method ----
extern "C" VYR3A_EXPORT uint32_t gSyncAwbState;
extern "C" VYR3A_EXPORT uint32_t bDbgSyncAwb;
extern "C" VYR3A_EXPORT SYNC_AWB_DEBUG_CONFIG_T m_vyrAWB;
extern "C" VYR3A_EXPORT uint32_t gAWBSyncMethod;
extern "C" VYR3A_EXPORT uint32_t gIsFixMapRatio;
extern "C" VYR3A_EXPORT uint32_t gCamFovRatio;

// ---- tuning ----
extern "C" VYR3A_EXPORT SYNC_AWB_PP_TUNING_STRUCT gPPTuningParam;
extern "C" VYR3A_EXPORT int32_t BlendingTh[4];  // {8, 10, 5, 100} until the first init
extern "C" VYR3A_EXPORT SYNC_AWB_WP_TUNING_STRUCT gWPTuningParam;
extern "C" VYR3A_EXPORT SYNC_AWB_SMOOTH_TUNING_STRUCT gSyncWBSmoothParam;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_TUNING_STRUCT gSyncWBPreferParam;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_LV_TUNING_STRUCT gSyncWBPreferParam_lv;

// ---- method results and working records ----
// [0] advanced, [1] blending, [2] white point, [3] what the pass goes on with.
extern "C" VYR3A_EXPORT AWB_SYNC_RESULT gSyncResult[4];
extern "C" VYR3A_EXPORT SYNC_AWB_ADVPP_INFO_STRUCT gAdvPPInfo;
extern "C" VYR3A_EXPORT SYNC_AWB_BLEND_INFO_STRUCT gBlendInfo;
// Planes 0 red, 1 green, 2 blue (level x rPregain2), 3 the fourth child-block value; each
// plane 120 columns x 90 rows, entry y * 120 + x.
extern "C" VYR3A_EXPORT uint32_t gAWBChildBlk_main[4][120 * 90];
extern "C" VYR3A_EXPORT uint32_t gAWBChildBlk_sub[4][120 * 90];
// Nine areas (x / 40 + 3 * (y / 30)), each an (R, G, B) sum.
extern "C" VYR3A_EXPORT uint32_t g_rAreaWP_ApplyWBGain_info_main[9][3];
extern "C" VYR3A_EXPORT uint32_t g_rAreaWP_info_sub[9][3];
extern "C" VYR3A_EXPORT uint32_t g_rWPArea_WPCount_main[9];
extern "C" VYR3A_EXPORT uint32_t g_rWPArea_WPCount_sub[9];
// Main camera's child-block window of the advanced method, RD exclusive.
extern "C" VYR3A_EXPORT uint32_t g_u4LU_x;
extern "C" VYR3A_EXPORT uint32_t g_u4LU_y;
extern "C" VYR3A_EXPORT uint32_t g_u4RD_x;
extern "C" VYR3A_EXPORT uint32_t g_u4RD_y;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_main_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_sub_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_main_inv_ccm;
extern "C" VYR3A_EXPORT CC_MATRIX_STRUCT g_sub_inv_ccm;
extern "C" VYR3A_EXPORT uint32_t gbInvCCMok;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_r;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_g;
extern "C" VYR3A_EXPORT float g_aao_apply_awb_b;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rMain_CCM_Result;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSub_CCM_Target;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSub_AAO_Target;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSlave;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rResultGain;
extern "C" VYR3A_EXPORT uint32_t gOriAdvpp;
extern "C" VYR3A_EXPORT int32_t Rgaindiff_main;
extern "C" VYR3A_EXPORT int32_t Ggaindiff_main;
extern "C" VYR3A_EXPORT int32_t Bgaindiff_main;
extern "C" VYR3A_EXPORT int32_t Rgaindiff_sub;
extern "C" VYR3A_EXPORT int32_t Ggaindiff_sub;
extern "C" VYR3A_EXPORT int32_t Bgaindiff_sub;
extern "C" VYR3A_EXPORT int32_t gGainDiff_delta_r;
extern "C" VYR3A_EXPORT int32_t gGainDiff_delta_g;
extern "C" VYR3A_EXPORT int32_t gGainDiff_delta_b;
extern "C" VYR3A_EXPORT int32_t gEnhance_gainchange_r;
extern "C" VYR3A_EXPORT int32_t gEnhance_gainchange_g;
extern "C" VYR3A_EXPORT int32_t gEnhance_gainchange_b;

// ---- preference and smoothing ----
extern "C" VYR3A_EXPORT int32_t gDisplay_cam;
extern "C" VYR3A_EXPORT int32_t glv_th_low;
extern "C" VYR3A_EXPORT int32_t glv_th_high;
extern "C" VYR3A_EXPORT int32_t gmain_curr_lv;
extern "C" VYR3A_EXPORT int32_t gprefer_lv_range;
extern "C" VYR3A_EXPORT SYNC_AWB_PREFER_TUNING_STRUCT gSyncWB_prefer_baseLV;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rAWB_sync_prefer_bias;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rApplyPreferGain;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rApplyPreferGain_norm;
extern "C" VYR3A_EXPORT AWB_GAIN_T g_rSyncWBSmoothBuf[3];  // oldest first

// ---- carried from frame to frame by the advanced methods ----
extern "C" VYR3A_EXPORT AWB_GAIN_T rMain_preGain;
extern "C" VYR3A_EXPORT AWB_GAIN_T rSub_preGain;
extern "C" VYR3A_EXPORT uint8_t gAWB_init_flag;

// Sets up the AWB core from an already validated initialisation record.
VYR3A_EXPORT void VyrAwbCoreInit(const SYNC_AWB_INIT_INFO_STRUCT* pInit);
// Re-reads the AWB properties and decides gAWBSyncMethod.
VYR3A_EXPORT void GetAwbSyncDebugConfig();

// ---- the per-frame pass ----

// One pass; fills the whole output record. The result is always 0.
VYR3A_EXPORT int32_t VyrAwbCoreMain(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AWB_INPUT_INFO_STRUCT* pInput,
                                    SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput);

// ---- the sync methods ----

// Advanced method, colour-correction-matrix form: renders the main camera's average colour
// through its gain and matrix and back through main2's inverse matrix; falls back to the
// gain-ratio form when that cannot work.
VYR3A_EXPORT void SyncAwbAdvancePP(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* map, SYNC_AWB_INPUT_INFO_STRUCT* in,
                                   AWB_SYNC_RESULT& result);
// Writes the inverse of `in` to `out` and returns 1, or the identity and 0 when singular.
VYR3A_EXPORT int CCMinverse(CC_MATRIX_STRUCT* in, CC_MATRIX_STRUCT* out);

// Advanced method, gain-ratio form: main2's gain from the master's gain and the ratio of the
// two cameras' average colours.
VYR3A_EXPORT void AAOAdvPPSync(SYNC_AWB_INPUT_INFO_STRUCT* in, AWB_SYNC_RESULT& result);
// Normalises a gain so that its smallest channel is 1.0.
VYR3A_EXPORT void reformatAWBGain(AWB_GAIN_T& in, AWB_GAIN_T& out);

// Fills rResult (gSyncResult[1] in the pass) and rewrites gBlendInfo; reads gSyncResult[0].
VYR3A_EXPORT void SyncAwbBlending(SYNC_AWB_INPUT_INFO_STRUCT* pInput, AWB_SYNC_RESULT& rResult);

// Weight of the white-point gain in percent (0..100) for `areas` counting areas, rising
// from the PP_ratio_table entry `low` to `high`.
VYR3A_EXPORT uint32_t calPpWpGainWeight(uint32_t areas, uint8_t low, uint8_t high);

// Fills rResult.rAwbGain (gSyncResult[2] in the pass) from gSyncResult[1] and the white points;
// never writes rResult.IsFreeRun.
VYR3A_EXPORT void SyncAwbWhitePoint(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AWB_INPUT_INFO_STRUCT* pInput,
                                    AWB_SYNC_RESULT& rResult);

// Reads the 21 factors of rBase, writes all 21 weighted factors into rOut. Uses the pass values
// gmain_curr_lv, glv_th_low, glv_th_high and gprefer_lv_range (the latter positive).
VYR3A_EXPORT void Calculate_SyncWB_weight_baseLV(SYNC_AWB_PREFER_TUNING_STRUCT& rBase,
                                                 SYNC_AWB_PREFER_TUNING_STRUCT& rOut);

// ---- statistics-window mapping ----

// Fills the two windows of `pMap` (offsets 0 and 160); the caller has cleared the record.
VYR3A_EXPORT int calAAO_AWB_Mapping_Info(SYNC_AWB_LOCATION_TRANS_STRUCT* pTrans,
                                         SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap);
// Checks the pixel corners of `pIn` and writes all eight block corners of `pOut`.
VYR3A_EXPORT int CalAWBStatWinMapping(SyncAWB_LocationInfo_Input_Strurct* pIn,
                                      SyncAWB_LocationInfo_Output_Strurct* pOut);

// ---- debug record ----

// Writes entry `index`: tag 0x02000000 | (index & 0xFFFF), then `value`.
VYR3A_EXPORT void setDebugTag(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg, int index, int value);

// Clears the whole record and writes entries 25..331. The result is always 0.
VYR3A_EXPORT int32_t VyrAwbCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg);

#endif  // VYR3A_UNSUPPORTED_TARGET
