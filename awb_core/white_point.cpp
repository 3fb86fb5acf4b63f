// White-point sync: copies both cameras' child blocks, pre-gained, onto the fixed 120 x 90
// planes, counts near-white blocks per area of a 3 x 3 split inside each camera's mapped
// window, and blends the white-point gain of the areas both cameras agree on into the
// blending result.
#include "awb_core/white_point.h"

#include <cstring>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "records/awb_mapping_records.h"
#include "records/awb_records.h"

namespace {

const char* const kTag = kAwbCoreTag;

// Geometry of the white-point planes: 120 x 90 child blocks split into 3 x 3 areas of 40 x 30.
constexpr u32 kPlaneW = kAwbChildPlaneCols;
constexpr u32 kPlaneH = kAwbChildPlaneRows;
constexpr u32 kPlaneSize = kAwbChildPlaneSize;
constexpr u32 kAreaW = 40;
constexpr u32 kAreaH = 30;
constexpr u32 kAreaNum = 9;

struct ChildBlock {
    uint16_t r, g, b, x;
};

u32 area_of(u32 x, u32 y) { return x / kAreaW + 3u * (y / kAreaH); }

// Copies a camera's child blocks onto its planes; the planes hold 120 x 90 blocks, so blocks
// of a larger grid are not stored.
void fill_planes(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32* planes) {
    const u32 cols = ex::umul(5u, cam.u4ParentBlkNumX);
    const u32 rows = ex::umul(5u, cam.u4ParentBlkNumY);
    const u32 keep_cols = cols < kPlaneW ? cols : kPlaneW;
    const u32 keep_rows = rows < kPlaneH ? rows : kPlaneH;
    const auto* blocks = static_cast<const ChildBlock*>(cam.pAaoBuf);
    for (u32 y = 0; y < keep_rows; ++y) {
        for (u32 x = 0; x < keep_cols; ++x) {
            ChildBlock blk;
            std::memcpy(&blk, blocks + (static_cast<size_t>(y) * cols + x), sizeof(blk));
            const u32 e = y * kPlaneW + x;
            planes[e] = ex::u32(ex::mul(blk.r, cam.rPregain2.i4R));
            planes[kPlaneSize + e] = ex::u32(ex::mul(blk.g, cam.rPregain2.i4G));
            planes[2 * kPlaneSize + e] = ex::u32(ex::mul(blk.b, cam.rPregain2.i4B));
            planes[3 * kPlaneSize + e] = blk.x;
        }
    }
}

i32 hold(i32 v, i32 hi) { return ex::clamp<i32>(v, 0, hi); }

struct Band {
    const u32* lo_hi;
    bool holds(u32 v) const { return lo_hi[0] < v && v < lo_hi[1]; }
};

// Scans one camera's window for white blocks. `scale` is the unit of the G/R and G/B ratios
// (100 for main, 512 for main2); `gain` is applied to the summed levels (main only).
void scan_window(const SYNC_AWB_POINT_T& lu, const SYNC_AWB_POINT_T& rd, const u32* planes, i32 scale, Band gr,
                 Band gb, const AWB_GAIN_T* gain, u32* counts, u32 (*sums)[3]) {
    // Window corners are held on the plane grid so the scan never leaves the planes.
    const i32 x0 = hold(lu.i4X, kPlaneW), x1 = hold(rd.i4X, kPlaneW);
    const i32 y0 = hold(lu.i4Y, kPlaneH), y1 = hold(rd.i4Y, kPlaneH);
    const Band y_band{gWPTuningParam.WP_Y_th};
    for (i32 y = y0; y < y1; ++y) {
        for (i32 x = x0; x < x1; ++x) {
            const u32 e = ex::u32(y) * kPlaneW + ex::u32(x);
            const u32 r = planes[e], g = planes[kPlaneSize + e], b = planes[2 * kPlaneSize + e];
            const i32 ratio_gr = ex::div(ex::mul(ex::s32(g), scale), ex::s32(r));
            const i32 ratio_gb = ex::div(ex::mul(ex::s32(g), scale), ex::s32(b));
            if (!y_band.holds(g) || !gr.holds(ex::u32(ratio_gr)) || !gb.holds(ex::u32(ratio_gb))) continue;
            const u32 a = area_of(ex::u32(x), ex::u32(y));
            counts[a] += 1;
            if (gain) {
                sums[a][0] += ex::umul(ex::u32(gain->i4R), r);
                sums[a][1] += ex::umul(ex::u32(gain->i4G), g);
                sums[a][2] += ex::umul(ex::u32(gain->i4B), b);
            } else {
                sums[a][0] += r;
                sums[a][1] += g;
                sums[a][2] += b;
            }
        }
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

    std::memset(gAWBChildBlk_main, 0, sizeof(gAWBChildBlk_main));
    std::memset(gAWBChildBlk_sub, 0, sizeof(gAWBChildBlk_sub));
    std::memset(g_rAreaWP_ApplyWBGain_info_main, 0, sizeof(g_rAreaWP_ApplyWBGain_info_main));
    std::memset(g_rAreaWP_info_sub, 0, sizeof(g_rAreaWP_info_sub));
    std::memset(g_rWPArea_WPCount_main, 0, sizeof(g_rWPArea_WPCount_main));
    std::memset(g_rWPArea_WPCount_sub, 0, sizeof(g_rWPArea_WPCount_sub));

    u32* const planes_main = &gAWBChildBlk_main[0][0];
    u32* const planes_sub = &gAWBChildBlk_sub[0][0];
    fill_planes(main, planes_main);
    fill_planes(main2, planes_sub);

    const SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    scan_window(pMapping->rMainLU, pMapping->rMainRD, planes_main, 100, Band{t.GR_ratio_main},
                Band{t.GB_ratio_main}, &main.rPregain2, g_rWPArea_WPCount_main, g_rAreaWP_ApplyWBGain_info_main);
    scan_window(pMapping->rMain2LU, pMapping->rMain2RD, planes_sub, 512, Band{t.GR_ratio_th_sub},
                Band{t.GB_ratio_th_sub}, nullptr, g_rWPArea_WPCount_sub, g_rAreaWP_info_sub);

    const u32 threshold = ex::umul(t.WP_area_hit_ratio, 1200u);
    u32 areas = 0;
    u32 sm_r = 0, sm_g = 0, sm_b = 0, ss_r = 0, ss_g = 0, ss_b = 0;
    for (u32 a = 0; a < kAreaNum; ++a) {
        if (g_rWPArea_WPCount_main[a] > threshold && g_rWPArea_WPCount_sub[a] > threshold) {
            ++areas;
            sm_r += g_rAreaWP_ApplyWBGain_info_main[a][0];
            sm_g += g_rAreaWP_ApplyWBGain_info_main[a][1];
            sm_b += g_rAreaWP_ApplyWBGain_info_main[a][2];
            ss_r += g_rAreaWP_info_sub[a][0];
            ss_g += g_rAreaWP_info_sub[a][1];
            ss_b += g_rAreaWP_info_sub[a][2];
        }
    }

    u32 wp_r = 0, wp_g = 0, wp_b = 0;
    if (areas > 0) {
        const u32 q_r = ex::udiv(sm_r, ss_r), q_g = ex::udiv(sm_g, ss_g), q_b = ex::udiv(sm_b, ss_b);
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
