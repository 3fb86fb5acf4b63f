// AWB statistics-window mapping: finds the part of the main camera's statistics grid that
// main2 also sees (a centred field-of-view crop, or main's whole window pushed through the
// calibrated projective matrix), checks the pixel corners and expresses them in block indices.
#include "mapping/awb_window.h"

#include <cstring>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"

namespace {

constexpr const char kTag[] = "AppSyncAwb";

// The window arithmetic is unsigned but the records store signed corners, so corners change type
// here; a value of 2147483648 or more turns negative, and the signed order checks then see it that
// way.
SYNC_AWB_POINT_T pt(u32 x, u32 y) { return SYNC_AWB_POINT_T{ex::s32(x), ex::s32(y)}; }

// One row of the projective matrix applied to a pixel: a*x + b*y + c, 32-bit wrap.
u32 row(i32 a, i32 b, i32 c, const SYNC_AWB_POINT_T& p) {
    // Unsigned multiply and add give the same low 32 bits as signed ones, so negative coefficients
    // still work: a = -2, x = 100, b = 0, c = 300 yields 100.
    return ex::uadd(ex::uadd(ex::umul(ex::u32(a), ex::u32(p.i4X)), ex::umul(ex::u32(b), ex::u32(p.i4Y))), ex::u32(c));
}

// Block index of a pixel coordinate after subtracting `offset`.
i32 block(i32 v, u32 offset, u32 blockSize) { return ex::s32(ex::udiv(ex::usub(ex::u32(v), offset), blockSize)); }

}  // namespace

// Builds four pixel corners per camera, lets CalAWBStatWinMapping turn them into block indices and
// copies those to pMap. Returns 0 only when a projective denominator is zero; a window replaced by
// the default boundary still returns 1.
int calAAO_AWB_Mapping_Info(SYNC_AWB_LOCATION_TRANS_STRUCT* pTrans, SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap) {
    SyncAWB_LocationInfo_Input_Strurct in;
    std::memset(&in, 0, sizeof(in));
    in.rMainAaoCfg = pTrans->rMainAaoCfg;
    in.rMain2AaoCfg = pTrans->rMain2AaoCfg;
    const SYNC_AWB_AAO_CONFIG_STRUCT& m = in.rMainAaoCfg;
    const SYNC_AWB_AAO_CONFIG_STRUCT& s = in.rMain2AaoCfg;

    // The ratio counts in 32nds, so 32 keeps main's full frame and 64 keeps the middle half.
    // Multiplying before dividing preserves precision. For a 4000 x 3000 frame and ratio 40, w =
    // 3200 and h = 2400, so x runs from 400 to 3599 and y from 300 to 2699. If w exceeds the
    // width, x0 wraps and the boundary checks below select the default window.
    if (pTrans->isFixMapRatio != 0) {
        const u32 ratio = pTrans->CamFovRatio;
        const u32 w = ex::udiv(ex::umul(m.u4Width, 32), ratio);
        const u32 h = ex::udiv(ex::umul(m.u4Height, 32), ratio);
        const u32 x0 = ex::shr(ex::usub(m.u4Width, w), 1);
        const u32 y0 = ex::shr(ex::usub(m.u4Height, h), 1);
        const u32 x1 = ex::usub(ex::uadd(x0, w), 1);
        const u32 y1 = ex::usub(ex::uadd(y0, h), 1);
        in.rMainLU = pt(x0, y0);
        in.rMainRU = pt(x1, y0);
        in.rMainLD = pt(x0, y1);
        in.rMainRD = pt(x1, y1);
        // Main's crop is paired with main2's frame from its offset to its last pixel. Width and
        // height count pixels, hence the minus one, which also keeps these edges under the strict
        // upper bounds checked later.
        in.rMain2LU = pt(s.u4OffsetX, s.u4OffsetY);
        in.rMain2RU = pt(ex::usub(s.u4Width, 1), s.u4OffsetY);
        in.rMain2LD = pt(s.u4OffsetX, ex::usub(s.u4Height, 1));
        in.rMain2RD = pt(ex::usub(s.u4Width, 1), ex::usub(s.u4Height, 1));
    } else {
        const SYNC_AWB_LOCATION_TRANS_STRUCT& t = *pTrans;
        VYR_LOG(kTag, "%s", "calAAO_AWB_Mapping_Info");
        VYR_LOG(kTag, "M11= %d, M12=%d, M13=%d", t.M11, t.M12, t.M13);
        VYR_LOG(kTag, "M21= %d, M22=%d, M23=%d", t.M21, t.M22, t.M23);
        VYR_LOG(kTag, "M31= %d, M32=%d, M33=%d", t.M31, t.M32, t.M33);

        // The window is the whole block grid with inclusive edges: offset 8 and 120 blocks of 32
        // pixels give right = 3847, which maps back to block 119. Without the minus one it would
        // map to block 120, past the grid.
        const u32 left = m.u4OffsetX;
        const u32 top = m.u4OffsetY;
        const u32 right = ex::usub(ex::uadd(m.u4OffsetX, ex::umul(m.u4BlockWidth, m.u4BlockNumX)), 1);
        const u32 bottom = ex::usub(ex::uadd(m.u4OffsetY, ex::umul(m.u4BlockHeight, m.u4BlockNumY)), 1);
        in.rMainLU = pt(left, top);
        in.rMainRU = pt(right, top);
        in.rMainLD = pt(left, bottom);
        in.rMainRD = pt(right, bottom);

        const SYNC_AWB_POINT_T* src[4] = {&in.rMainLU, &in.rMainRU, &in.rMainLD, &in.rMainRD};
        SYNC_AWB_POINT_T* dst[4] = {&in.rMain2LU, &in.rMain2RU, &in.rMain2LD, &in.rMain2RD};
        // Every denominator is computed and tested before the first division, so one zero clears
        // the entire record and no corner is projected.
        u32 d[4];
        for (int i = 0; i < 4; ++i) d[i] = row(t.M31, t.M32, t.M33, *src[i]);
        if (d[0] == 0 || d[1] == 0 || d[2] == 0 || d[3] == 0) {
            std::memset(pMap, 0, sizeof(*pMap));
            VYR_LOG(kTag, "AAO location mapping fail");
            return 0;
        }
        // Only the ratio to the denominator matters, so the matrix may carry a common scale: M11 =
        // M33 = 1024 with the other entries zero takes x = 100 to 102400 / 1024 = 100. Fractions
        // are dropped.
        for (int i = 0; i < 4; ++i) {
            *dst[i] = pt(ex::udiv(row(t.M11, t.M12, t.M13, *src[i]), d[i]),
                         ex::udiv(row(t.M21, t.M22, t.M23, *src[i]), d[i]));
        }
    }

    SyncAWB_LocationInfo_Output_Strurct out;
    std::memset(&out, 0, sizeof(out));
    // The result can be ignored because both exits of the call fill all eight corners.
    CalAWBStatWinMapping(&in, &out);

    // This switch covers just the resulting block corners; the matrix and input lines are logged
    // without testing it.
    if (bDbgAppSyncAwb != 0) {
        const char* fn = "calAAO_AWB_Mapping_Info";
        VYR_LOG(kTag, "[%s] Main LU:(%d,%d), Main2 LU:(%d,%d)", fn, out.rMainLU.i4X, out.rMainLU.i4Y, out.rMain2LU.i4X,
                out.rMain2LU.i4Y);
        VYR_LOG(kTag, "[%s] Main RU:(%d,%d), Main2 RU:(%d,%d)", fn, out.rMainRU.i4X, out.rMainRU.i4Y, out.rMain2RU.i4X,
                out.rMain2RU.i4Y);
        VYR_LOG(kTag, "[%s] Main LD:(%d,%d), Main2 LD:(%d,%d)", fn, out.rMainLD.i4X, out.rMainLD.i4Y, out.rMain2LD.i4X,
                out.rMain2LD.i4Y);
        VYR_LOG(kTag, "[%s] Main RD:(%d,%d), Main2 RD:(%d,%d)", fn, out.rMainRD.i4X, out.rMainRD.i4Y, out.rMain2RD.i4X,
                out.rMain2RD.i4Y);
    }

    // Only the corners are assigned, so anything else in the record keeps its earlier content,
    // unlike the zero-denominator path, which clears it all.
    pMap->rMainLU = out.rMainLU;
    pMap->rMainRU = out.rMainRU;
    pMap->rMainLD = out.rMainLD;
    pMap->rMainRD = out.rMainRD;
    pMap->rMain2LU = out.rMain2LU;
    pMap->rMain2RU = out.rMain2RU;
    pMap->rMain2LD = out.rMain2LD;
    pMap->rMain2RD = out.rMain2RD;
    return 1;
}

// Runs every check even after one has failed, so the log names each broken rule. Returns 1 when
// the corners were converted and 0 when the default boundary was used.
int CalAWBStatWinMapping(SyncAWB_LocationInfo_Input_Strurct* pIn, SyncAWB_LocationInfo_Output_Strurct* pOut) {
    const SyncAWB_LocationInfo_Input_Strurct& in = *pIn;
    const SYNC_AWB_AAO_CONFIG_STRUCT& m = in.rMainAaoCfg;
    const SYNC_AWB_AAO_CONFIG_STRUCT& s = in.rMain2AaoCfg;

    VYR_LOG(kTag, "CalAWBStatWinMapping input check\n");
    VYR_LOG(kTag, "main: x1=%d, x2=%d, x3=%d, x4=%d\n", in.rMainLU.i4X, in.rMainRU.i4X, in.rMainLD.i4X, in.rMainRD.i4X);
    VYR_LOG(kTag, "main2: x1=%d, x2=%d, x3=%d, x4=%d\n", in.rMain2LU.i4X, in.rMain2RU.i4X, in.rMain2LD.i4X,
            in.rMain2RD.i4X);
    VYR_LOG(kTag, "main AAO config witdh=%d, height=%d, offsetX=%d, offsetY=%d\n", m.u4Width, m.u4Height, m.u4OffsetX,
            m.u4OffsetY);
    VYR_LOG(kTag, "main2 AAO config witdh=%d, height=%d, offsetX=%d, offsetY=%d\n", s.u4Width, s.u4Height, s.u4OffsetX,
            s.u4OffsetY);

    // Bounds are compared unsigned, so a negative right or bottom coordinate becomes huge and
    // fails the width or height test.
    auto ux = [](const SYNC_AWB_POINT_T& p) { return ex::u32(p.i4X); };
    auto uy = [](const SYNC_AWB_POINT_T& p) { return ex::u32(p.i4Y); };
    bool ok = true;

    // Each side is compared by itself and equality passes, so a skewed projected window or one a
    // single pixel wide is accepted.
    if (!(in.rMainRU.i4Y <= in.rMainRD.i4Y && in.rMainLU.i4Y <= in.rMainLD.i4Y && in.rMainLU.i4X <= in.rMainRU.i4X &&
          in.rMainLD.i4X <= in.rMainRD.i4X)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping - main config error\n");
        ok = false;
    }
    if (!(in.rMain2RU.i4Y <= in.rMain2RD.i4Y && in.rMain2LU.i4Y <= in.rMain2LD.i4Y &&
          in.rMain2LU.i4X <= in.rMain2RU.i4X && in.rMain2LD.i4X <= in.rMain2RD.i4X)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping - main2 config error\n");
        ok = false;
    }
    // For the left and top edges this keeps the offset subtraction in block() from wrapping below
    // zero.
    if (!(ux(in.rMainLU) >= m.u4OffsetX && ux(in.rMainLD) >= m.u4OffsetX && uy(in.rMainLU) >= m.u4OffsetY &&
          uy(in.rMainRU) >= m.u4OffsetY)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping 1 - main config out of boundary\n");
        ok = false;
    }
    if (!(ux(in.rMain2LU) >= s.u4OffsetX && ux(in.rMain2LD) >= s.u4OffsetX && uy(in.rMain2LU) >= s.u4OffsetY &&
          uy(in.rMain2RU) >= s.u4OffsetY)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping 2 - main2 config out of boundary\n");
        ok = false;
    }
    // Main's right-lower x may sit on the width; main2's may not.
    if (!(ux(in.rMainRU) < m.u4Width && ux(in.rMainRD) <= m.u4Width && uy(in.rMainLD) < m.u4Height &&
          uy(in.rMainRD) < m.u4Height)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping 3 - main config out of boundary\n");
        ok = false;
    }
    if (!(ux(in.rMain2RU) < s.u4Width && ux(in.rMain2RD) < s.u4Width && uy(in.rMain2LD) < s.u4Height &&
          uy(in.rMain2RD) < s.u4Height)) {
        VYR_LOG(kTag, "CalAWBStatWinMapping 4 - main2 config out of boundary\n");
        ok = false;
    }

    if (!ok) {
        VYR_LOG(kTag, "No main AAO mapping using default boundary\n");
        // These are already block indices, not pixels, so they skip block(); both cameras get the
        // same window.
        const SYNC_AWB_POINT_T lu{0, 0}, ru{120, 0}, ld{0, 90}, rd{120, 90};
        pOut->rMainLU = lu;
        pOut->rMainRU = ru;
        pOut->rMainLD = ld;
        pOut->rMainRD = rd;
        pOut->rMain2LU = lu;
        pOut->rMain2RU = ru;
        pOut->rMain2LD = ld;
        pOut->rMain2RD = rd;
        return 0;
    }

    VYR_LOG(kTag, "Do AAO mapping\n");
    // Division rounds down to the block containing the pixel: with offset 0 and 32-pixel blocks, x
    // = 400 gives 12 and x = 3599 gives 112.
    const u32 mbw = m.u4BlockWidth, mbh = m.u4BlockHeight;
    pOut->rMainLU = {block(in.rMainLU.i4X, m.u4OffsetX, mbw), block(in.rMainLU.i4Y, m.u4OffsetY, mbh)};
    pOut->rMainRU = {block(in.rMainRU.i4X, m.u4OffsetX, mbw), block(in.rMainRU.i4Y, m.u4OffsetY, mbh)};
    pOut->rMainLD = {block(in.rMainLD.i4X, m.u4OffsetX, mbw), block(in.rMainLD.i4Y, m.u4OffsetY, mbh)};
    pOut->rMainRD = {block(in.rMainRD.i4X, m.u4OffsetX, mbw), block(in.rMainRD.i4Y, m.u4OffsetY, mbh)};

    // Main2's right and bottom edges take its offset off twice.
    const u32 ox = s.u4OffsetX, oy = s.u4OffsetY, ox2 = ex::umul(2, ox), oy2 = ex::umul(2, oy);
    const u32 bw = s.u4BlockWidth, bh = s.u4BlockHeight;
    pOut->rMain2LU = {block(in.rMain2LU.i4X, ox, bw), block(in.rMain2LU.i4Y, oy, bh)};
    // With offset 16, block width 16 and right pixel 1935, ox2 is 32 and the index is 1903 / 16 =
    // 118; a single offset would give 119.
    pOut->rMain2RU = {block(in.rMain2RU.i4X, ox2, bw), block(in.rMain2RU.i4Y, oy, bh)};
    pOut->rMain2LD = {block(in.rMain2LD.i4X, ox, bw), block(in.rMain2LD.i4Y, oy2, bh)};
    pOut->rMain2RD = {block(in.rMain2RD.i4X, ox2, bw), block(in.rMain2RD.i4Y, oy2, bh)};
    return 1;
}
