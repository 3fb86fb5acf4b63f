// The AWB statistics walks against straightforward versions on randomized frames: the
// child-block statistics of the advanced methods and the white-point method (planes filled
// and cleared, white blocks counted and summed per area, result), over sequences of calls whose
// grids, windows, pre-gains and bands change, so that the clearing of what an earlier call left
// is exercised. Every global they write and every log line must match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "awb_core/blending.h"
#include "awb_core/child_stats.h"
#include "awb_core/state.h"
#include "awb_core/white_point.h"
#include "exact/exact.h"
#include "platform/kernels.h"
#include "support/awb_input.h"
#include "support/log_capture.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace {

namespace platform = vyr3a::platform;
using platform::KernelChoice;

constexpr u32 kW = 120, kH = 90, kN = kW * kH;

// ---- straightforward white point: clear everything, fill, then scan each window ----
struct WpRef {
    std::vector<u32> planes[2];
    u32 counts[2][9];
    u32 sums[2][9][3];  // the exported low 32 bits
    AWB_GAIN_T gain;
};

bool in_band(uint64_t v, const u32* b) { return b[0] < v && v < b[1]; }

void ref_fill(const SYNC_AWB_CAM_INFO_STRUCT& cam, std::vector<u32>& pl) {
    pl.assign(4 * kN, 0);
    const u32 cols = 5 * cam.u4ParentBlkNumX, rows = 5 * cam.u4ParentBlkNumY;
    const uint16_t* b = static_cast<const uint16_t*>(cam.pAaoBuf);
    for (u32 y = 0; y < rows && y < kH; ++y)
        for (u32 x = 0; x < cols && x < kW; ++x) {
            const uint16_t* k = b + (static_cast<size_t>(y) * cols + x) * 4;
            pl[y * kW + x] = ex::u32(ex::mul(k[0], cam.rPregain2.i4R));
            pl[kN + y * kW + x] = ex::u32(ex::mul(k[1], cam.rPregain2.i4G));
            pl[2 * kN + y * kW + x] = ex::u32(ex::mul(k[2], cam.rPregain2.i4B));
            pl[3 * kN + y * kW + x] = k[3];
        }
}

void ref_scan(const std::vector<u32>& pl, SYNC_AWB_POINT_T lu, SYNC_AWB_POINT_T rd, u32 scale, const u32* gr,
              const u32* gb, const AWB_GAIN_T* gain, u32* counts, uint64_t (*sums)[3]) {
    const i32 x0 = ex::clamp<i32>(lu.i4X, 0, kW), x1 = ex::clamp<i32>(rd.i4X, 0, kW);
    const i32 y0 = ex::clamp<i32>(lu.i4Y, 0, kH), y1 = ex::clamp<i32>(rd.i4Y, 0, kH);
    for (i32 y = y0; y < y1; ++y)
        for (i32 x = x0; x < x1; ++x) {
            const u32 e = static_cast<u32>(y) * kW + static_cast<u32>(x);
            const u32 r = pl[e], g = pl[kN + e], b = pl[2 * kN + e];
            const uint64_t qr = ex::udiv64(static_cast<uint64_t>(g) * scale, r);
            const uint64_t qb = ex::udiv64(static_cast<uint64_t>(g) * scale, b);
            if (!in_band(g, gWPTuningParam.WP_Y_th) || !in_band(qr, gr) || !in_band(qb, gb)) continue;
            const u32 a = static_cast<u32>(x) / 40 + 3 * (static_cast<u32>(y) / 30);
            counts[a] += 1;
            sums[a][0] += gain ? static_cast<uint64_t>(ex::u32(gain->i4R)) * r : r;
            sums[a][1] += gain ? static_cast<uint64_t>(ex::u32(gain->i4G)) * g : g;
            sums[a][2] += gain ? static_cast<uint64_t>(ex::u32(gain->i4B)) * b : b;
        }
}

WpRef reference_white_point(const SYNC_AWB_AAO_MAPPING_INFO_STRUCT& m, const SYNC_AWB_INPUT_INFO_STRUCT& in) {
    WpRef r;
    std::memset(r.counts, 0, sizeof r.counts);
    uint64_t sums[2][9][3] = {};
    const SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    ref_fill(in.rMainCam, r.planes[0]);
    ref_fill(in.rMain2Cam, r.planes[1]);
    ref_scan(r.planes[0], m.rMainLU, m.rMainRD, 100, t.GR_ratio_main, t.GB_ratio_main, &in.rMainCam.rPregain2,
             r.counts[0], sums[0]);
    ref_scan(r.planes[1], m.rMain2LU, m.rMain2RD, 512, t.GR_ratio_th_sub, t.GB_ratio_th_sub, nullptr, r.counts[1],
             sums[1]);
    for (int k = 0; k < 2; ++k)
        for (int a = 0; a < 9; ++a)
            for (int c = 0; c < 3; ++c) r.sums[k][a][c] = static_cast<u32>(sums[k][a][c]);
    const u32 th = ex::umul(t.WP_area_hit_ratio, 1200u);
    u32 n = 0;
    uint64_t sm[3] = {0, 0, 0}, ss[3] = {0, 0, 0};
    for (int a = 0; a < 9; ++a) {
        if (r.counts[0][a] > th && r.counts[1][a] > th) {
            ++n;
            for (int c = 0; c < 3; ++c) {
                sm[c] += sums[0][a][c];
                ss[c] += sums[1][a][c];
            }
        }
    }
    u32 wp[3] = {0, 0, 0};
    if (n > 0) {
        u32 q[3];
        for (int c = 0; c < 3; ++c) q[c] = static_cast<u32>(ex::udiv64(sm[c], ss[c]));
        u32 mn = q[0];
        if (ex::s32(q[1]) < ex::s32(mn)) mn = q[1];
        if (ex::s32(q[2]) < ex::s32(mn)) mn = q[2];
        for (int c = 0; c < 3; ++c) wp[c] = ex::udiv(ex::umul(q[c], 512u), mn);
    }
    const i32 w = ex::s32(calPpWpGainWeight(n, t.PP_ratio_table[0], t.PP_ratio_table[1]));
    const AWB_GAIN_T b1 = gSyncResult[1].rAwbGain;
    const i32 keep = 100 - w;
    r.gain.i4R = ex::div(ex::add(ex::mul(b1.i4R, keep), ex::mul(ex::s32(wp[0]), w)), 100);
    r.gain.i4G = ex::div(ex::add(ex::mul(b1.i4G, keep), ex::mul(ex::s32(wp[1]), w)), 100);
    r.gain.i4B = ex::div(ex::add(ex::mul(b1.i4B, keep), ex::mul(ex::s32(wp[2]), w)), 100);
    return r;
}

// ---- straightforward child-block statistics ----
struct StatsRef {
    u32 info[8];  // u4R[2], u4G[2], u4B[2], u4Count[2]
    u32 window[4];
};

StatsRef reference_child_stats(const SYNC_AWB_AAO_MAPPING_INFO_STRUCT& m, const SYNC_AWB_INPUT_INFO_STRUCT& in) {
    StatsRef s{};
    u32 R[2] = {0, 0}, G[2] = {0, 0}, B[2] = {0, 0}, N[2] = {0, 0};
    const SYNC_AWB_CAM_INFO_STRUCT* cams[2] = {&in.rMainCam, &in.rMain2Cam};
    const u32 mc = 5 * in.rMainCam.u4ParentBlkNumX, mr = 5 * in.rMainCam.u4ParentBlkNumY;
    u32 lux = 0, luy = 0, rdx = mc, rdy = mr;
    if (gSyncAwbInputInfo.rLocationTrans.CamFovRatio != 32) {
        lux = ex::u32(m.rMainLU.i4X), luy = ex::u32(m.rMainLU.i4Y);
        rdx = ex::u32(m.rMainRD.i4X), rdy = ex::u32(m.rMainRD.i4Y);
        if (rdx > mc) rdx = mc;
        if (rdy > mr) rdy = mr;
    }
    s.window[0] = lux, s.window[1] = luy, s.window[2] = rdx, s.window[3] = rdy;
    for (int c = 0; c < 2; ++c) {
        const SYNC_AWB_CAM_INFO_STRUCT& k = *cams[c];
        const u32 cols = 5 * k.u4ParentBlkNumX;
        const u32 x0 = c == 0 ? lux : 0, x1 = c == 0 ? rdx : cols, y0 = c == 0 ? luy : 0,
                  y1 = c == 0 ? rdy : 5 * k.u4ParentBlkNumY;
        const uint16_t* buf = static_cast<const uint16_t*>(k.pAaoBuf);
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x) {
                const uint16_t* b = buf + static_cast<size_t>(y * cols + x) * 4;
                const u32 g = (((b[1] + 8u) >> 4) * ex::u32(k.rPregain2.i4G)) >> 9;
                const u32 r = (((b[0] + 8u) >> 4) * ex::u32(k.rPregain2.i4R)) >> 9;
                const u32 bl = (((b[2] + 8u) >> 4) * ex::u32(k.rPregain2.i4B)) >> 9;
                const u32 hi = gPPTuningParam.u4YHighTh;
                if (g < gPPTuningParam.u4YLowTh || g >= hi || r >= hi || bl >= hi) continue;
                R[c] += b[0] >> 2, G[c] += b[1] >> 2, B[c] += b[2] >> 2, N[c] += 1;
            }
        const AWB_GAIN_T& p = k.rPregain1;
        const bool first = G[c] > 2047;
        u32* v[3] = {&R[c], &G[c], &B[c]};
        const i32 d[3] = {p.i4R, p.i4G, p.i4B};
        for (int i = 0; i < 3; ++i)
            *v[i] = first ? ex::umul(ex::udiv(*v[i], ex::u32(d[i])), 512)
                          : ex::udiv(ex::umul(*v[i], 512), ex::u32(d[i]));
    }
    for (int c = 0; c < 2; ++c) {
        if (N[c] == 0) continue;
        R[c] = ((R[c] + N[c]) >> 1) / N[c];
        G[c] = ((G[c] + N[c]) >> 1) / N[c];
        B[c] = ((B[c] + N[c]) >> 1) / N[c];
    }
    const u32 info[8] = {R[0], R[1], G[0], G[1], B[0], B[1], N[0], N[1]};
    std::memcpy(s.info, info, sizeof info);
    return s;
}

// ---- random frames ----
class Frame {
public:
    explicit Frame(std::mt19937& rng) : rng_(rng), in_(new SYNC_AWB_INPUT_INFO_STRUCT) {
        std::memset(in_.get(), 0, sizeof *in_);
        std::memset(&map, 0, sizeof map);
    }
    SYNC_AWB_INPUT_INFO_STRUCT& in() { return *in_; }

    void randomize() {
        for (int c = 0; c < 2; ++c) {
            SYNC_AWB_CAM_INFO_STRUCT& k = c == 0 ? in_->rMainCam : in_->rMain2Cam;
            // Mostly full grids, sometimes smaller or larger than the planes.
            const u32 pick = rng_() % 4;
            k.u4ParentBlkNumX = pick == 0 ? 1 + rng_() % 25 : 24;
            k.u4ParentBlkNumY = pick == 0 ? 1 + rng_() % 25 : (pick == 1 ? 25 : 18);
            const size_t n = static_cast<size_t>(25) * k.u4ParentBlkNumX * k.u4ParentBlkNumY;
            buf_[c].assign(n * 4, 0);
            const u32 style = rng_() % 3;
            for (size_t i = 0; i < n; ++i) {
                uint16_t* b = &buf_[c][i * 4];
                const u32 base = 200 + rng_() % 3500;
                for (int ch = 0; ch < 3; ++ch) {
                    b[ch] = style == 0 ? static_cast<uint16_t>(rng_())
                                       : static_cast<uint16_t>(base / (1 + (ch == 1 ? 0 : rng_() % 2)) + rng_() % 64);
                    if (rng_() % 64 == 0) b[ch] = 0;
                }
                b[3] = static_cast<uint16_t>(rng_());
            }
            k.pAaoBuf = buf_[c].data();
            k.rPregain2 = gain(rng_() % 6 == 0);
            k.rPregain1 = gain(rng_() % 6 == 0);
        }
        auto corner = [&](i32 lim) {
            const u32 p = rng_() % 8;
            return p == 0 ? -static_cast<i32>(rng_() % 20)
                          : (p == 1 ? lim + static_cast<i32>(rng_() % 20) : static_cast<i32>(rng_() % (lim + 1)));
        };
        map.rMainLU = {corner(30), corner(20)};
        map.rMainRD = {corner(kW), corner(kH)};
        map.rMain2LU = {corner(30), corner(20)};
        map.rMain2RD = {corner(kW), corner(kH)};
        if (rng_() % 3 == 0)
            map.rMainLU = {0, 0}, map.rMainRD = {120, 90}, map.rMain2LU = {0, 0}, map.rMain2RD = {119, 89};
        in_->rLocationTrans.CamFovRatio = rng_() % 2 ? 32 : 40;
    }

    SYNC_AWB_AAO_MAPPING_INFO_STRUCT map;

private:
    // Ordinary gains, any 32-bit pattern (top bit set, wrapping products), or the edges of the
    // fast kernels' ranges (16 bits, 2^20, 2^31).
    AWB_GAIN_T gain(bool wild) {
        static const i32 kEdges[] = {0, 1, 65535, 65536, (1 << 20) - 1, 1 << 20, 0x7fffffff, -1, INT32_MIN};
        auto v = [&]() {
            if (!wild) return static_cast<i32>(300 + rng_() % 900);
            const u32 pick = rng_() % 3;
            if (pick == 0) return kEdges[rng_() % (sizeof kEdges / sizeof kEdges[0])];
            if (pick == 1) return static_cast<i32>(rng_() % (1u << 20));
            return static_cast<i32>(rng_());
        };
        return AWB_GAIN_T{v(), v(), v()};
    }
    std::mt19937& rng_;
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> in_;
    std::vector<uint16_t> buf_[2];
};

void random_tuning(std::mt19937& rng) {
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    auto band = [&](u32* b, u32 lo, u32 span) {
        b[0] = lo + rng() % span;
        b[1] = b[0] + rng() % (4 * span);
        if (rng() % 10 == 0) b[0] = 0, b[1] = 0xffffffffu;
        if (rng() % 10 == 0) b[0] = 0xfffffffeu, b[1] = 0xffffffffu;
    };
    band(t.GR_ratio_main, 30, 100);
    band(t.GB_ratio_main, 30, 100);
    band(t.GR_ratio_th_sub, 200, 400);
    band(t.GB_ratio_th_sub, 200, 400);
    band(t.WP_Y_th, 50000, 1000000);
    // Tunings often use one band for both ratios.
    if (rng() % 3 == 0) std::memcpy(t.GB_ratio_main, t.GR_ratio_main, sizeof t.GR_ratio_main);
    if (rng() % 3 == 0) std::memcpy(t.GB_ratio_th_sub, t.GR_ratio_th_sub, sizeof t.GR_ratio_th_sub);
    t.WP_area_hit_ratio = static_cast<u8>(rng() % 4 == 0 ? 1 : 0);
    t.PP_ratio_table[0] = static_cast<u8>(rng() % 5);
    t.PP_ratio_table[1] = static_cast<u8>(rng() % 10);
    gPPTuningParam.u4YLowTh = rng() % 40;
    gPPTuningParam.u4YHighTh = 150 + rng() % 200;
    gSyncResult[1].rAwbGain = AWB_GAIN_T{static_cast<i32>(400 + rng() % 600), 512, static_cast<i32>(400 + rng() % 600)};
}

// A frame of random grids, statistics, windows, pre-gains and tuning.
void random_frame(Frame& f, std::mt19937& rng) {
    f.randomize();
    random_tuning(rng);
}

// The white-point method's planes, area tables and result against the plain reference.
void ExpectWhitePoint(const AWB_SYNC_RESULT& res, const WpRef& want, int k) {
    ASSERT_EQ(std::memcmp(&gAWBChildBlk_main[0][0], want.planes[0].data(), 4 * kN * sizeof(u32)), 0) << k;
    ASSERT_EQ(std::memcmp(&gAWBChildBlk_sub[0][0], want.planes[1].data(), 4 * kN * sizeof(u32)), 0) << k;
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_main, want.counts[0], sizeof want.counts[0]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_sub, want.counts[1], sizeof want.counts[1]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rAreaWP_ApplyWBGain_info_main, want.sums[0], sizeof want.sums[0]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rAreaWP_info_sub, want.sums[1], sizeof want.sums[1]), 0) << k;
    ASSERT_EQ(res.rAwbGain.i4R, want.gain.i4R) << k;
    ASSERT_EQ(res.rAwbGain.i4G, want.gain.i4G) << k;
    ASSERT_EQ(res.rAwbGain.i4B, want.gain.i4B) << k;
}

// Runs the white-point method on the frame and compares it with the plain reference.
void ExpectWhitePointOf(Frame& f, int k) {
    const WpRef want = reference_white_point(f.map, f.in());
    AWB_SYNC_RESULT res{};
    SyncAwbWhitePoint(&f.map, &f.in(), res);
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePoint(res, want, k));
}

// Runs the child-block statistics on the frame and compares them and the window with the
// plain walk.
void ExpectChildStatsMatch(Frame& f, int k) {
    std::memcpy(&gSyncAwbInputInfo, &f.in(), sizeof gSyncAwbInputInfo);
    const StatsRef want = reference_child_stats(f.map, f.in());
    SyncAwbAdvPPChildStats(&f.map, &f.in());
    ASSERT_EQ(std::memcmp(&gAdvPPInfo, want.info, sizeof want.info), 0) << k;
    const u32 win[4] = {g_u4LU_x, g_u4LU_y, g_u4RD_x, g_u4RD_y};
    ASSERT_EQ(std::memcmp(win, want.window, sizeof win), 0) << k;
}

// ---- the randomized cases: each builds one frame (from the case's generator) and checks it ----

// Sequences of frames: planes, areas and result against the plain reference, IsFreeRun left as
// it was, and the debug line on every fifth frame.
void white_point_sequences(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    bDbgSyncAwb = static_cast<u32>(k % 5 == 0);
    const WpRef want = reference_white_point(f.map, f.in());
    AWB_SYNC_RESULT res;
    std::memset(&res, 0x5a, sizeof res);
    const i32 freeRun = res.IsFreeRun;
    vyr3a_test::LogCapture cap;
    SyncAwbWhitePoint(&f.map, &f.in(), res);
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePoint(res, want, k));
    ASSERT_EQ(res.IsFreeRun, freeRun) << k;
    std::vector<std::string> lines;
    if (bDbgSyncAwb) {
        char line[160];
        std::snprintf(line, sizeof line, "[%s] Child block number main=(%d,%d) main2=(%d,%d)", "SyncAwbWhitePoint",
                      5 * f.in().rMainCam.u4ParentBlkNumX, 5 * f.in().rMainCam.u4ParentBlkNumY,
                      5 * f.in().rMain2Cam.u4ParentBlkNumX, 5 * f.in().rMain2Cam.u4ParentBlkNumY);
        lines.push_back(line);
    }
    ASSERT_EQ(cap.messages(), lines) << k;
}

// Blocks whose ratio lands exactly on, just inside and just outside each band edge.
void white_band_edges(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    t.WP_Y_th[0] = 0, t.WP_Y_th[1] = 0xffffffffu;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        cam.rPregain2 = AWB_GAIN_T{1, 1, 1};
        const u32* gr = c == 0 ? t.GR_ratio_main : t.GR_ratio_th_sub;
        const u32 scale = c == 0 ? 100 : 512;
        uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
        const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
        for (size_t i = 0; i < n; ++i) {
            const u32 r = 1 + rng() % 300;
            const u32 edge = gr[rng() % 2] + (rng() % 3) - 1;  // quotient near an edge
            const uint64_t g = (static_cast<uint64_t>(edge) * r + rng() % r) / scale + rng() % 2;
            b[i * 4] = static_cast<uint16_t>(r);
            b[i * 4 + 1] = static_cast<uint16_t>(g > 65535 ? 65535 : g);
            b[i * 4 + 2] = static_cast<uint16_t>(r);
        }
    }
    const WpRef want = reference_white_point(f.map, f.in());
    AWB_SYNC_RESULT res{};
    SyncAwbWhitePoint(&f.map, &f.in(), res);
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_main, want.counts[0], sizeof want.counts[0]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_sub, want.counts[1], sizeof want.counts[1]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rAreaWP_info_sub, want.sums[1], sizeof want.sums[1]), 0) << k;
}

// Ratio bands that no quotient can lie in (a low edge at the top of the range, or edges
// too close), the widest ones and a few ordinary ones, on random frames.
const u32 bands[][2] = {
    {0xffffffffu, 0xffffffffu}, {0xfffffffeu, 0xffffffffu}, {0, 0xffffffffu}, {0, 1}, {7, 7}, {0, 2}, {100, 90000},
    {0xfffffffdu, 0xffffffffu}};
void white_band_extremes(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    u32* edges[4] = {t.GR_ratio_main, t.GB_ratio_main, t.GR_ratio_th_sub, t.GB_ratio_th_sub};
    for (u32* e : edges) {
        const u32* b = bands[rng() % (sizeof bands / sizeof bands[0])];
        e[0] = b[0], e[1] = b[1];
    }
    if (k % 2 == 0) t.WP_Y_th[0] = 0, t.WP_Y_th[1] = 0xffffffffu;
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePointOf(f, k));
}

void child_statistics(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    ASSERT_NO_FATAL_FAILURE(ExpectChildStatsMatch(f, k));
}

// Large levels and pre-gains put candidates on both sides of the 32-bit limits of the white
// kernel (its segments are then redone block by block); child thresholds sit exactly on the
// scaled levels of the blocks, and pre-gains at the kernels' range edges.
void white_limits_and_child_thresholds(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    if (k % 2 == 0) t.WP_Y_th[0] = 0, t.WP_Y_th[1] = 0xffffffffu;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        const i32 big[] = {65535, 40000, 1 << 20, (1 << 20) - 1, 5000};
        cam.rPregain2 = AWB_GAIN_T{big[rng() % 5], big[rng() % 5], big[rng() % 5]};
        uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
        const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
        for (size_t i = 0; i < n; ++i)
            for (int ch = 0; ch < 3; ++ch)
                if (rng() % 4 == 0) b[i * 4 + ch] = static_cast<uint16_t>(rng() % 3 == 0 ? 65535 : rng() % 70000);
    }
    const SYNC_AWB_CAM_INFO_STRUCT& m = f.in().rMainCam;
    const uint16_t* mb = static_cast<const uint16_t*>(m.pAaoBuf);
    const u32 pick = rng() % 25;
    gPPTuningParam.u4YLowTh = (((mb[pick * 4 + 1] + 8u) >> 4) * ex::u32(m.rPregain2.i4G)) >> 9;
    gPPTuningParam.u4YHighTh = (((mb[pick * 4] + 8u) >> 4) * ex::u32(m.rPregain2.i4R)) >> 9;
    if (k % 5 == 0) gPPTuningParam.u4YHighTh = 0;
    if (k % 7 == 0) gPPTuningParam.u4YLowTh = 0xffffffffu;

    const WpRef want = reference_white_point(f.map, f.in());
    AWB_SYNC_RESULT res{};
    SyncAwbWhitePoint(&f.map, &f.in(), res);
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_main, want.counts[0], sizeof want.counts[0]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rWPArea_WPCount_sub, want.counts[1], sizeof want.counts[1]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rAreaWP_ApplyWBGain_info_main, want.sums[0], sizeof want.sums[0]), 0) << k;
    ASSERT_EQ(std::memcmp(g_rAreaWP_info_sub, want.sums[1], sizeof want.sums[1]), 0) << k;
    ASSERT_EQ(std::memcmp(&gAWBChildBlk_sub[0][0], want.planes[1].data(), 4 * kN * sizeof(u32)), 0) << k;

    std::memcpy(&gSyncAwbInputInfo, &f.in(), sizeof gSyncAwbInputInfo);
    const StatsRef stats = reference_child_stats(f.map, f.in());
    SyncAwbAdvPPChildStats(&f.map, &f.in());
    ASSERT_EQ(std::memcmp(&gAdvPPInfo, stats.info, sizeof stats.info), 0) << k;
}

// The usual green pre-gain of 512 (taken as a shift), full grids with windows whose edges
// fall inside a group of eight or four blocks (so the last columns of a row are masked),
// wholly inside a 40-column segment, or covering it; levels beyond the white kernel's
// limits outside the luma band. Planes, areas, the child statistics and their window.
void green_512_and_window_edges(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    if (k % 3 == 0) t.WP_Y_th[0] = 50000, t.WP_Y_th[1] = 1500000;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        if (k % 4 != 3) cam.rPregain2.i4G = 512;
        if (k % 8 == 5) {
            // A few huge levels: over the limits, but outside the luma band.
            uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
            const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
            for (size_t i = 0; i < n; i += 1 + rng() % 40) b[i * 4] = 65535, b[i * 4 + 1] = 60000;
        }
    }
    const i32 x0 = static_cast<i32>(rng() % 50), x1 = x0 + 1 + static_cast<i32>(rng() % (121 - x0));
    const i32 y0 = static_cast<i32>(rng() % 40), y1 = y0 + 1 + static_cast<i32>(rng() % (91 - y0));
    f.map.rMainLU = {x0, y0};
    f.map.rMainRD = {x1, y1};
    f.map.rMain2LU = {k % 2 ? 0 : x1 / 3, y0 / 2};
    f.map.rMain2RD = {k % 2 ? x1 : 119 - (x0 % 8), y1};
    f.in().rLocationTrans.CamFovRatio = k % 5 == 0 ? 32 : 40;

    ASSERT_NO_FATAL_FAILURE(ExpectWhitePointOf(f, k));

    ASSERT_NO_FATAL_FAILURE(ExpectChildStatsMatch(f, k));
}

// Raw levels exactly at, one below and one above the largest level whose pre-gained value
// stays within the white kernel's 32-bit limit (per channel, for ordinary, zero, negative
// and 512 gains), and luma bands whose edges lie around 2^31; planes, areas and result.
void white_channel_limits(Frame& f, std::mt19937& rng, int k) {
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    const u32 yEdges[] = {0x7ffffffeu, 0x7fffffffu, 0x80000000u, 0x80000001u, 0xfffffffeu, 0u, 1u, 100000u};
    if (k % 3 == 0) t.WP_Y_th[0] = yEdges[rng() % 8], t.WP_Y_th[1] = yEdges[rng() % 8];
    if (k % 3 == 1) t.WP_Y_th[0] = 0, t.WP_Y_th[1] = 0xffffffffu;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        const u32* gr = c == 0 ? t.GR_ratio_main : t.GR_ratio_th_sub;
        const u32* gb = c == 0 ? t.GB_ratio_main : t.GB_ratio_th_sub;
        const u32 scale = c == 0 ? 100 : 512;
        const i32 gains[] = {1000, 512, 40000, 0, -3, 65535, 1, 300};
        cam.rPregain2 = AWB_GAIN_T{gains[rng() % 8], k % 2 ? 512 : gains[rng() % 8], gains[rng() % 8]};
        if (gr[1] <= gr[0] + 1 || gb[1] <= gb[0] + 1) continue;
        if (k % 3 == 2) {
            // Greens of 512 x A and 512 x B on either side of the luma band's edges, with the
            // ratios inside their bands.
            const u32 A = 200 + rng() % 1000, B = A + 1 + rng() % 2000;
            t.WP_Y_th[0] = 512 * A - (rng() % 2), t.WP_Y_th[1] = 512 * B + (rng() % 2);
            cam.rPregain2 = AWB_GAIN_T{16, 512, 16};
            uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
            const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
            for (size_t i = 0; i < n; ++i) {
                if (rng() % 2) continue;
                const uint64_t g = rng() % 2 ? A : B;
                const uint64_t mr = gr[0] / 2 + gr[1] / 2 + 1, mb = gb[0] / 2 + gb[1] / 2 + 1;
                const uint64_t r = g * 512 * scale / mr / 16, bl = g * 512 * scale / mb / 16;
                b[i * 4] = static_cast<uint16_t>(r < 1 ? 1 : (r > 65535 ? 65535 : r));
                b[i * 4 + 1] = static_cast<uint16_t>(g);
                b[i * 4 + 2] = static_cast<uint16_t>(bl < 1 ? 1 : (bl > 65535 ? 65535 : bl));
            }
            continue;
        }
        u32 lim = 0x7fffffffu / gr[1];
        if (0x7fffffffu / gb[1] < lim) lim = 0x7fffffffu / gb[1];
        if (0x7fffffffu / scale < lim) lim = 0x7fffffffu / scale;
        const i32 p[3] = {cam.rPregain2.i4R, cam.rPregain2.i4G, cam.rPregain2.i4B};
        uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
        const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
        for (size_t i = 0; i < n; ++i) {
            if (rng() % 3 != 0) continue;
            const int ch = static_cast<int>(rng() % 3);
            if (p[ch] <= 0) {
                b[i * 4 + ch] = static_cast<uint16_t>(rng() % 3);
                continue;
            }
            const u32 top = lim / ex::u32(p[ch]) + (rng() % 3) - 1;
            b[i * 4 + ch] = static_cast<uint16_t>(top > 65535 ? 65535 : top);
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePointOf(f, k));
}

// With red and blue pre-gains of at most 32767 the kernel multiplies 16-bit pairs, which
// holds for levels below 32768 only: levels of 32767, 32768 and 65535 in any channel, inside,
// across and outside the windows, must give the planes, areas and result of the plain code.
void small_gain_fill(Frame& f, std::mt19937& rng, int k) {
    const i32 gains[] = {1000, 512, 900, 32767, 1, 0};
    const uint16_t levels[] = {32767, 32768, 65535, 32766, 1200};
    random_frame(f, rng);
    if (k % 2 == 0) gWPTuningParam.WP_Y_th[0] = 0, gWPTuningParam.WP_Y_th[1] = 0xffffffffu;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        cam.rPregain2 = AWB_GAIN_T{gains[rng() % 6], gains[rng() % 6], gains[rng() % 6]};
        uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
        const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
        const u32 every = 1 + rng() % 400;  // from a few blocks per frame to most of them
        for (size_t i = 0; i < n; ++i) {
            for (int ch = 0; ch < 3; ++ch) b[i * 4 + ch] = static_cast<uint16_t>(1000 + rng() % 200);
            if (rng() % every == 0) b[i * 4 + rng() % 4] = levels[rng() % 5];
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePointOf(f, k));
}

// Grey blocks (the same level in all three channels, equal pre-gains) are white for both
// cameras whatever their level, against the plain code, inside, across and outside the
// windows:
// - whole segments of 13106 .. 13109, or mixed with low levels: the kernel sums the levels
//   of five blocks per lane in 16 bits, which holds up to 13107 (the pre-gain is odd, so a
//   lost carry cannot vanish in the 32-bit sums);
// - greens at, next to and one off both edges of the luma band;
// - some blocks a little bluer, white by G/B only when its band reaches further than G/R's.
void grey_blocks(Frame& f, std::mt19937& rng, int k) {
    const uint16_t levels[] = {13106, 13107, 13108, 13109, 40, 6515, 6516};
    const i32 p = 515;
    random_frame(f, rng);
    SYNC_AWB_WP_TUNING_STRUCT& t = gWPTuningParam;
    const bool edges = k % 4 == 3;
    const u32 L1 = 100 + rng() % 3000, L2 = L1 + 2 + rng() % 3000;
    t.WP_Y_th[0] = edges ? ex::u32(p) * L1 - k / 4 % 2 : 0;
    t.WP_Y_th[1] = edges ? ex::u32(p) * L2 + k / 8 % 2 : 0xffffffffu;
    t.GR_ratio_main[0] = t.GB_ratio_main[0] = 80, t.GR_ratio_main[1] = 125, t.GB_ratio_main[1] = k % 2 ? 130 : 125;
    t.GR_ratio_th_sub[0] = t.GB_ratio_th_sub[0] = 410, t.GR_ratio_th_sub[1] = 640;
    t.GB_ratio_th_sub[1] = k % 2 ? 680 : 640;
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? f.in().rMainCam : f.in().rMain2Cam;
        cam.rPregain2 = AWB_GAIN_T{p, p, p};
        uint16_t* b = static_cast<uint16_t*>(cam.pAaoBuf);
        const size_t n = static_cast<size_t>(25) * cam.u4ParentBlkNumX * cam.u4ParentBlkNumY;
        const uint16_t mostly = levels[k % 4];
        for (size_t i = 0; i < n; ++i) {
            uint16_t v = k % 8 < 4 ? mostly : levels[rng() % 7];
            if (edges) v = static_cast<uint16_t>((rng() % 2 ? L1 : L2) + rng() % 3 - 1);
            b[i * 4] = b[i * 4 + 1] = b[i * 4 + 2] = v;
            // G/B of about 127 (main) or 650 (main2).
            if (rng() % 4 == 0) b[i * 4 + 2] = static_cast<uint16_t>(c == 0 ? v * 100u / 127u : v * 512u / 650u);
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectWhitePointOf(f, k));
}
// The parent-block sums of gain blending against the plain rule's: counts of 0 and negative
// counts, INT_MIN / -1, levels whose 4 x wraps, light modes outside 0..7, grids of every width.
void blending_sums(Frame&, std::mt19937& rng, int k) {
    // Levels whose 4 x lies on either side of 2^24 (single or double precision quotients).
    const i32 levels[] = {0,
                          1,
                          -1,
                          INT32_MIN,
                          INT32_MAX,
                          1 << 29,
                          (1 << 29) - 1,
                          -(1 << 29),
                          1 << 22,
                          (1 << 22) - 1,
                          -(1 << 22),
                          -(1 << 22) + 1,
                          4194301};
    const i32 counts[] = {0, 1, -1, 25, 24, 7, INT32_MIN, INT32_MAX, 3, 1 << 24, (1 << 24) - 1, -((1 << 24) - 1)};
    std::unique_ptr<SYNC_AWB_INPUT_INFO_STRUCT> in(new SYNC_AWB_INPUT_INFO_STRUCT);
    std::memset(in.get(), 0, sizeof *in);
    for (int c = 0; c < 2; ++c) {
        SYNC_AWB_CAM_INFO_STRUCT& cam = c == 0 ? in->rMainCam : in->rMain2Cam;
        cam.u4ParentBlkNumX = 1 + rng() % 27;
        cam.u4ParentBlkNumY = 1 + rng() % 27;
        for (int i = 0; i < 8; ++i) cam.i4LightModeP0[i] = static_cast<i32>(rng() % 30);
        cam.rPregain1 = AWB_GAIN_T{static_cast<i32>(rng() % 1000), 512, static_cast<i32>(1 + rng() % 1000)};
        cam.rAwbGain = AWB_GAIN_T{static_cast<i32>(400 + rng() % 600), 512, static_cast<i32>(400 + rng() % 600)};
        const bool wild = rng() % 3 == 0;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                cam.i4ParentBlkLightMode[y][x] = wild && rng() % 4 == 0 ? static_cast<i32>(rng()) - 4
                                                                        : static_cast<i32>(rng() % 9);
                cam.i4ParentBlkCount[y][x] = wild ? counts[rng() % 12] : static_cast<i32>(rng() % 26);
                i32* v[3] = {&cam.i4ParentBlkR[y][x], &cam.i4ParentBlkG[y][x], &cam.i4ParentBlkB[y][x]};
                for (i32* p : v)
                    *p = wild ? (rng() % 2 ? levels[rng() % 13] : static_cast<i32>(rng()))
                              : static_cast<i32>(rng() % 6400);
            }
    }
    BlendingTh[0] = static_cast<i32>(rng() % 20);
    BlendingTh[1] = rng() % 5 == 0 ? INT32_MIN : static_cast<i32>(rng() % 200);
    BlendingTh[2] = static_cast<i32>(rng() % 60);
    BlendingTh[3] = static_cast<i32>(rng() % 300);
    bDbgSyncAwb = static_cast<u32>(k % 3 == 0);
    gSyncResult[0].rAwbGain = AWB_GAIN_T{600, 512, 700};

    // The plain rule first, then the kernels chosen.
    const KernelChoice chosen = platform::kernel_choice();
    SYNC_AWB_BLEND_INFO_STRUCT info[2];
    AWB_SYNC_RESULT res[2];
    std::vector<std::string> logs[2];
    for (int run = 0; run < 2; ++run) {
        platform::set_kernel_choice(run == 0 ? KernelChoice::plain : chosen);
        vyr3a_test::LogCapture cap;
        std::memset(&res[run], 0, sizeof res[run]);
        SyncAwbBlending(in.get(), res[run]);
        info[run] = gBlendInfo;
        logs[run] = cap.messages();
    }
    ASSERT_EQ(std::memcmp(&info[0], &info[1], sizeof info[0]), 0) << k;
    ASSERT_EQ(std::memcmp(&res[0], &res[1], sizeof res[0]), 0) << k;
    ASSERT_EQ(logs[0].size(), logs[1].size()) << k;
    for (size_t i = 0; i < logs[0].size(); ++i) ASSERT_EQ(logs[0][i], logs[1][i]) << k;
}

struct RandomCase {
    const char* name;
    unsigned seed;
    int frames;
    void (*frame)(Frame& f, std::mt19937& rng, int k);
    // The case compares the kernels chosen with the library's own plain rule (not with a
    // straightforward version of its own), so under the plain choice it has nothing to compare.
    bool against_plain_rule = false;
};

// The case's name in the test listing and failure messages.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

const RandomCase kRandomCases[] = {
    {"WhitePointMatchesClearFillScanOnRandomFrameSequences", 99, 300, white_point_sequences},
    {"WhiteBandDecisionsMatchTheDivisionAtTheirEdges", 5, 300, white_band_edges},
    {"WhiteBandsAtTheirExtremesMatchTheDivision", 17, 200, white_band_extremes},
    {"ChildStatisticsMatchThePlainWalkOnRandomFrames", 123, 700, child_statistics},
    {"WhiteKernelLimitsAndChildThresholdEdges", 2024, 200, white_limits_and_child_thresholds},
    {"GreenGainOf512AndWindowEdgesInsideGroups", 512, 240, green_512_and_window_edges},
    {"WhiteChannelLimitsAndLumaBandsOverSignBit", 4242, 300, white_channel_limits},
    {"SmallGainFillWithLevelsAroundTheSignedHalfword", 5150, 200, small_gain_fill},
    {"GreyBlocksAt16BitSumLumaEdgesAndBandGaps", 1310, 160, grey_blocks},
    {"BlendingSumsMatchThePlainLoopsOnRandomParentBlocks", 31, 400, blending_sums, true},
};

const KernelChoice kKernelChoices[] = {KernelChoice::best, KernelChoice::v128, KernelChoice::plain};

const char* kernel_name(KernelChoice k) {
    return k == KernelChoice::best ? "Best" : (k == KernelChoice::v128 ? "V128" : "Plain");
}

// Every case under every kernel choice: the case's frames, one after the other, from the
// state a reset leaves.
class AwbKernelsRandom : public ::testing::TestWithParam<std::tuple<KernelChoice, RandomCase>> {
protected:
    void SetUp() override { platform::set_kernel_choice(std::get<0>(GetParam())); }
    void TearDown() override {
        platform::set_kernel_choice(KernelChoice::best);
        bDbgSyncAwb = 0;
    }
};

TEST_P(AwbKernelsRandom, MatchesThePlainRule) {
    const RandomCase& c = std::get<1>(GetParam());
    if (c.against_plain_rule && std::get<0>(GetParam()) == KernelChoice::plain)
        GTEST_SKIP() << "the plain rule against itself";
    vyr3a_test::ResetAwbState();
    std::mt19937 rng(c.seed);
    Frame f(rng);
    for (int k = 0; k < c.frames; ++k) {
        c.frame(f, rng, k);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(KernelsAndCases, AwbKernelsRandom,
                         ::testing::Combine(::testing::ValuesIn(kKernelChoices), ::testing::ValuesIn(kRandomCases)),
                         [](const ::testing::TestParamInfo<AwbKernelsRandom::ParamType>& info) {
                             return std::string(kernel_name(std::get<0>(info.param))) + "_" +
                                    std::get<1>(info.param).name;
                         });

TEST(AwbKernels, FirstRawLevelOfAThresholdMatchesASearchOfTheScaledLevels) {
    // The raw-level bounds of the child-statistics walk: the smallest level whose scaled value
    // reaches t, against a search over the (non-decreasing) scaled levels themselves.
    auto scaled = [](u32 v, i32 p) { return ex::shr(ex::umul(ex::shr(v + 8u, 4), ex::u32(p)), 9); };
    auto search = [&](u32 t, i32 p) {
        u32 lo = 0, hi = 65536;
        while (lo < hi) {
            const u32 mid = (lo + hi) / 2;
            if (scaled(mid, p) >= t) hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    std::mt19937 rng(31);
    const i32 gains[] = {0, 1, 2, 511, 512, 513, 1000, 32767, 65535, (1 << 20) - 1};
    for (const i32 p : gains) {
        const u32 top = scaled(65535, p);
        std::vector<u32> ts = {0, 1, 2, top, top + 1, top > 0 ? top - 1 : 0, 0xffffffffu};
        for (int k = 0; k < 200; ++k) ts.push_back(rng() % (top + 2));
        for (int k = 0; k < 20; ++k) ts.push_back(scaled(rng() % 65536, p));
        for (const u32 t : ts) EXPECT_EQ(AwbChildFirstLevel(t, p), search(t, p)) << "t " << t << " p " << p;
    }
}

}  // namespace
