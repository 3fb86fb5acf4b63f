// Fills the AWB debug record from the state the last pass left and the current tuning. It only
// converts units (floats to integers, matrix elements scaled by 10000) and changes no state.
#include "awb_core/debug_info.h"

#include <cstring>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "vyr3a/awb_records.h"

namespace {

using dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T;

// Writes consecutive entries starting at a given index.
class Writer {
public:
    // Keeps only a pointer, so the record must outlive the writer.
    Writer(VYR_AWB_DEBUG_INFO_T* dbg, int index) : dbg_(dbg), index_(index) {}
    // The index advances even when setDebugTag drops the entry, so later entries keep their
    // positions.
    Writer& put(i32 v) {
        setDebugTag(dbg_, index_++, v);
        return *this;
    }
    // The value goes through a signed integer and setDebugTag turns it back to unsigned, so large
    // masks and counts keep their bits.
    Writer& put_u(u32 v) { return put(ex::s32(v)); }
    Writer& gain(const AWB_GAIN_T& g) { return put(g.i4R).put(g.i4G).put(g.i4B); }
    // Nine entries, row by row; an element of 1.5 is stored as 15000 and -0.25 as -2500.
    Writer& ccm(const CC_MATRIX_STRUCT& m) {
        const float e[9] = {m.M11, m.M12, m.M13, m.M21, m.M22, m.M23, m.M31, m.M32, m.M33};
        for (float v : e) put(ex::f2i(ex::fmul(v, 10000.0f)));
        return *this;
    }
    // Takes 21 entries, in the order SyncAwbPreferFlat numbers them.
    Writer& prefer(const SYNC_AWB_PREFER_TUNING_STRUCT& t) {
        for (u32 k = 0; k < 21; ++k) put_u(SyncAwbPreferFlat(t, k));
        return *this;
    }
    // Six entries plus one per light-source probability, so resizing that array moves everything
    // written after it.
    Writer& cam(const SYNC_AWB_CAM_INFO_STRUCT& c) {
        gain(c.rAwbGain).put(c.i4CCT).put(c.i4AuxInfo).put(c.i4LV);
        for (u32 p : c.u4LightSourceProb) put_u(p);
        return *this;
    }

private:
    VYR_AWB_DEBUG_INFO_T* dbg_;
    int index_;
};

}  // namespace

void setDebugTag(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg, int index, int value) {
    // Entries outside the record's 342 are not written.
    if (index < 0 || index >= dbg_cam_vyr_param_3::VYR_AWB_DEBUG_TAG_NUM) return;
    // The field ID joins the fixed base with the index in its low 16 bits, so each written entry
    // names its own position.
    pDbg->Tag[index].u4FieldID = dbg_cam_vyr_param_3::VYR_AWB_DEBUG_TAG_BASE | (ex::u32(index) & 0xFFFFu);
    pDbg->Tag[index].u4FieldValue = ex::u32(value);
}

// The record pointer must be valid, as it is cleared at once. Entries the writer does not reach
// stay zero, field ID included.
i32 VyrAwbCoreGetDebugInfo(dbg_cam_vyr_param_3::VYR_AWB_DEBUG_INFO_T* pDbg) {
    std::memset(pDbg, 0, sizeof(*pDbg));
    const SYNC_AWB_INPUT_INFO_STRUCT& in = gSyncAwbInputInfo;
    const SYNC_AWB_OUTPUT_INFO_STRUCT& out = gSyncAwbOutputInfo;

    // Writing starts at entry 25, and the sequence of puts below is the layout: adding, removing
    // or moving one shifts every later entry. Counting on from here, the window edges take 26 to
    // 29 and main's matrix starts at 34.
    Writer w(pDbg, 25);
    w.put(2);
    w.put_u(g_u4LU_x).put_u(g_u4LU_y).put_u(g_u4RD_x).put_u(g_u4RD_y);
    w.put(ex::f2i(g_aao_apply_awb_r)).put(ex::f2i(g_aao_apply_awb_g)).put(ex::f2i(g_aao_apply_awb_b));
    w.put_u(gbInvCCMok);
    w.ccm(g_main_ccm).ccm(g_sub_ccm).ccm(g_sub_inv_ccm);
    w.gain(g_rMain_CCM_Result).gain(g_rSub_CCM_Target).gain(g_rSub_AAO_Target).gain(g_rSlave).gain(g_rResultGain);
    // Index 0 is the main camera and 1 is main2. The count comes before the colour here, while the
    // blending loop below puts it after.
    for (int c = 0; c < 2; ++c) {
        w.put_u(gAdvPPInfo.u4Count[c]).put_u(gAdvPPInfo.u4R[c]).put_u(gAdvPPInfo.u4G[c]).put_u(gAdvPPInfo.u4B[c]);
    }
    w.put(Rgaindiff_main).put(Ggaindiff_main).put(Bgaindiff_main);
    w.put(Rgaindiff_sub).put(Ggaindiff_sub).put(Bgaindiff_sub);
    w.put_u(gOriAdvpp);
    for (int c = 0; c < 2; ++c) {
        w.put_u(gBlendInfo.u4R[c]).put_u(gBlendInfo.u4G[c]).put_u(gBlendInfo.u4B[c]);
        w.put_u(gBlendInfo.u4Count[c]).put_u(gBlendInfo.u4LightModeMask[c]);
    }
    // Main and sub rows alternate area by area instead of forming two separate blocks.
    for (int a = 0; a < 9; ++a) {
        for (u32 v : g_rAreaWP_ApplyWBGain_info_main[a]) w.put_u(v);
        for (u32 v : g_rAreaWP_info_sub[a]) w.put_u(v);
    }
    w.put(gDisplay_cam);
    w.cam(in.rMainCam).cam(in.rMain2Cam);
    w.put(gSyncResult[0].IsFreeRun).gain(gSyncResult[0].rAwbGain);
    w.put(gSyncResult[1].IsFreeRun).gain(gSyncResult[1].rAwbGain);
    // Unlike its neighbours, this result is written without its IsFreeRun value, so it takes three
    // entries, not four.
    w.gain(gSyncResult[2].rAwbGain);
    w.put(gSyncResult[3].IsFreeRun).gain(gSyncResult[3].rAwbGain);
    w.gain(g_rApplyPreferGain);
    w.gain(out.rMainAwbGain).put(out.i4MainCCT).gain(out.rSubAwbGain).put(out.i4SubCCT);
    w.gain(g_rSyncWBSmoothBuf[0]).gain(g_rSyncWBSmoothBuf[1]);
    w.prefer(gSyncWB_prefer_baseLV);
    w.gain(g_rAWB_sync_prefer_bias);
    w.put_u(gAWBSyncMethod);
    const SYNC_AWB_PP_TUNING_STRUCT& pp = gPPTuningParam;
    w.put_u(pp.u4ConsiderCCM).put_u(pp.u4ValidBlkNumRatio).put_u(pp.u4YLowTh).put_u(pp.u4YHighTh);
    w.put_u(pp.u4PPExtra[0]).put_u(pp.u4PPExtra[1]).put_u(pp.u4EnhanceChangeGain);
    w.put(BlendingTh[0]).put(BlendingTh[1]).put(BlendingTh[2]).put(BlendingTh[3]);
    const SYNC_AWB_WP_TUNING_STRUCT& wp = gWPTuningParam;
    w.put_u(wp.WP_area_hit_ratio);
    w.put_u(wp.GB_ratio_main[0]).put_u(wp.GB_ratio_main[1]);
    w.put_u(wp.GB_ratio_th_sub[0]).put_u(wp.GB_ratio_th_sub[1]);
    w.put_u(wp.GR_ratio_main[0]).put_u(wp.GR_ratio_main[1]);
    w.put_u(wp.GR_ratio_th_sub[0]).put_u(wp.GR_ratio_th_sub[1]);
    w.put_u(wp.PP_ratio_table[0]).put_u(wp.PP_ratio_table[1]);
    w.put_u(wp.WP_Y_th[0]).put_u(wp.WP_Y_th[1]);
    w.put_u(gSyncWBSmoothParam.bEnSyncWBSmooth);
    w.put_u(gSyncWBSmoothParam.u4SyncAWBSmoothParam[0])
        .put_u(gSyncWBSmoothParam.u4SyncAWBSmoothParam[1])
        .put_u(gSyncWBSmoothParam.u4SyncAWBSmoothParam[2]);
    // Same 21-entry layout as gSyncWB_prefer_baseLV above, so the two sets can be compared entry
    // by entry.
    w.prefer(gSyncWBPreferParam);
    w.put(gSyncWBPreferParam_lv.LV_TH_LOW).put(gSyncWBPreferParam_lv.LV_TH_HIGH);
    // Low and high values are interleaved pair by pair.
    for (const SYNC_AWB_LV_PREFER_PAIR_T& p : gSyncWBPreferParam_lv.rLvPrefer) w.put_u(p.u4LowLV).put_u(p.u4HighLV);
    return 0;
}
