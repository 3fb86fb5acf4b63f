// Gain-ratio form of the advanced AWB method: main2's gain is the master's gain times the
// per-channel ratio of the cameras' average colours over the ratio of their greens. Also the
// normalisation to a smallest channel of 1.0 and the frame-to-frame gain-change limiter.
#include "awb_core/gain_ratio.h"

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

namespace {

// Works in integers where 512 stands for 1.0, for gains, ratios and relative changes alike.
// AAOAdvPPSync reads the averages and block counts in gAdvPPInfo, which must be filled before the
// call, builds a gain in g_rSlave and normalises it into g_rResultGain. The first such gain is
// delivered as it is; later ones go through SyncAwbGainChangeLimit, which compares them with
// rMain_preGain and rSub_preGain. Those two are only read here, so they must already hold the
// previous gains. The intermediate values stay in globals after the call.
constexpr const char kFn[] = "AAOAdvPPSync";

i32 iabs(i32 v) { return v < 0 ? ex::neg(v) : v; }

// Relative change from `pre` to `now`, 512 = 100 %; a previous gain of 0 gives 0.
i32 rel_change(i32 pre, i32 now) { return ex::div(ex::mul(iabs(ex::sub(pre, now)), 512), pre); }

// Parent blocks times the tuned percentage; compared with a count of child blocks.
u32 valid_threshold(const SYNC_AWB_CAM_INFO_STRUCT& cam) {
    // Multiplying before dividing keeps the percentage from truncating to 0. A grid of 12 by 10
    // blocks with a ratio of 50 gives 6000 / 100 = 60.
    return ex::udiv(ex::umul(ex::umul(cam.u4ParentBlkNumX, cam.u4ParentBlkNumY), gPPTuningParam.u4ValidBlkNumRatio),
                    100);
}

}  // namespace

// Scales all three channels by 512 / smallest, truncating: (1280, 512, 384) becomes (1706, 682,
// 512).
void reformatAWBGain(AWB_GAIN_T& in, AWB_GAIN_T& out) {
    i32 m = in.i4R;
    if (in.i4G < m) m = in.i4G;
    if (in.i4B < m) m = in.i4B;
    // A zero minimum cannot be a divisor, so the gain passes through unscaled.
    if (m == 0) {
        out = in;
        if (bDbgSyncAwb != 0) VYR_LOG(kAwbCoreTag, "[%s] min gain is zero", "reformatAWBGain");
        return;
    }
    const u32 d = ex::u32(m);
    // The result is complete before out is written, so in and out may be the same object.
    const AWB_GAIN_T r{ex::s32(ex::udiv(ex::umul(ex::u32(in.i4R), 512), d)),
                       ex::s32(ex::udiv(ex::umul(ex::u32(in.i4G), 512), d)),
                       ex::s32(ex::udiv(ex::umul(ex::u32(in.i4B), 512), d))};
    out = r;
}

void SyncAwbGainChangeLimit(const AWB_GAIN_T& n, const SYNC_AWB_INPUT_INFO_STRUCT* in, AWB_SYNC_RESULT& result,
                            const char* caller, bool fromGainRatio) {
    const AWB_GAIN_T& cur = in->rMainCam.rAwbGain;
    const AWB_GAIN_T preM = rMain_preGain;
    const AWB_GAIN_T preS = rSub_preGain;
    // This copy keeps the target intact while result is written, even if n refers to
    // result.rAwbGain.
    const AWB_GAIN_T nn = n;

    Rgaindiff_main = rel_change(preM.i4R, cur.i4R);
    Ggaindiff_main = rel_change(preM.i4G, cur.i4G);
    Bgaindiff_main = rel_change(preM.i4B, cur.i4B);
    Rgaindiff_sub = rel_change(preS.i4R, nn.i4R);
    Ggaindiff_sub = rel_change(preS.i4G, nn.i4G);
    Bgaindiff_sub = rel_change(preS.i4B, nn.i4B);
    const bool dbg = bDbgSyncAwb != 0;
    if (fromGainRatio && dbg)
        VYR_LOG(kAwbCoreTag, "[%s] Gain change diff main(R,G,B) = (%d,%d,%d), sub(R,G,B) = (%d,%d,%d)", caller,
                Rgaindiff_main, Ggaindiff_main, Bgaindiff_main, Rgaindiff_sub, Ggaindiff_sub, Bgaindiff_sub);

    // The changes carry no sign, so main rising by 51 and main2 falling by 51 give a delta of 0.
    gGainDiff_delta_r = iabs(ex::sub(Rgaindiff_main, Rgaindiff_sub));
    gGainDiff_delta_g = iabs(ex::sub(Ggaindiff_main, Ggaindiff_sub));
    gGainDiff_delta_b = iabs(ex::sub(Bgaindiff_main, Bgaindiff_sub));
    if (dbg)
        VYR_LOG(kAwbCoreTag, "[%s] Gain change diff delta (R,G,B) = (%d,%d,%d)", caller, gGainDiff_delta_r,
                gGainDiff_delta_g, gGainDiff_delta_b);

    const u32 enh = gPPTuningParam.u4EnhanceChangeGain;
    // The enhancement is a share of the delta, with 512 meaning all of it: a delta of 153 at 256
    // gives 76.
    gEnhance_gainchange_r = ex::s32(ex::shr(ex::umul(ex::u32(gGainDiff_delta_r), enh), 9));
    gEnhance_gainchange_g = ex::s32(ex::shr(ex::umul(ex::u32(gGainDiff_delta_g), enh), 9));
    gEnhance_gainchange_b = ex::s32(ex::shr(ex::umul(ex::u32(gGainDiff_delta_b), enh), 9));
    if (dbg)
        VYR_LOG(kAwbCoreTag, "[%s] Enhance change gain %d Apply enhance gain(R,G,B) = (%d,%d,%d)", caller, enh,
                gEnhance_gainchange_r, gEnhance_gainchange_g, gEnhance_gainchange_b);

    // Main2 may move by the master's own change plus the enhancement; the step is not clipped at N.
    auto limit = [](i32 dM, i32 dS, i32 e, i32 pre, i32 target) -> i32 {
        // Main2 takes its target directly when it changes no more than main. This also covers a
        // previous main2 gain of 0, whose change counts as 0.
        if (!(dM < dS)) return target;
        // With pre 1000, target 1400, dM 51 and e 76, the step is 127 * 1000 >> 9 = 248, so main2
        // gets 1248. An enhancement of 512 makes e + dM equal dS, which brings main2 to its target
        // apart from truncation.
        const u32 step = ex::shr(ex::umul(ex::uadd(ex::u32(e), ex::u32(dM)), ex::u32(pre)), 9);
        return pre < target ? ex::s32(ex::uadd(ex::u32(pre), step)) : ex::s32(ex::usub(ex::u32(pre), step));
    };
    // Each channel is limited on its own, and the limited gain is not normalised again.
    result.rAwbGain.i4R = limit(Rgaindiff_main, Rgaindiff_sub, gEnhance_gainchange_r, preS.i4R, nn.i4R);
    result.rAwbGain.i4G = limit(Ggaindiff_main, Ggaindiff_sub, gEnhance_gainchange_g, preS.i4G, nn.i4G);
    result.rAwbGain.i4B = limit(Bgaindiff_main, Bgaindiff_sub, gEnhance_gainchange_b, preS.i4B, nn.i4B);

    if (dbg) {
        VYR_LOG(kAwbCoreTag, "[%s] Pre Final result gain (R,G,B) = (%d,%d,%d)", caller, preS.i4R, preS.i4G, preS.i4B);
        VYR_LOG(kAwbCoreTag, "[%s] Ori result gain (R,G,B) = (%d,%d,%d)", caller, nn.i4R, nn.i4G, nn.i4B);
        VYR_LOG(kAwbCoreTag, "[%s] Pre WB gain diff main (R,G,B) = (%d,%d,%d)", caller, Rgaindiff_main, Ggaindiff_main,
                Bgaindiff_main);
        VYR_LOG(kAwbCoreTag, "[%s] Pre WB gain diff sub (R,G,B) = (%d,%d,%d)", caller, Rgaindiff_sub, Ggaindiff_sub,
                Bgaindiff_sub);
    }
}

void AAOAdvPPSync(SYNC_AWB_INPUT_INFO_STRUCT* in, AWB_SYNC_RESULT& result) {
    const bool dbg = bDbgSyncAwb != 0;
    const SYNC_AWB_CAM_INFO_STRUCT& mainCam = in->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& subCam = in->rMain2Cam;
    const SYNC_AWB_ADVPP_INFO_STRUCT& s = gAdvPPInfo;

    // Too few valid blocks only marks the result; a synchronised gain is still delivered.
    const bool enough = s.u4Count[0] > valid_threshold(mainCam) && s.u4Count[1] > valid_threshold(subCam);
    // Each camera must exceed its own threshold; an equal count is not enough. The flag cleared
    // here is set again below if a divisor is 0.
    if (enough) {
        result.IsFreeRun = 0;
    } else {
        result.IsFreeRun = 1;
        if (dbg) VYR_LOG(kAwbCoreTag, "Valid Block Count is not enough");
    }

    // Main's green over main2's: 120 against 100 gives 614. It is 0 when main2's green is 0 or
    // more than 512 times main's.
    const u32 gainBase = s.u4G[1] != 0 ? ex::udiv(ex::umul(s.u4G[0], 512), s.u4G[1]) : 0u;
    if (dbg)
        VYR_LOG(kAwbCoreTag,
                "Gainbase %d Main cam Pregain1 R:%d G:%d B:%d AvgG: %d ;Sub cam Pregain1 R:%d G:%d B:%d AvgG: %d ",
                gainBase, mainCam.rPregain1.i4R, mainCam.rPregain1.i4G, mainCam.rPregain1.i4B, s.u4G[0],
                subCam.rPregain1.i4R, subCam.rPregain1.i4G, subCam.rPregain1.i4B, s.u4G[1]);

    // These tests cover each divisor used in the other branch. Main2 keeps its own gain, and the
    // init flag and limiter globals stay as they were.
    if (gainBase == 0 || s.u4R[1] == 0 || s.u4B[1] == 0) {
        result.IsFreeRun = 1;
        result.rAwbGain = subCam.rAwbGain;
        if (dbg) VYR_LOG(kAwbCoreTag, "[%s] SyncAWB 2 eyes free run", kFn);
    } else {
        const AWB_GAIN_T& g = mainCam.rAwbGain;
        const u32 pR = ex::umul(ex::u32(g.i4R), s.u4R[0]);
        const u32 pG = ex::umul(ex::u32(g.i4G), s.u4G[0]);
        const u32 pB = ex::umul(ex::u32(g.i4B), s.u4B[0]);
        if (dbg) {
            VYR_LOG(kAwbCoreTag, "Do original AdvPP method ");
            VYR_LOG(kAwbCoreTag, "Main cam : Gainbase %d   Apply AWB current Gain %3d %3d %3d  result RGB %3d %3d %3d",
                    gainBase, g.i4R, g.i4G, g.i4B, ex::shr(pR, 9), ex::shr(pG, 9), ex::shr(pB, 9));
        }
        // With a main gain of 1024, reds of 120 and 100 and gainBase 614, this gives 122880 * 512
        // / 100 = 629145, then / 614 = 1024. Equal red and green ratios thus leave main's gain
        // unchanged.
        g_rSlave.i4R = ex::s32(ex::udiv(ex::udiv(ex::umul(pR, 512), s.u4R[1]), gainBase));
        // Red and blue are already relative to green through gainBase, so green is 1.0. Main's own
        // green gain enters only the debug log, through pG.
        g_rSlave.i4G = 512;
        g_rSlave.i4B = ex::s32(ex::udiv(ex::udiv(ex::umul(pB, 512), s.u4B[1]), gainBase));
        reformatAWBGain(g_rSlave, g_rResultGain);
        if (dbg)
            VYR_LOG(kAwbCoreTag, "[%s] Old AdvPP temp Gain (R,G,B) = (%d,%d,%d)", kFn, g_rResultGain.i4R,
                    g_rResultGain.i4G, g_rResultGain.i4B);
        // The first computed gain skips the limiter and sets the flag; any flag value other than 1
        // counts as not yet initialised.
        if (gAWB_init_flag != 1) {
            gAWB_init_flag = 1;
            result.rAwbGain = g_rResultGain;
        } else {
            SyncAwbGainChangeLimit(g_rResultGain, in, result, kFn, true);
        }
    }
    if (dbg)
        VYR_LOG(kAwbCoreTag, "[%s] Ori AdvPP Final result gain (R,G,B) = (%d,%d,%d)", kFn, result.rAwbGain.i4R,
                result.rAwbGain.i4G, result.rAwbGain.i4B);
}
