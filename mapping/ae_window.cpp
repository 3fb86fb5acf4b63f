// AE statistics-window mapping: the main camera's whole statistics window is projected into
// main2 through the calibrated 3 x 3 matrix, both windows are checked against their cameras'
// layouts and converted to block indices. Every line here is written on every pass, whatever
// the debug switches say, because the mapping is visible nowhere else in the AE half.
#include "mapping/ae_window.h"

#include <cstring>

#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/ae_mapping_records.h"

namespace {

constexpr const char* kTag = "AppSyncAe";

static_assert(sizeof(SYNC_AE_AAO_MAPPING_INFO_STRUCT) == 320, "mapping record is 320 bytes");
static_assert(sizeof(SyncAE_LocationInfo_Output_Strurct) == 64, "location output is 64 bytes");

// Offsets of the two windows inside the mapping record.
constexpr size_t kMainWindowAt = 0;
constexpr size_t kMain2WindowAt = 160;
constexpr size_t kWindowBytes = 4 * sizeof(SYNC_AE_POINT_T);

int s(u32 v) { return ex::s32(v); }

// Corners are compared as the signed 32-bit values they are stored as.
bool corners_ordered(const SYNC_AE_POINT_T& lu, const SYNC_AE_POINT_T& ru, const SYNC_AE_POINT_T& ld,
                     const SYNC_AE_POINT_T& rd) {
    return ru.i4Y <= rd.i4Y && lu.i4Y <= ld.i4Y && lu.i4X <= ru.i4X && ld.i4X <= rd.i4X;
}

// Left and top edges against the camera's offsets, compared unsigned.
bool inside_offsets(const SYNC_AE_AAO_CONFIG_STRUCT& cfg, const SYNC_AE_POINT_T& lu, const SYNC_AE_POINT_T& ld) {
    return ex::u32(lu.i4X) >= cfg.u4OffsetX && ex::u32(ld.i4X) >= cfg.u4OffsetX && ex::u32(lu.i4Y) >= cfg.u4OffsetY &&
           ex::u32(ld.i4Y) >= cfg.u4OffsetY;
}

SYNC_AE_POINT_T to_block(const SYNC_AE_AAO_CONFIG_STRUCT& cfg, const SYNC_AE_POINT_T& p) {
    SYNC_AE_POINT_T b;
    b.i4X = ex::s32(ex::udiv(ex::usub(ex::u32(p.i4X), cfg.u4OffsetX), cfg.u4BlockWidth));
    b.i4Y = ex::s32(ex::udiv(ex::usub(ex::u32(p.i4Y), cfg.u4OffsetY), cfg.u4BlockHeight));
    return b;
}

}  // namespace

int CalAEStatWinMapping(SyncAE_LocationInfo_Input_Strurct* pLocIn, SyncAE_LocationInfo_Output_Strurct* pLocOut) {
    const SyncAE_LocationInfo_Input_Strurct& in = *pLocIn;
    const SYNC_AE_AAO_CONFIG_STRUCT& mc = in.rMainAaoCfg;
    const SYNC_AE_AAO_CONFIG_STRUCT& sc = in.rMain2AaoCfg;

    VYR_LOG(kTag, "CalAEStatWinMapping input check\n");
    VYR_LOG(kTag, "main: x1=%d, x2=%d, x3=%d, x4=%d\n", in.rMainLU.i4X, in.rMainRU.i4X, in.rMainLD.i4X, in.rMainRD.i4X);
    VYR_LOG(kTag, "main2: x1=%d, x2=%d, x3=%d, x4=%d\n", in.rMain2LU.i4X, in.rMain2RU.i4X, in.rMain2LD.i4X,
            in.rMain2RD.i4X);
    VYR_LOG(kTag, "main AAO config witdh=%d, height=%d, offsetX=%d, offsetY=%d\n", s(mc.u4Width), s(mc.u4Height),
            s(mc.u4OffsetX), s(mc.u4OffsetY));
    VYR_LOG(kTag, "main2 AAO config witdh=%d, height=%d, offsetX=%d, offsetY=%d\n", s(sc.u4Width), s(sc.u4Height),
            s(sc.u4OffsetX), s(sc.u4OffsetY));

    if (!corners_ordered(in.rMainLU, in.rMainRU, in.rMainLD, in.rMainRD)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main config error\n");
        return -1;
    }
    if (!corners_ordered(in.rMain2LU, in.rMain2RU, in.rMain2LD, in.rMain2RD)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main2 config error\n");
        return -1;
    }
    if (!inside_offsets(mc, in.rMainLU, in.rMainLD)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main config out of boundary\n");
        return -1;
    }
    if (!inside_offsets(sc, in.rMain2LU, in.rMain2LD)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main2 config out of boundary\n");
        return -1;
    }
    // Main's right-lower x may sit on the width itself; every other right/bottom edge stays below.
    if (!(ex::u32(in.rMainRU.i4X) < mc.u4Width && ex::u32(in.rMainRD.i4X) <= mc.u4Width &&
          ex::u32(in.rMainLD.i4Y) < mc.u4Height && ex::u32(in.rMainRD.i4Y) < mc.u4Height)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main config out of boundary\n");
        return -1;
    }
    if (!(ex::u32(in.rMain2RU.i4X) < sc.u4Width && ex::u32(in.rMain2RD.i4X) < sc.u4Width &&
          ex::u32(in.rMain2LD.i4Y) < sc.u4Height && ex::u32(in.rMain2RD.i4Y) < sc.u4Height)) {
        VYR_LOG(kTag, "CalAEStatWinMapping - main2 config out of boundary\n");
        return -1;
    }

    pLocOut->rMainLU = to_block(mc, in.rMainLU);
    pLocOut->rMainRU = to_block(mc, in.rMainRU);
    pLocOut->rMainLD = to_block(mc, in.rMainLD);
    pLocOut->rMainRD = to_block(mc, in.rMainRD);
    pLocOut->rMain2LU = to_block(sc, in.rMain2LU);
    pLocOut->rMain2RU = to_block(sc, in.rMain2RU);
    pLocOut->rMain2LD = to_block(sc, in.rMain2LD);
    pLocOut->rMain2RD = to_block(sc, in.rMain2RD);
    return 0;
}

int calAAO_AE_Mapping_Info(SYNC_AE_LOCATION_TRANS_STRUCT* pTrans, SYNC_AE_AAO_MAPPING_INFO_STRUCT* pMapInfo) {
    const SYNC_AE_LOCATION_TRANS_STRUCT& t = *pTrans;

    VYR_LOG(kTag, "%s", "calAAO_AE_Mapping_Info");
    VYR_LOG(kTag, "M11= %d, M12=%d, M13=%d", t.M11, t.M12, t.M13);
    VYR_LOG(kTag, "M21= %d, M22=%d, M23=%d", t.M21, t.M22, t.M23);
    VYR_LOG(kTag, "M31= %d, M32=%d, M33=%d", t.M31, t.M32, t.M33);

    SyncAE_LocationInfo_Input_Strurct in;
    std::memset(&in, 0, sizeof in);
    in.rMainAaoCfg = t.rMainAaoCfg;
    in.rMain2AaoCfg = t.rMain2AaoCfg;

    const SYNC_AE_AAO_CONFIG_STRUCT& mc = t.rMainAaoCfg;
    const i32 left = ex::s32(mc.u4OffsetX);
    const i32 top = ex::s32(mc.u4OffsetY);
    const i32 right = ex::s32(ex::usub(ex::uadd(mc.u4OffsetX, ex::umul(mc.u4BlockWidth, mc.u4BlockNumX)), 1u));
    const i32 bottom = ex::s32(ex::usub(ex::uadd(mc.u4OffsetY, ex::umul(mc.u4BlockHeight, mc.u4BlockNumY)), 1u));
    in.rMainLU = SYNC_AE_POINT_T{left, top};
    in.rMainRU = SYNC_AE_POINT_T{right, top};
    in.rMainLD = SYNC_AE_POINT_T{left, bottom};
    in.rMainRD = SYNC_AE_POINT_T{right, bottom};

    const SYNC_AE_POINT_T* src[4] = {&in.rMainLU, &in.rMainRU, &in.rMainLD, &in.rMainRD};
    SYNC_AE_POINT_T* dst[4] = {&in.rMain2LU, &in.rMain2RU, &in.rMain2LD, &in.rMain2RD};
    i32 d[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = ex::add(ex::add(ex::mul(t.M31, src[k]->i4X), ex::mul(t.M32, src[k]->i4Y)), t.M33);
    }
    if (d[0] == 0 || d[1] == 0 || d[2] == 0 || d[3] == 0) {
        std::memset(pMapInfo, 0, sizeof *pMapInfo);
        VYR_LOG(kTag, "AAO location mapping fail");
        return -1;
    }
    // The projective division is taken unsigned, like every division of the mapping.
    for (int k = 0; k < 4; ++k) {
        const i32 nx = ex::add(ex::add(ex::mul(t.M11, src[k]->i4X), ex::mul(t.M12, src[k]->i4Y)), t.M13);
        const i32 ny = ex::add(ex::add(ex::mul(t.M21, src[k]->i4X), ex::mul(t.M22, src[k]->i4Y)), t.M23);
        dst[k]->i4X = ex::s32(ex::udiv(ex::u32(nx), ex::u32(d[k])));
        dst[k]->i4Y = ex::s32(ex::udiv(ex::u32(ny), ex::u32(d[k])));
    }

    // A rejected window yields no block corners; the record then carries zeros for them.
    SyncAE_LocationInfo_Output_Strurct out;
    std::memset(&out, 0, sizeof out);
    CalAEStatWinMapping(&in, &out);

    const char* fn = "calAAO_AE_Mapping_Info";
    VYR_LOG(kTag, "[%s] Main LU:(%d,%d), Main2 LU:(%d,%d)", fn, out.rMainLU.i4X, out.rMainLU.i4Y, out.rMain2LU.i4X,
            out.rMain2LU.i4Y);
    VYR_LOG(kTag, "[%s] Main RU:(%d,%d), Main2 RU:(%d,%d)", fn, out.rMainRU.i4X, out.rMainRU.i4Y, out.rMain2RU.i4X,
            out.rMain2RU.i4Y);
    VYR_LOG(kTag, "[%s] Main LD:(%d,%d), Main2 LD:(%d,%d)", fn, out.rMainLD.i4X, out.rMainLD.i4Y, out.rMain2LD.i4X,
            out.rMain2LD.i4Y);
    VYR_LOG(kTag, "[%s] Main RD:(%d,%d), Main2 RD:(%d,%d)", fn, out.rMainRD.i4X, out.rMainRD.i4Y, out.rMain2RD.i4X,
            out.rMain2RD.i4Y);

    // The output holds main's four corners, then main2's, in the order the record wants them.
    unsigned char* rec = reinterpret_cast<unsigned char*>(pMapInfo);
    const unsigned char* corners = reinterpret_cast<const unsigned char*>(&out);
    std::memcpy(rec + kMainWindowAt, corners, kWindowBytes);
    std::memcpy(rec + kMain2WindowAt, corners + kWindowBytes, kWindowBytes);
    return 0;
}
