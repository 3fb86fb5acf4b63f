// White-point sync: copies both cameras' child blocks, pre-gained, onto the fixed 120 x 90
// planes, counts near-white blocks per area of a 3 x 3 split inside each camera's mapped
// window, and blends the white-point gain of the areas both cameras agree on into the
// blending result.
#include "awb_core/white_point.h"

#include <cstring>

#include "awb_core/kernels/white_point_kernels.h"
#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/kernels.h"
#include "platform/platform.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a {
namespace kernels {
namespace {

// lo < (g * scale) / r < hi, with the product and the quotient formed in 64 bits from the
// unsigned plane values and compared unsigned (r = 0 gives the quotient 0). Decided without the
// division: the quotient lies inside exactly when (lo + 1) * r <= g * scale < hi * r, all three
// products exact in 64 bits; r = 0 fails the upper test as the quotient 0 fails lo < 0.
bool ratio_in_band(u32 g, u32 r, i32 scale, const Band& band) {
    const uint64_t p = ex::umulw(g, ex::u32(scale));
    return p >= ex::umulw(band.lo_hi[0], r) + r && p < ex::umulw(band.lo_hi[1], r);
}

}  // namespace

// ---- plain rule (the kernels hand their leftovers to it too) ----
void plain_fill_row(const uint16_t* src, u32* planes, u32 e0, u32 xs, u32 xe, const AWB_GAIN_T& p) {
    for (u32 x = xs; x < xe; ++x) {
        const uint16_t* blk = src + static_cast<size_t>(x) * 4;
        planes[e0 + x] = ex::u32(ex::mul(blk[0], p.i4R));
        planes[kPlaneSize + e0 + x] = ex::u32(ex::mul(blk[1], p.i4G));
        planes[2 * kPlaneSize + e0 + x] = ex::u32(ex::mul(blk[2], p.i4B));
        planes[3 * kPlaneSize + e0 + x] = blk[3];
    }
}

void plain_scan_row(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
    const u32* const P0 = planes;
    const u32* const P1 = planes + kPlaneSize;
    const u32* const P2 = planes + 2 * kPlaneSize;
    const u32 ylo = gWPTuningParam.WP_Y_th[0], yhi = gWPTuningParam.WP_Y_th[1];
    const u32 e0 = y * kPlaneW;
    const u32 rowArea = 3u * (y / kAreaH);
    for (u32 x = x0; x < x1; ++x) {
        const u32 e = e0 + x;
        const u32 g = P1[e];
        if (!(ylo < g && g < yhi)) continue;
        const u32 r = P0[e], b = P2[e];
        if (!ratio_in_band(g, r, sc.scale, sc.gr) || !ratio_in_band(g, b, sc.scale, sc.gb)) continue;
        add_to_area(sc, rowArea + (x >= kAreaW ? 1u : 0u) + (x >= 2 * kAreaW ? 1u : 0u), 1, r, g, b);
    }
}

}  // namespace kernels
}  // namespace vyr3a

namespace {

namespace kernels = vyr3a::kernels;
namespace platform = vyr3a::platform;
using kernels::Band;
using kernels::kAreaNum;
using kernels::kPlaneH;
using kernels::kPlaneSize;
using kernels::kPlaneW;
using kernels::Scan;
using kernels::WhitePointKernels;

const char* const kTag = kAwbCoreTag;

// Extent (rows, columns) of the plane entries each camera's plane set may hold non-zero; the
// entries beyond it are zero. The planes start zero when the library is loaded.
u32 gFilledRows[2] = {0, 0};
u32 gFilledCols[2] = {0, 0};

i32 hold(i32 v, i32 hi) { return ex::clamp<i32>(v, 0, hi); }

// ---- kernel calls ----
// The vector kernels of a camera's fill and white test (awb_core/kernels/, called through
// kernels::g_white_point_kernels): `fill_scan` fills and scans the first columns of every kept
// row, a multiple of 8 (returns how many; 0: none); `fill_row` fills the rest of a row for
// pre-gains of 0 .. 65535 and `scan_row` scans it.
u32 kernel_fill_scan(const WhitePointKernels& table, const SYNC_AWB_CAM_INFO_STRUCT& cam, u32* planes, u32 keep_cols,
                     u32 keep_rows, u32 x0, u32 x1, u32 y0, u32 y1, const Scan& sc) {
    if (table.fill_scan == nullptr) return 0;
    const u32 done = keep_cols & ~7u;
    if (done > 0 && keep_rows > 0) {
        table.fill_scan(static_cast<const uint16_t*>(cam.pAaoBuf), ex::umul(5u, cam.u4ParentBlkNumX), keep_rows, done,
                        planes, x0, x1, y0, y1, sc, cam.rPregain2);
    }
    return done;
}

bool fill_row_kernel_serves(const WhitePointKernels& table, const AWB_GAIN_T& p) {
    return table.fill_row != nullptr && p.i4R >= 0 && p.i4R <= 65535 && p.i4G >= 0 && p.i4G <= 65535 && p.i4B >= 0 &&
           p.i4B <= 65535;
}

// The white test of one row's columns x0 <= x < x1 (planes already filled).
void scan_row(const WhitePointKernels& table, const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
    if (table.scan_row != nullptr) return table.scan_row(planes, y, x0, x1, sc);
    kernels::plain_scan_row(planes, y, x0, x1, sc);
}

template <bool kCheck = VYR3A_CHECK_KERNELS>
void check_fill_and_scan(const SYNC_AWB_CAM_INFO_STRUCT& cam, const u32* planes, u32 keep_cols, u32 keep_rows, u32 x0,
                         u32 x1, u32 y0, u32 y1, const Scan& sc);

// ---- a camera's planes and white blocks, on the kernels and the plain rule ----
// Copies a camera's child blocks, pre-gained, onto its planes (entries outside the camera's grid
// are zero, and so are those of a null buffer; blocks of a grid larger than the planes are not
// stored), and counts and sums the white blocks of its window while each row is still at hand.
// Window entries outside the grid are zero and so never white; rows and columns a previous call
// filled beyond the current grid are cleared, so every entry outside it ends zero, as if all
// planes had been cleared first. The camera's area tables start zero.
void fill_and_scan(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32* planes, int set, const Scan& sc) {
    const u32 cols = ex::umul(5u, cam.u4ParentBlkNumX);
    const u32 rows = ex::umul(5u, cam.u4ParentBlkNumY);
    // A null buffer reads as all-zero child blocks: their plane entries are 0 as beyond the grid,
    // and a block with G = 0 is never white (the luma band's low edge is exclusive), so such a
    // grid is neither filled nor scanned, only cleared.
    const bool none = cam.pAaoBuf == nullptr;
    const u32 keep_cols = none ? 0 : (cols < kPlaneW ? cols : kPlaneW);
    const u32 keep_rows = none ? 0 : (rows < kPlaneH ? rows : kPlaneH);

    // Window corners are held on the plane grid, then to the filled part of it.
    const u32 x0 = ex::u32(hold(sc.lu->i4X, kPlaneW));
    const u32 y0 = ex::u32(hold(sc.lu->i4Y, kPlaneH));
    u32 x1 = ex::u32(hold(sc.rd->i4X, kPlaneW));
    u32 y1 = ex::u32(hold(sc.rd->i4Y, kPlaneH));
    if (x1 > keep_cols) x1 = keep_cols;
    if (y1 > keep_rows) y1 = keep_rows;

    const uint16_t* const blocks = static_cast<const uint16_t*>(cam.pAaoBuf);
    const WhitePointKernels table = kernels::g_white_point_kernels;
    // Columns of every kept row already filled and scanned by a kernel.
    const u32 done = kernel_fill_scan(table, cam, planes, keep_cols, keep_rows, x0, x1, y0, y1, sc);
    const bool fill_kernel = fill_row_kernel_serves(table, cam.rPregain2);
    // The rest of each kept row (nothing when the kernel took every kept column: the window
    // ends at keep_cols, so no column is left to scan either).
    const u32 rest_rows = done < keep_cols ? keep_rows : 0;
    for (u32 y = 0; y < rest_rows; ++y) {
        const u32 e0 = y * kPlaneW;
        const uint16_t* src = blocks + static_cast<size_t>(y) * cols * 4;
        const u32 x = fill_kernel ? table.fill_row(src, planes, e0, done, keep_cols, cam.rPregain2) : done;
        kernels::plain_fill_row(src, planes, e0, x, keep_cols, cam.rPregain2);
        const u32 from = x0 > done ? x0 : done;
        if (y >= y0 && y < y1 && from < x1) scan_row(table, planes, y, from, x1, sc);
    }
    if (VYR3A_CHECK_KERNELS && (table.fill_scan != nullptr || table.fill_row != nullptr || table.scan_row != nullptr))
        check_fill_and_scan(cam, planes, keep_cols, keep_rows, x0, x1, y0, y1, sc);

    // Clear what an earlier call left beyond this grid.
    const u32 prev_rows = gFilledRows[set], prev_cols = gFilledCols[set];
    for (u32 k = 0; k < 4; ++k) {
        u32* plane = planes + k * kPlaneSize;
        if (prev_cols > keep_cols) {
            const u32 n = prev_rows < keep_rows ? prev_rows : keep_rows;
            for (u32 y = 0; y < n; ++y)
                std::memset(plane + y * kPlaneW + keep_cols, 0, (prev_cols - keep_cols) * sizeof(u32));
        }
        for (u32 y = keep_rows; y < prev_rows; ++y) std::memset(plane + y * kPlaneW, 0, prev_cols * sizeof(u32));
    }
    gFilledRows[set] = keep_rows;
    gFilledCols[set] = keep_cols;
}

// Under VYR3A_CHECK_KERNELS, after the kernels: the camera's kept plane entries and its area
// tables against the plain fill and white test, run on planes of their own (which only a
// checking build holds).
template <bool kCheck>
void check_fill_and_scan(const SYNC_AWB_CAM_INFO_STRUCT& cam, const u32* planes, u32 keep_cols, u32 keep_rows, u32 x0,
                         u32 x1, u32 y0, u32 y1, const Scan& sc) {
    if constexpr (kCheck) {
        static u32 plain_planes[4 * kPlaneSize];
        const uint16_t* const blocks = static_cast<const uint16_t*>(cam.pAaoBuf);
        const u32 cols = ex::umul(5u, cam.u4ParentBlkNumX);
        bool same = true;
        for (u32 y = 0; y < keep_rows; ++y) {
            kernels::plain_fill_row(blocks + static_cast<size_t>(y) * cols * 4, plain_planes, y * kPlaneW, 0, keep_cols,
                                    cam.rPregain2);
            for (u32 k = 0; k < 4; ++k) {
                const size_t at = k * kPlaneSize + y * kPlaneW;
                same = same && std::memcmp(planes + at, plain_planes + at, keep_cols * sizeof(u32)) == 0;
            }
        }
        u32 counts[kAreaNum] = {};
        uint64_t sums[kAreaNum][3] = {};
        Scan plain = sc;
        plain.counts = counts;
        plain.sums = sums;
        for (u32 y = y0; y < y1; ++y)
            if (x0 < x1) kernels::plain_scan_row(plain_planes, y, x0, x1, plain);
        same = same && std::memcmp(counts, sc.counts, sizeof counts) == 0 &&
               std::memcmp(sums, sc.sums, sizeof sums) == 0;
        if (!same) platform::kernel_differs("AWB white-point fill and scan");
    }
}

}  // namespace

u32 calPpWpGainWeight(u32 areas, u8 low, u8 high) {
    if (high == low) return 0;
    if (low > areas) return 0;
    if (high <= areas) return 100;
    return ex::udiv(ex::umul(areas - low, 100u), ex::u32(high - low));
}

void SyncAwbWhitePoint(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMapping, SYNC_AWB_INPUT_INFO_STRUCT* pInput,
                       AWB_SYNC_RESULT& rResult) {
    const SYNC_AWB_CAM_INFO_STRUCT& main = pInput->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& main2 = pInput->rMain2Cam;
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "[%s] Child block number main=(%d,%d) main2=(%d,%d)", "SyncAwbWhitePoint",
                ex::umul(5u, main.u4ParentBlkNumX), ex::umul(5u, main.u4ParentBlkNumY),
                ex::umul(5u, main2.u4ParentBlkNumX), ex::umul(5u, main2.u4ParentBlkNumY));
    }

    std::memset(g_rWPArea_WPCount_main, 0, sizeof(g_rWPArea_WPCount_main));
    std::memset(g_rWPArea_WPCount_sub, 0, sizeof(g_rWPArea_WPCount_sub));

    // The areas' R, G, B sums in 64 bits (main's, then main2's); the exported tables keep their
    // low 32 bits.
    uint64_t sums[2][kAreaNum][3] = {};
    const SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    fill_and_scan(main, &gAWBChildBlk_main[0][0], 0,
                  Scan{&pMapping->rMainLU, &pMapping->rMainRD, 100, Band{t.GR_ratio_main}, Band{t.GB_ratio_main},
                       &main.rPregain2, g_rWPArea_WPCount_main, sums[0]});
    fill_and_scan(main2, &gAWBChildBlk_sub[0][0], 1,
                  Scan{&pMapping->rMain2LU, &pMapping->rMain2RD, 512, Band{t.GR_ratio_th_sub}, Band{t.GB_ratio_th_sub},
                       nullptr, g_rWPArea_WPCount_sub, sums[1]});
    for (u32 a = 0; a < kAreaNum; ++a)
        for (u32 c = 0; c < 3; ++c) {
            g_rAreaWP_ApplyWBGain_info_main[a][c] = static_cast<u32>(sums[0][a][c]);
            g_rAreaWP_info_sub[a][c] = static_cast<u32>(sums[1][a][c]);
        }

    const u32 threshold = ex::umul(t.WP_area_hit_ratio, 1200u);
    u32 areas = 0;
    uint64_t sm[3] = {0, 0, 0}, ss[3] = {0, 0, 0};
    for (u32 a = 0; a < kAreaNum; ++a) {
        if (g_rWPArea_WPCount_main[a] > threshold && g_rWPArea_WPCount_sub[a] > threshold) {
            ++areas;
            for (u32 c = 0; c < 3; ++c) {
                sm[c] += sums[0][a][c];
                ss[c] += sums[1][a][c];
            }
        }
    }

    u32 wp_r = 0, wp_g = 0, wp_b = 0;
    if (areas > 0) {
        const u32 q_r = static_cast<u32>(ex::udiv64(sm[0], ss[0]));
        const u32 q_g = static_cast<u32>(ex::udiv64(sm[1], ss[1]));
        const u32 q_b = static_cast<u32>(ex::udiv64(sm[2], ss[2]));
        u32 m = q_r;
        if (ex::s32(q_g) < ex::s32(m)) m = q_g;
        if (ex::s32(q_b) < ex::s32(m)) m = q_b;
        wp_r = ex::udiv(ex::umul(q_r, 512u), m);
        wp_g = ex::udiv(ex::umul(q_g, 512u), m);
        wp_b = ex::udiv(ex::umul(q_b, 512u), m);
    }

    const i32 w = ex::s32(calPpWpGainWeight(areas, t.PP_ratio_table[0], t.PP_ratio_table[1]));
    const AWB_GAIN_T blend = gSyncResult[1].rAwbGain;
    const i32 keep = ex::sub(100, w);
    rResult.rAwbGain.i4R = ex::div(ex::add(ex::mul(blend.i4R, keep), ex::mul(ex::s32(wp_r), w)), 100);
    rResult.rAwbGain.i4G = ex::div(ex::add(ex::mul(blend.i4G, keep), ex::mul(ex::s32(wp_g), w)), 100);
    rResult.rAwbGain.i4B = ex::div(ex::add(ex::mul(blend.i4B, keep), ex::mul(ex::s32(wp_b), w)), 100);
}
