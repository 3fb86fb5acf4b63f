// Colour-correction-matrix form of the advanced AWB method: the main camera's average colour,
// rendered through its gain and matrix, is passed back through main2's inverse matrix to the
// colour main2 must see; dividing by main2's average gives main2's gain. Falls back to the
// gain-ratio method whenever a matrix, the statistics or the target cannot be used.
#include "awb_core/advanced.h"

#include "awb_core/child_stats.h"
#include "awb_core/gain_ratio.h"
#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

namespace {

// Each call rebuilds the child-block averages in gAdvPPInfo, copies both cameras' matrices into
// globals, and then either takes the matrix route or hands over to AAOAdvPPSync. The handover can
// happen early, when matrix_conditions refuses the inputs, or late, when the colour computed for
// main2 has a channel below 1. The intermediate colours, matrices and gains live in shared globals
// rather than locals, and VyrAwbCoreGetDebugInfo reads many of them afterwards. The steps depend
// on that state, so statistics come first, then the inverses, then the gain, and the final gains
// are recorded last.
constexpr const char kFn[] = "SyncAwbAdvancePP";

// The title must hold exactly one %s, which kFn fills. The function does not test the debug switch
// itself, so callers do.
void log_matrix(const char* title, const CC_MATRIX_STRUCT& m) {
    vyr3a::platform::log(kAwbCoreTag, title, kFn);  // the title is the format
    VYR_LOG(kAwbCoreTag, "[%s] (%f,%f,%f)", kFn, static_cast<double>(m.M11), static_cast<double>(m.M12),
            static_cast<double>(m.M13));
    VYR_LOG(kAwbCoreTag, "[%s] (%f,%f,%f)", kFn, static_cast<double>(m.M21), static_cast<double>(m.M22),
            static_cast<double>(m.M23));
    VYR_LOG(kAwbCoreTag, "[%s] (%f,%f,%f)", kFn, static_cast<double>(m.M31), static_cast<double>(m.M32),
            static_cast<double>(m.M33));
}

// Matrix path; returns false when it has to fall back to the gain-ratio method (step order
// of the conditions matters: the main inverse is not attempted after a failed main2 one).
bool matrix_conditions() {
    // A singular main2 matrix leaves the identity in g_sub_inv_ccm, and g_main_inv_ccm keeps
    // whatever it held before.
    if (CCMinverse(&g_sub_ccm, &g_sub_inv_ccm) != 1) return false;
    // The matrix route multiplies by g_main_ccm itself, so here this call acts as a gate: main's
    // matrix must be invertible too.
    if (CCMinverse(&g_main_ccm, &g_main_inv_ccm) != 1) return false;
    const SYNC_AWB_ADVPP_INFO_STRUCT& s = gAdvPPInfo;
    const u32 lo = gPPTuningParam.u4YLowTh;
    // All six averages must reach the low threshold. With a threshold of 1 or more this also keeps
    // main2's averages, the divisors of the final gain, from being zero.
    if (s.u4R[0] < lo || s.u4G[0] < lo || s.u4B[0] < lo || s.u4R[1] < lo || s.u4G[1] < lo || s.u4B[1] < lo)
        return false;
    // Each camera needs at least 100 valid child blocks; 99 on either one is enough to fall back.
    return s.u4Count[0] >= 100 && s.u4Count[1] >= 100;
}

}  // namespace

// Inverts by cofactors: each output element is a 2x2 minor of the transposed position, with
// alternating sign, divided by the determinant. For a diagonal matrix (2, 1, 0.5) the determinant
// is 1, M11 becomes 1 * 0.5 / 1 = 0.5 and M33 becomes 2 * 1 / 1 = 2. Returns 1 on success and 0
// for a singular matrix.
int CCMinverse(CC_MATRIX_STRUCT* in, CC_MATRIX_STRUCT* out) {
    const float det = ex::fadd(ex::fmul(in->M13, ex::diff2(in->M21, in->M32, in->M22, in->M31)),
                               ex::fsub(ex::fmul(in->M11, ex::diff2(in->M22, in->M33, in->M23, in->M32)),
                                        ex::fmul(in->M12, ex::diff2(in->M21, in->M33, in->M23, in->M31))));
    // The test is for exactly zero, so a tiny determinant is still divided by. On zero the output
    // is the identity, and callers must look at the return value to tell that from a real inverse.
    if (det == 0.0f) {
        *out = CC_MATRIX_STRUCT{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        return 0;
    }
    // Element by element, each read from `in` as it stands (the record may be its own output).
    out->M11 = ex::fdiv(ex::diff2(in->M22, in->M33, in->M23, in->M32), det);
    out->M12 = ex::fdiv(-ex::diff2(in->M12, in->M33, in->M13, in->M32), det);
    out->M13 = ex::fdiv(ex::diff2(in->M12, in->M23, in->M13, in->M22), det);
    out->M21 = ex::fdiv(-ex::diff2(in->M21, in->M33, in->M23, in->M31), det);
    out->M22 = ex::fdiv(ex::diff2(in->M11, in->M33, in->M13, in->M31), det);
    out->M23 = ex::fdiv(-ex::diff2(in->M11, in->M23, in->M13, in->M21), det);
    out->M31 = ex::fdiv(ex::diff2(in->M21, in->M32, in->M22, in->M31), det);
    out->M32 = ex::fdiv(-ex::diff2(in->M11, in->M32, in->M12, in->M31), det);
    out->M33 = ex::fdiv(ex::diff2(in->M11, in->M22, in->M12, in->M21), det);
    return 1;
}

// The input record must exist, as it is read at once. Every route runs on to the end of the
// function, where the gains are recorded.
void SyncAwbAdvancePP(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* map, SYNC_AWB_INPUT_INFO_STRUCT* in, AWB_SYNC_RESULT& result) {
    const bool dbg = bDbgSyncAwb != 0;
    const SYNC_AWB_CAM_INFO_STRUCT& mainCam = in->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& subCam = in->rMain2Cam;

    if (dbg) {
        // A parent block is 5 x 5 child blocks, so a 24 x 18 parent grid is logged as 120 x 90.
        VYR_LOG(kAwbCoreTag, "Main parent block number %d x %d, child block num %d x %d", mainCam.u4ParentBlkNumX,
                mainCam.u4ParentBlkNumY, ex::umul(5, mainCam.u4ParentBlkNumX), ex::umul(5, mainCam.u4ParentBlkNumY));
        VYR_LOG(kAwbCoreTag, "Sub  parent block number %d x %d, child block num %d x %d", subCam.u4ParentBlkNumX,
                subCam.u4ParentBlkNumY, ex::umul(5, subCam.u4ParentBlkNumX), ex::umul(5, subCam.u4ParentBlkNumY));
        VYR_LOG(kAwbCoreTag, "Before Sync: Main awb gain  %4d %4d %4d", mainCam.rAwbGain.i4R, mainCam.rAwbGain.i4G,
                mainCam.rAwbGain.i4B);
        VYR_LOG(kAwbCoreTag, "Before Sync: Sub  awb gain  %4d %4d %4d", subCam.rAwbGain.i4R, subCam.rAwbGain.i4G,
                subCam.rAwbGain.i4B);
        VYR_LOG(kAwbCoreTag, "Main cam Pregain1 R:%d G:%d B:%d ;Sub cam Pregain1 R:%d G:%d B:%d ",
                mainCam.rPregain1.i4R, mainCam.rPregain1.i4G, mainCam.rPregain1.i4B, subCam.rPregain1.i4R,
                subCam.rPregain1.i4G, subCam.rPregain1.i4B);
        VYR_LOG(kAwbCoreTag, "Before Sync: Main awb Pregain2  %4d %4d %4d", mainCam.rPregain2.i4R,
                mainCam.rPregain2.i4G, mainCam.rPregain2.i4B);
        VYR_LOG(kAwbCoreTag, "Before Sync: Sub  awb Pregain2  %4d %4d %4d", subCam.rPregain2.i4R, subCam.rPregain2.i4G,
                subCam.rPregain2.i4B);
    }

    // Clears and refills gAdvPPInfo, so it has to run before matrix_conditions and before the
    // averages are used below.
    SyncAwbAdvPPChildStats(map, in);

    // Copied even when the matrix route is switched off, so the debug record shows the matrices of
    // this call either way.
    g_main_ccm = mainCam.rCCM;
    g_sub_ccm = subCam.rCCM;

    bool matrixPath = false;
    // Only the value 1 enables the matrix route; otherwise neither inverse is computed.
    if (gPPTuningParam.u4ConsiderCCM == 1) {
        if (dbg) {
            log_matrix("[%s] main CCM matrix = ", g_main_ccm);
            log_matrix("[%s] main2 CCM matrix = ", g_sub_ccm);
        }
        matrixPath = matrix_conditions();
    }

    if (!matrixPath) {
        // This message also appears when tuning has switched the matrix route off, not just after
        // a failed check.
        if (dbg) VYR_LOG(kAwbCoreTag, "[%s] Enter ori AdvPP method because CCM's invalid or RGB value too low", kFn);
        AAOAdvPPSync(in, result);
    } else {
        const SYNC_AWB_ADVPP_INFO_STRUCT& s = gAdvPPInfo;
        // Set once the inputs are accepted, so it stays 1 even if the target is rejected further
        // down.
        gbInvCCMok = 1;
        if (dbg) log_matrix("[%s] main2 inverse CCM matrix = ", g_sub_inv_ccm);

        const AWB_GAIN_T& g = mainCam.rAwbGain;
        // Gains are fixed point with 512 as 1.0, hence the shift by 9. Gain 700 on an average of
        // 101 gives 70700 >> 9 = 138; the fraction is dropped before the conversion to float.
        g_aao_apply_awb_r = ex::u2f(ex::shr(ex::umul(ex::u32(g.i4R), s.u4R[0]), 9));
        g_aao_apply_awb_g = ex::u2f(ex::shr(ex::umul(ex::u32(g.i4G), s.u4G[0]), 9));
        g_aao_apply_awb_b = ex::u2f(ex::shr(ex::umul(ex::u32(g.i4B), s.u4B[0]), 9));
        if (dbg)
            VYR_LOG(kAwbCoreTag, "[%s] Main after AWB (R,G,B) = (%f,%f,%f)", kFn,
                    static_cast<double>(g_aao_apply_awb_r), static_cast<double>(g_aao_apply_awb_g),
                    static_cast<double>(g_aao_apply_awb_b));

        const float r = g_aao_apply_awb_r, gg = g_aao_apply_awb_g, b = g_aao_apply_awb_b;
        const CC_MATRIX_STRUCT& m = g_main_ccm;
        // Matrix rows can hold negative elements, so a rendered channel can come out zero or
        // negative; the code below works in signed integers for that reason.
        g_rMain_CCM_Result.i4R = ex::f2i(ex::dot3(m.M11, r, m.M12, gg, m.M13, b));
        g_rMain_CCM_Result.i4G = ex::f2i(ex::dot3(m.M21, r, m.M22, gg, m.M23, b));
        g_rMain_CCM_Result.i4B = ex::f2i(ex::dot3(m.M31, r, m.M32, gg, m.M33, b));
        if (dbg)
            VYR_LOG(kAwbCoreTag, "[%s] Main after CCM (R,G,B) = (%d,%d,%d)", kFn, g_rMain_CCM_Result.i4R,
                    g_rMain_CCM_Result.i4G, g_rMain_CCM_Result.i4B);

        // Scale the rendered colour to main2's green level (to its red when green renders to 0).
        const i32 cr = g_rMain_CCM_Result.i4R, cg = g_rMain_CCM_Result.i4G, cb = g_rMain_CCM_Result.i4B;
        if (cg != 0) {
            const i32 sg = ex::s32(s.u4G[1]);
            // Multiplying before dividing keeps precision in the colour ratios. A rendered (200,
            // 160, 80) with a main2 green of 100 becomes (125, 100, 50).
            g_rSub_CCM_Target = AWB_GAIN_T{ex::div(ex::mul(cr, sg), cg), sg, ex::div(ex::mul(cb, sg), cg)};
        } else {
            const i32 sr = ex::s32(s.u4R[1]);
            g_rSub_CCM_Target = AWB_GAIN_T{sr, 0, ex::div(ex::mul(cb, sr), cr)};
        }
        if (dbg)
            VYR_LOG(kAwbCoreTag, "[%s] Main2 target (R,G,B) = (%d,%d,%d)", kFn, g_rSub_CCM_Target.i4R,
                    g_rSub_CCM_Target.i4G, g_rSub_CCM_Target.i4B);

        const float tR = ex::i2f(g_rSub_CCM_Target.i4R), tG = ex::i2f(g_rSub_CCM_Target.i4G),
                    tB = ex::i2f(g_rSub_CCM_Target.i4B);
        const CC_MATRIX_STRUCT& inv = g_sub_inv_ccm;
        // The target so far is a colour after main2's matrix; the inverse takes it back to the
        // level before the matrix, where main2's gain applies.
        g_rSub_AAO_Target.i4R = ex::f2i(ex::dot3(inv.M11, tR, inv.M12, tG, inv.M13, tB));
        g_rSub_AAO_Target.i4G = ex::f2i(ex::dot3(inv.M21, tR, inv.M22, tG, inv.M23, tB));
        g_rSub_AAO_Target.i4B = ex::f2i(ex::dot3(inv.M31, tR, inv.M32, tG, inv.M33, tB));

        const AWB_GAIN_T& t = g_rSub_AAO_Target;
        // A channel below 1 would produce a zero or negative gain, so such a target is not used.
        if (t.i4R < 1 || t.i4G < 1 || t.i4B < 1) {
            if (dbg) VYR_LOG(kAwbCoreTag, "[%s] Sub AAO target is invalid!", kFn);
            // This function holds the flag at 1 just for the duration of this fallback call; the
            // earlier fallback leaves it untouched.
            gOriAdvpp = 1;
            if (dbg) VYR_LOG(kAwbCoreTag, "[%s] Enter ori AdvPP method!", kFn);
            AAOAdvPPSync(in, result);
            gOriAdvpp = 0;
        } else {
            if (dbg) VYR_LOG(kAwbCoreTag, "[%s] Main2 WB Target (R,G,B) = (%d,%d,%d)", kFn, t.i4R, t.i4G, t.i4B);
            // The gain that lifts main2's average to its target, with 512 as 1.0: target 150 over
            // average 100 gives 150 * 512 / 100 = 768, or 1.5.
            g_rSlave.i4R = ex::div(ex::mul(t.i4R, 512), ex::s32(s.u4R[1]));
            g_rSlave.i4G = ex::div(ex::mul(t.i4G, 512), ex::s32(s.u4G[1]));
            g_rSlave.i4B = ex::div(ex::mul(t.i4B, 512), ex::s32(s.u4B[1]));
            if (dbg)
                VYR_LOG(kAwbCoreTag, "[%s] Slave WB Gain before reformat (R,G,B) = (%d,%d,%d)", kFn, g_rSlave.i4R,
                        g_rSlave.i4G, g_rSlave.i4B);
            reformatAWBGain(g_rSlave, g_rResultGain);

            result.IsFreeRun = 0;
            // Until the flag is 1 the gain goes out as computed; afterwards it passes through
            // SyncAwbGainChangeLimit, which is given the result to fill.
            if (gAWB_init_flag != 1) {
                gAWB_init_flag = 1;
                result.rAwbGain = g_rResultGain;
            } else {
                SyncAwbGainChangeLimit(g_rResultGain, in, result, kFn, false);
            }
            if (dbg)
                VYR_LOG(kAwbCoreTag, "[%s] Adv Final result gain (R,G,B) = (%d,%d,%d)", kFn, result.rAwbGain.i4R,
                        result.rAwbGain.i4G, result.rAwbGain.i4B);
            gOriAdvpp = 0;
        }
    }

    // Must follow both branches, since main2's gain is read from the finished result. An early
    // return added above would skip this record.
    rMain_preGain = mainCam.rAwbGain;
    rSub_preGain = result.rAwbGain;
}
