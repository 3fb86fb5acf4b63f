// The per-frame AWB pass. Main is always the master and passes through unchanged; main2's gain
// comes from the method chain of gAWBSyncMethod (or its own gain when no method runs), is tinted
// by the probability-weighted preference bias, normalised to a smallest channel of 512 and
// optionally smoothed over the last three frames.
#include "awb_core/pass.h"

#include <cstddef>
#include <cstring>

#include "awb_core/advanced.h"
#include "awb_core/blending.h"
#include "awb_core/gain_ratio.h"
#include "awb_core/preference.h"
#include "awb_core/state.h"
#include "awb_core/white_point.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace {

// Turns one frame's two-camera input into an output record by passing it through stages that
// communicate through globals. The input is copied into gSyncAwbInputInfo, the chosen method
// leaves its gain in gSyncResult[3], and the preference bias is multiplied in before normalising
// and smoothing. The order matters, because each stage reads what earlier ones stored. The
// smoothing buffer also carries gains from one pass to the next, so a result can depend on
// previous frames.
const char* const kTag = kAwbCoreTag;

// Returns a reference so the per-channel loops can write as well as read. Any c other than 0 or 1
// selects blue; the callers here pass 0 to 2.
i32& gain_channel(AWB_GAIN_T& g, int c) { return c == 0 ? g.i4R : (c == 1 ? g.i4G : g.i4B); }

// Each case must leave its answer in gSyncResult[3], the slot the rest of the pass reads. Methods
// 1 and 2 run the stages of the lower methods first, and the intermediate results stay in their
// own slots.
void run_method(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AWB_INPUT_INFO_STRUCT* pInput) {
    switch (gAWBSyncMethod) {
        case 0:
            SyncAwbAdvancePP(pMapping, pInput, gSyncResult[0]);
            gSyncResult[3] = gSyncResult[0];
            break;
        case 1:
            SyncAwbAdvancePP(pMapping, pInput, gSyncResult[0]);
            SyncAwbBlending(pInput, gSyncResult[1]);
            gSyncResult[3] = gSyncResult[1];
            break;
        case 2:
            SyncAwbAdvancePP(pMapping, pInput, gSyncResult[0]);
            SyncAwbBlending(pInput, gSyncResult[1]);
            SyncAwbWhitePoint(pMapping, pInput, gSyncResult[2]);
            gSyncResult[3] = gSyncResult[2];
            break;
        default:
            VYR_LOG(kTag, "[%s] Unknown Sync Method %d", "VyrAwbCoreMain", gAWBSyncMethod);
            // An unknown method falls back to main2's own gain from the held input. Only the gain
            // and the free-run mark of slot 3 are written here.
            gSyncResult[3].rAwbGain = gSyncAwbInputInfo.rMain2Cam.rAwbGain;
            gSyncResult[3].IsFreeRun = 1;
            break;
    }
}

// Preference bias: each channel's factors of the LV-weighted table, weighted by main's
// light-source probabilities.
void prefer_bias() {
    const u32* p = gSyncAwbInputInfo.rMainCam.u4LightSourceProb;
    const u32 sum = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6];
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Prob of each light source %d %d %d %d %d %d %d sum: %d", p[0], p[1], p[2], p[3], p[4], p[5],
                p[6], sum);
    }
    // A range of 0 means the high threshold is not above the low one, so the table is used without
    // LV weighting.
    if (gprefer_lv_range < 1) {
        gSyncWB_prefer_baseLV = gSyncWBPreferParam;
    } else {
        Calculate_SyncWB_weight_baseLV(gSyncWBPreferParam, gSyncWB_prefer_baseLV);
    }
    // The table is flat, three channels for each of seven light sources, hence 3 * i + c. With
    // probabilities 30 and 70 and factors 512 and 600, acc is 57360 and the bias 57360 / 100 =
    // 573. Equal factors of 512 give 512, which leaves the gain unchanged when it is applied.
    for (int c = 0; c < 3; ++c) {
        u32 acc = 0;
        for (int i = 0; i < 7; ++i) acc += ex::umul(SyncAwbPreferFlat(gSyncWB_prefer_baseLV, ex::u32(3 * i + c)), p[i]);
        gain_channel(g_rAWB_sync_prefer_bias, c) = ex::s32(ex::udiv(acc, sum));
    }
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Prefer bias Gain %4d %4d %4d", g_rAWB_sync_prefer_bias.i4R, g_rAWB_sync_prefer_bias.i4G,
                g_rAWB_sync_prefer_bias.i4B);
    }
}

// Three-frame smoothing of the normalised preference gain; returns the pass result.
AWB_GAIN_T smooth() {
    const SYNC_AWB_SMOOTH_TUNING_STRUCT& s = gSyncWBSmoothParam;
    const u32 w0 = s.u4SyncAWBSmoothParam[0], w1 = s.u4SyncAWBSmoothParam[1], w2 = s.u4SyncAWBSmoothParam[2];
    const u32 w = w0 + w1 + w2;
    // This return comes before the shift, so the history does not advance while smoothing is off.
    // Testing w also keeps the division below from having a zero divisor.
    if (s.bEnSyncWBSmooth == 0 || w == 0) return g_rApplyPreferGain_norm;

    AWB_GAIN_T* buf = g_rSyncWBSmoothBuf;
    // The oldest gain is in buf[0] and the newest in buf[2], so w0 weights the oldest. The shift
    // must go in this order, or a gain would be overwritten before it is moved down.
    buf[0] = buf[1];
    buf[1] = buf[2];
    buf[2] = g_rApplyPreferGain_norm;
    if (bDbgSyncAwb) {
        VYR_LOG(kTag,
                "[%s] Pre two g_rSyncWBSmoothBuf[0].R %4d g_rSyncWBSmoothBuf[0].G %4d g_rSyncWBSmoothBuf[0].B %4d",
                "VyrAwbCoreMain", buf[0].i4R, buf[0].i4G, buf[0].i4B);
        VYR_LOG(kTag,
                "[%s] Previous g_rSyncWBSmoothBuf[1].R %4d g_rSyncWBSmoothBuf[1].G %4d g_rSyncWBSmoothBuf[1].B %4d",
                "VyrAwbCoreMain", buf[1].i4R, buf[1].i4G, buf[1].i4B);
        VYR_LOG(kTag, "[%s] Curr g_rSyncWBSmoothBuf[2].R %4d g_rSyncWBSmoothBuf[2].G %4d g_rSyncWBSmoothBuf[2].B %4d",
                "VyrAwbCoreMain", buf[2].i4R, buf[2].i4G, buf[2].i4B);
    }
    // Until the history holds three gains (after an initialisation, or after a zero gain), the
    // method's own gain goes out.
    if (buf[0].i4R == 0 || buf[1].i4R == 0 || buf[2].i4R == 0) return gSyncResult[3].rAwbGain;
    AWB_GAIN_T out;
    for (int c = 0; c < 3; ++c) {
        // Weights 1, 2, 5 with gains 512, 520, 560 give (512 + 1040 + 2800) / 8 = 544.
        const u32 acc = ex::umul(w0, ex::u32(gain_channel(buf[0], c))) +
                        ex::umul(w1, ex::u32(gain_channel(buf[1], c))) + ex::umul(w2, ex::u32(gain_channel(buf[2], c)));
        gain_channel(out, c) = ex::s32(ex::udiv(acc, w));
    }
    return out;
}

// One camera's fields but the unheld ones.
void copy_camera(SYNC_AWB_CAM_INFO_STRUCT& dst, const SYNC_AWB_CAM_INFO_STRUCT& src) {
    // The offsets count bytes, hence the byte pointers. The bytes from kAwbCamUnheldFrom up to
    // kAwbCamUnheldTo are skipped, so dst keeps whatever it held there.
    unsigned char* d = reinterpret_cast<unsigned char*>(&dst);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(&src);
    std::memcpy(d, s, kAwbCamUnheldFrom);
    std::memcpy(d + kAwbCamUnheldTo, s + kAwbCamUnheldTo, sizeof(SYNC_AWB_CAM_INFO_STRUCT) - kAwbCamUnheldTo);
}

}  // namespace

// Copies everything ahead of rMainCam in one block, then each camera without its unheld bytes.
// Those bytes in dst are left as they were, so dst is not a full duplicate of src.
void AwbCopyHeldInput(SYNC_AWB_INPUT_INFO_STRUCT& dst, const SYNC_AWB_INPUT_INFO_STRUCT& src) {
    // A field added after rMain2Cam would be missed by the three copies below, so the build stops
    // instead.
    static_assert(offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMain2Cam) + sizeof(SYNC_AWB_CAM_INFO_STRUCT) ==
                      sizeof(SYNC_AWB_INPUT_INFO_STRUCT),
                  "the two cameras end the record");
    std::memcpy(&dst, &src, offsetof(SYNC_AWB_INPUT_INFO_STRUCT, rMainCam));
    copy_camera(dst.rMainCam, src.rMainCam);
    copy_camera(dst.rMain2Cam, src.rMain2Cam);
}

// Runs the whole pass for one frame and returns 0 on every path, an unknown method included.
// pInput and pOutput must point to valid records, since both are accessed unconditionally.
i32 VyrAwbCoreMain(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AWB_INPUT_INFO_STRUCT* pInput,
                   SYNC_AWB_OUTPUT_INFO_STRUCT* pOutput) {
    GetAwbSyncDebugConfig();
    AwbCopyHeldInput(gSyncAwbInputInfo, *pInput);
    const SYNC_AWB_CAM_INFO_STRUCT& main = gSyncAwbInputInfo.rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& main2 = gSyncAwbInputInfo.rMain2Cam;
    // main and main2 refer to the global record, whereas these are copies, so the gains logged and
    // output later are the ones that came in.
    const AWB_GAIN_T main_gain = main.rAwbGain;
    const AWB_GAIN_T main2_gain = main2.rAwbGain;

    glv_th_low = gSyncWBPreferParam_lv.LV_TH_LOW;
    glv_th_high = gSyncWBPreferParam_lv.LV_TH_HIGH;
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Now display cam: %d ,LV prefer threshold high: %d threshold low: %d ",
                gSyncAwbInputInfo.i4DisplayCam, glv_th_high, glv_th_low);
    }
    // Thresholds 120 and 80 give a range of 40; equal or reversed ones give 0 rather than a
    // negative difference, and prefer_bias() tests for that.
    gprefer_lv_range = glv_th_high > glv_th_low ? ex::sub(glv_th_high, glv_th_low) : 0;
    gmain_curr_lv = main2.i4LV;
    gDisplay_cam = 0;

    run_method(pMapping, pInput);

    prefer_bias();
    for (int c = 0; c < 3; ++c) {
        // A bias of 512 stands for 1.0. Multiplying before dividing keeps the fraction: gain 800
        // with bias 573 gives 458400 / 512 = 895, whereas 573 / 512 taken first would be cut to 1.
        gain_channel(g_rApplyPreferGain, c) =
            ex::div(ex::mul(gain_channel(gSyncResult[3].rAwbGain, c), gain_channel(g_rAWB_sync_prefer_bias, c)), 512);
    }
    // smooth() takes its input from g_rApplyPreferGain_norm, so this has to run before it.
    reformatAWBGain(g_rApplyPreferGain, g_rApplyPreferGain_norm);
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Apply preference Gain %4d %4d %4d", g_rApplyPreferGain_norm.i4R, g_rApplyPreferGain_norm.i4G,
                g_rApplyPreferGain_norm.i4B);
        VYR_LOG(kTag,
                "[%s] SyncWBsmoothParam: bEnSyncWBSmooth %d u4SyncAWBSmoothParam[0] %4d u4SyncAWBSmoothParam[1] %4d  "
                "u4SyncAWBSmoothParam[2] %4d",
                "VyrAwbCoreMain", gSyncWBSmoothParam.bEnSyncWBSmooth, gSyncWBSmoothParam.u4SyncAWBSmoothParam[0],
                gSyncWBSmoothParam.u4SyncAWBSmoothParam[1], gSyncWBSmoothParam.u4SyncAWBSmoothParam[2]);
    }

    // This is the normalised gain when smoothing is off, the method's gain without the preference
    // bias while the history is incomplete, and the weighted average otherwise.
    const AWB_GAIN_T result = smooth();

    VYR_LOG(kTag, "[%s] Master Gain: %4d %4d %4d  CCT %d", "VyrAwbCoreMain", main_gain.i4R, main_gain.i4G,
            main_gain.i4B, main.i4CCT);
    VYR_LOG(kTag, "[%s] Slave  Gain: %4d %4d %4d  CCT %d", "VyrAwbCoreMain", main2_gain.i4R, main2_gain.i4G,
            main2_gain.i4B, main2.i4CCT);
    VYR_LOG(kTag, "[Method %d]: IsFreeRun %d  without smooth Result Gain %4d %4d %4d", gAWBSyncMethod,
            gSyncResult[3].IsFreeRun, g_rApplyPreferGain_norm.i4R, g_rApplyPreferGain_norm.i4G,
            g_rApplyPreferGain_norm.i4B);
    VYR_LOG(kTag, "After smooth Result Gain %4d %4d %4d", result.i4R, result.i4G, result.i4B);

    // The record is built locally and then copied twice, so the caller and gSyncAwbOutputInfo
    // receive the same contents.
    SYNC_AWB_OUTPUT_INFO_STRUCT out;
    out.rMainAwbGain = main_gain;
    out.i4MainCCT = main.i4CCT;
    out.rSubAwbGain = result;
    out.i4SubCCT = main.i4CCT;
    std::memcpy(pOutput, &out, sizeof(out));
    std::memcpy(&gSyncAwbOutputInfo, &out, sizeof(out));
    VYR_LOG(kTag, "[%s] Do Smooth %d result output Gain: %4d %4d %4d ", "VyrAwbCoreMain",
            gSyncWBSmoothParam.bEnSyncWBSmooth, out.rSubAwbGain.i4R, out.rSubAwbGain.i4G, out.rSubAwbGain.i4B);
    return 0;
}
