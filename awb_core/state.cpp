// Every global of the AWB core, defined once, and the two operations that set the core up:
// VyrAwbCoreInit (copy the record and its tuning, reset the frame-to-frame memory) and
// GetAwbSyncDebugConfig (debug switch, property overrides and the choice of method).
#include "awb_core/state.h"

#include <cstring>

#include "platform/platform.h"

// Holds the storage that the pass, the methods and the weighting code share, and prepares it at
// start-up. Initialisation copies the caller's record first, picks the method from that copy or
// from the debug properties, then spreads the tuning over separate globals. The preference and
// white-point code read those globals rather than the record, so a change to the copied record
// alone does not reach them until the next initialisation.
u32 gSyncAwbState = 0;
u32 bDbgSyncAwb = 0;
SYNC_AWB_DEBUG_CONFIG_T m_vyrAWB = {0, 0};
u32 gAWBSyncMethod = 0;
u32 gIsFixMapRatio = 0;
u32 gCamFovRatio = 0;
u32 bDbgAppSyncAwb = 0;

SYNC_AWB_INIT_INFO_STRUCT gSyncAwbInitInfo;
SYNC_AWB_INPUT_INFO_STRUCT gSyncAwbInputInfo;
SYNC_AWB_OUTPUT_INFO_STRUCT gSyncAwbOutputInfo;

SYNC_AWB_PP_TUNING_STRUCT gPPTuningParam;
// These values hold only until VyrAwbCoreInit, which overwrites all four from the record.
i32 BlendingTh[4] = {8, 10, 5, 100};
SYNC_AWB_WP_TUNING_STRUCT gWPTuningParam;
SYNC_AWB_SMOOTH_TUNING_STRUCT gSyncWBSmoothParam;
SYNC_AWB_PREFER_TUNING_STRUCT gSyncWBPreferParam;
SYNC_AWB_PREFER_LV_TUNING_STRUCT gSyncWBPreferParam_lv;

// Slot 1 is the blending result: SyncAwbWhitePoint reads it as the gain to mix its own with, so it
// has to be filled before that call.
AWB_SYNC_RESULT gSyncResult[4];
SYNC_AWB_ADVPP_INFO_STRUCT gAdvPPInfo;
SYNC_AWB_BLEND_INFO_STRUCT gBlendInfo;
// Planes 0 to 2 hold pre-gained R, G and B, and plane 3 the fourth block word unchanged. They must
// start as zero, because fill_and_scan clears only what an earlier call filled; a stray value
// beyond the grid would stay.
u32 gAWBChildBlk_main[4][kAwbChildPlaneSize];
u32 gAWBChildBlk_sub[4][kAwbChildPlaneSize];
// Low 32 bits of the per-area R, G, B sums. The white-point gain is computed from the 64-bit sums,
// so a wrapped entry here does not affect it.
u32 g_rAreaWP_ApplyWBGain_info_main[9][3];
u32 g_rAreaWP_info_sub[9][3];
u32 g_rWPArea_WPCount_main[9];
u32 g_rWPArea_WPCount_sub[9];
u32 g_u4LU_x = 0;
u32 g_u4LU_y = 0;
u32 g_u4RD_x = 0;
u32 g_u4RD_y = 0;
CC_MATRIX_STRUCT g_main_ccm;
CC_MATRIX_STRUCT g_sub_ccm;
CC_MATRIX_STRUCT g_main_inv_ccm;
CC_MATRIX_STRUCT g_sub_inv_ccm;
u32 gbInvCCMok = 0;
float g_aao_apply_awb_r = 0.0f;
float g_aao_apply_awb_g = 0.0f;
float g_aao_apply_awb_b = 0.0f;
AWB_GAIN_T g_rMain_CCM_Result;
AWB_GAIN_T g_rSub_CCM_Target;
AWB_GAIN_T g_rSub_AAO_Target;
AWB_GAIN_T g_rSlave;
AWB_GAIN_T g_rResultGain;
u32 gOriAdvpp = 0;
i32 Rgaindiff_main = 0;
i32 Ggaindiff_main = 0;
i32 Bgaindiff_main = 0;
i32 Rgaindiff_sub = 0;
i32 Ggaindiff_sub = 0;
i32 Bgaindiff_sub = 0;
i32 gGainDiff_delta_r = 0;
i32 gGainDiff_delta_g = 0;
i32 gGainDiff_delta_b = 0;
i32 gEnhance_gainchange_r = 0;
i32 gEnhance_gainchange_g = 0;
i32 gEnhance_gainchange_b = 0;

i32 gDisplay_cam = 0;
i32 glv_th_low = 0;
i32 glv_th_high = 0;
i32 gmain_curr_lv = 0;
// Divisor of the interpolation between the LV thresholds. It has to equal high minus low for the
// factor to meet both ends: with thresholds 50 and 100, LV 75 and factors 512 and 1024, the result
// is 512 + 512 * 25 / 50 = 768.
i32 gprefer_lv_range = 0;
SYNC_AWB_PREFER_TUNING_STRUCT gSyncWB_prefer_baseLV;
AWB_GAIN_T g_rAWB_sync_prefer_bias;
AWB_GAIN_T g_rApplyPreferGain;
AWB_GAIN_T g_rApplyPreferGain_norm;
AWB_GAIN_T g_rSyncWBSmoothBuf[3];

AWB_GAIN_T rMain_preGain;
AWB_GAIN_T rSub_preGain;
u8 gAWB_init_flag = 0;

void GetAwbSyncDebugConfig() {
    // The values are picked up by index below, so the order of the entries ties each property to
    // its setting.
    vyr3a::platform::PropertyRead r[] = {{"debug.sync2a.enable", "0", 0},
                                         {"debug.sync2a.forceawb", "0", 0},
                                         {"debug.sync2a.awbmode", "2", 0}};
    vyr3a::platform::property_ints(r, 3);
    bDbgSyncAwb = static_cast<u32>(r[0].value);
    m_vyrAWB.i4ForceAwb = r[1].value;
    m_vyrAWB.i4AwbMode = r[2].value;

    // A nonzero force property takes the method from the awbmode property and ignores the record's
    // SyncMode.
    if (m_vyrAWB.i4ForceAwb != 0) {
        gAWBSyncMethod = static_cast<u32>(m_vyrAWB.i4AwbMode);
        return;
    }
    const u32 mode = gSyncAwbInitInfo.SyncMode;
    // Modes 0 to 3 pass unchanged and a larger one falls back to 3, so 7 gives method 3. The
    // message appears only with the debug switch on, which is why that switch is read first.
    if (mode > 3) {
        gAWBSyncMethod = 3;
        if (bDbgSyncAwb != 0)
            VYR_LOG(kAwbCoreTag, "[%s]Error init tuning parameters : isMasterSlaveMode = %d\n", "GetAwbSyncDebugConfig",
                    mode);
    } else {
        gAWBSyncMethod = mode;
    }
}

// pInit must be non-null and readable for the whole call, since the debug dump at the end reads it
// again.
void VyrAwbCoreInit(const SYNC_AWB_INIT_INFO_STRUCT* pInit) {
    VYR_LOG(kAwbCoreTag, "[VyrAwbCoreInit] Enter VyrAwbCoreInit\n");
    // Drops the gains of earlier frames, so smoothing after a new initialisation does not mix in
    // the previous run.
    std::memset(g_rSyncWBSmoothBuf, 0, sizeof(g_rSyncWBSmoothBuf));
    m_vyrAWB.i4ForceAwb = 0;
    m_vyrAWB.i4AwbMode = 0;
    // Must come before GetAwbSyncDebugConfig, which reads SyncMode from this copy; the other way
    // round it would choose by the previous record.
    std::memcpy(&gSyncAwbInitInfo, pInit, sizeof(gSyncAwbInitInfo));

    GetAwbSyncDebugConfig();

    gPPTuningParam = gSyncAwbInitInfo.rPPTuning;
    // The size is that of the destination, so BlendTh must supply at least four 32-bit values.
    std::memcpy(BlendingTh, gSyncAwbInitInfo.BlendTh, sizeof(BlendingTh));
    gWPTuningParam = gSyncAwbInitInfo.rWPTuning;
    gSyncWBSmoothParam = gSyncAwbInitInfo.rSmoothTuning;
    gSyncWBPreferParam = gSyncAwbInitInfo.rPreferTuning;
    gSyncWBPreferParam_lv = gSyncAwbInitInfo.rPreferLvTuning;

    VYR_LOG(kAwbCoreTag,
            "[%s] Init SyncWBsmoothParam: bEnSyncWBSmooth %d u4SyncAWBSmoothParam[0] %4d "
            "u4SyncAWBSmoothParam[1] %4d  u4SyncAWBSmoothParam[2] %4d",
            "VyrAwbCoreInit", gSyncWBSmoothParam.bEnSyncWBSmooth, gSyncWBSmoothParam.u4SyncAWBSmoothParam[0],
            gSyncWBSmoothParam.u4SyncAWBSmoothParam[1], gSyncWBSmoothParam.u4SyncAWBSmoothParam[2]);

    // Equal channels make a neutral gain; 512 is also the level to which the white-point method
    // scales its smallest channel.
    rMain_preGain = AWB_GAIN_T{512, 512, 512};
    rSub_preGain = AWB_GAIN_T{512, 512, 512};
    gAWB_init_flag = 0;

    if (bDbgSyncAwb != 0) VYR_LOG(kAwbCoreTag, "=====Sync AWB Tuning Parameters =====");
    VYR_LOG(kAwbCoreTag, "AWB Sync Debug %d  Mode %d", m_vyrAWB.i4ForceAwb, gAWBSyncMethod);
    if (bDbgSyncAwb == 0) return;

    // The dump shows the caller's record as it was handed in.
    const SYNC_AWB_INIT_INFO_STRUCT& r = *pInit;
    const SYNC_AWB_WP_TUNING_STRUCT& wp = r.rWPTuning;
    VYR_LOG(kAwbCoreTag, "FixMapLocation = %d", r.isFixMapRatio);
    VYR_LOG(kAwbCoreTag, "FixMapLocation = %d", r.CamFovRatio);
    VYR_LOG(kAwbCoreTag, "PP tuning param : consider ccm = %d", r.rPPTuning.u4ConsiderCCM);
    VYR_LOG(kAwbCoreTag, "PP tuning param : Y low threshold = %d", r.rPPTuning.u4YLowTh);
    VYR_LOG(kAwbCoreTag, "PP tuning param : Y high threshold = %d", r.rPPTuning.u4YHighTh);
    VYR_LOG(kAwbCoreTag, "PP tuning param : valid block num ratio = %d", r.rPPTuning.u4ValidBlkNumRatio);
    VYR_LOG(kAwbCoreTag, "Blend tuning param : BlendTh[0] = %d", r.BlendTh[0]);
    VYR_LOG(kAwbCoreTag, "Blend tuning param : BlendTh[1] = %d", r.BlendTh[1]);
    VYR_LOG(kAwbCoreTag, "Blend tuning param : BlendTh[2] = %d", r.BlendTh[2]);
    VYR_LOG(kAwbCoreTag, "Blend tuning param : BlendTh[3] = %d", r.BlendTh[3]);
    // Main camera bands are in hundredths and both edges are exclusive: G 105 over R 100 gives
    // 105, which lies inside 90 to 110.
    VYR_LOG(kAwbCoreTag, "WP tuning param : GR_ratio_main[0] = %d", wp.GR_ratio_main[0]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GR_ratio_main[1] = %d", wp.GR_ratio_main[1]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GB_ratio_main[0] = %d", wp.GB_ratio_main[0]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GB_ratio_main[1] = %d", wp.GB_ratio_main[1]);
    // The main2 bands use a scale of 512 instead, so the same blocks give 105 * 512 / 100 = 537.
    VYR_LOG(kAwbCoreTag, "WP tuning param : GR_ratio_th_sub[0] = %d", wp.GR_ratio_th_sub[0]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GR_ratio_th_sub[1] = %d", wp.GR_ratio_th_sub[1]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GB_ratio_th_sub[0] = %d", wp.GB_ratio_th_sub[0]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : GB_ratio_th_sub[1] = %d", wp.GB_ratio_th_sub[1]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : WP_area_hit_ratio = %d", static_cast<unsigned>(wp.WP_area_hit_ratio));
    // The two entries are counts of agreeing areas between which the white-point weight rises from
    // 0 to 100. With 2 and 6, four areas give (4 - 2) * 100 / 4 = 50; equal entries give 0.
    VYR_LOG(kAwbCoreTag, "WP tuning param : PP_ratio_table[0] = %d", static_cast<unsigned>(wp.PP_ratio_table[0]));
    VYR_LOG(kAwbCoreTag, "WP tuning param : PP_ratio_table[1] = %d", static_cast<unsigned>(wp.PP_ratio_table[1]));
    VYR_LOG(kAwbCoreTag, "WP tuning param : WP_PP_gain_ratio_tbl[0] = %d", static_cast<unsigned>(wp.PP_ratio_table[0]));
    VYR_LOG(kAwbCoreTag, "WP tuning param : WP_PP_gain_ratio_tbl[1] = %d", static_cast<unsigned>(wp.PP_ratio_table[1]));
    // Exclusive limits on the pre-gained green value, so a block with zero green is never counted
    // as white.
    VYR_LOG(kAwbCoreTag, "WP tuning param : WP_Y_th[0] = %d", wp.WP_Y_th[0]);
    VYR_LOG(kAwbCoreTag, "WP tuning param : WP_Y_th[1] = %d", wp.WP_Y_th[1]);
}
