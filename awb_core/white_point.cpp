// White-point sync: copies both cameras' child blocks, pre-gained, onto the fixed 120 x 90
// planes, counts near-white blocks per area of a 3 x 3 split inside each camera's mapped
// window, and blends the white-point gain of the areas both cameras agree on into the
// blending result.
#include "awb_core/white_point.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif
#if VYR3A_NEON_KERNELS
#include <arm_neon.h>
#endif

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


// Extent (rows, columns) of the plane entries each camera's plane set may hold non-zero; the
// entries beyond it are zero. The planes start zero when the library is loaded.
u32 gFilledRows[2] = {0, 0};
u32 gFilledCols[2] = {0, 0};

i32 hold(i32 v, i32 hi) { return ex::clamp<i32>(v, 0, hi); }

struct Band {
    const u32* lo_hi;
};

// lo < (g * scale) / r < hi, with the product and the quotient formed in 64 bits from the
// unsigned plane values and compared unsigned (r = 0 gives the quotient 0). Decided without the
// division: the quotient lies inside exactly when (lo + 1) * r <= g * scale < hi * r, all three
// products exact in 64 bits; r = 0 fails the upper test as the quotient 0 fails lo < 0.
bool ratio_in_band(u32 g, u32 r, i32 scale, const Band& band) {
    const uint64_t p = ex::umulw(g, ex::u32(scale));
    return p >= ex::umulw(band.lo_hi[0], r) + r && p < ex::umulw(band.lo_hi[1], r);
}

// How one camera's window is scanned for white blocks. `scale` is the unit of the G/R and G/B
// ratios (100 for main, 512 for main2); `gain` is applied to the summed levels (main only).
// The area sums are 64-bit and wrap at 64 bits.
struct Scan {
    const SYNC_AWB_POINT_T* lu;
    const SYNC_AWB_POINT_T* rd;
    i32 scale;
    Band gr, gb;
    const AWB_GAIN_T* gain;
    u32* counts;
    uint64_t (*sums)[3];
};

// Columns xs <= x < xe of one row filled block by block: each plane value the low 32 bits of
// level x pre-gain, as ex::mul gives it, and the x level as it stands.
void fill_exact(const uint16_t* src, u32* planes, u32 e0, u32 xs, u32 xe, const AWB_GAIN_T& p) {
    for (u32 x = xs; x < xe; ++x) {
        const uint16_t* blk = src + static_cast<size_t>(x) * 4;
        planes[e0 + x] = ex::u32(ex::mul(blk[0], p.i4R));
        planes[kPlaneSize + e0 + x] = ex::u32(ex::mul(blk[1], p.i4G));
        planes[2 * kPlaneSize + e0 + x] = ex::u32(ex::mul(blk[2], p.i4B));
        planes[3 * kPlaneSize + e0 + x] = blk[3];
    }
}

// Adds `n` white blocks with these summed plane values to area a of the camera's tables (main's
// sums are taken with its gain's 32-bit pattern: the sum of gain x v wrapped to 64 bits is
// gain x (the sum of v), wrapped).
// Kept inline: as a call it changes how the AVX2 kernel's loop is compiled and slows it by ~5 %.
inline __attribute__((always_inline)) void add_to_area(const Scan& sc, u32 a, u32 n, uint64_t r, uint64_t g,
                                                       uint64_t b) {
    sc.counts[a] += n;
    if (sc.gain) {
        sc.sums[a][0] += ex::umul64(ex::u32(sc.gain->i4R), r);
        sc.sums[a][1] += ex::umul64(ex::u32(sc.gain->i4G), g);
        sc.sums[a][2] += ex::umul64(ex::u32(sc.gain->i4B), b);
    } else {
        sc.sums[a][0] += r;
        sc.sums[a][1] += g;
        sc.sums[a][2] += b;
    }
}

// The white test of one row's columns x0 <= x < x1 as the plain walk does it, counting and
// summing into the camera's areas.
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

// 0: the processor's best kernel, 1: no AVX2 or NEON kernel (tests pin one).
int gWpFastKernel = 0;

[[maybe_unused]] bool use_wide() { return vyr3a::platform::wide_kernels(gWpFastKernel); }

#if VYR3A_NEON_KERNELS
// lo < p / d < hi for two lanes of the 64-bit products p = G * scale (G, scale < 2^32): exactly
// (lo + 1) * d <= p < hi * d in exact 64-bit products (l = lo + 1, h = hi), as ratio_in_band
// decides it, a divisor d = 0 included; dl is the divisor of the low edge, dh that of the high
// one (the same d for one band).
inline uint64x2_t band2(uint64x2_t p, uint32x2_t dl, uint32x2_t dh, uint32x2_t l, uint32x2_t h) {
    return vandq_u64(vcgeq_u64(p, vmull_u32(dl, l)), vcltq_u64(p, vmull_u32(dh, h)));
}
// The same for four lanes, p given as its low (pl) and high (ph) pairs.
inline uint32x4_t band4(uint64x2_t pl, uint64x2_t ph, uint32x4_t dl, uint32x4_t dh, uint32x2_t l, uint32x2_t h) {
    return vcombine_u32(vmovn_u64(band2(pl, vget_low_u32(dl), vget_low_u32(dh), l, h)),
                        vmovn_u64(band2(ph, vget_high_u32(dl), vget_high_u32(dh), l, h)));
}

// plain_scan_row four blocks at a time: the luma band on G, then both ratio bands by exact
// 64-bit products. With the same band for both ratios, l * R <= p and l * B <= p is
// l * max(R, B) <= p, and p < h * R and p < h * B is p < h * min(R, B) (l, h >= 0, products
// exact). The white blocks' plane values add up in 64-bit lanes (pairwise), and go into their
// area once per 40-column segment (main's gain then taken once: the wrapped sum of gain x v is
// gain x (the sum of v), wrapped at 64 bits).
template <bool kSameBands>
void scan_row_neon(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
    const u32* const P0 = planes;
    const u32* const P1 = planes + kPlaneSize;
    const u32* const P2 = planes + 2 * kPlaneSize;
    const u32 grLo = sc.gr.lo_hi[0], gbLo = sc.gb.lo_hi[0];
    if (grLo == 0xffffffffu || gbLo == 0xffffffffu) return;  // no quotient lies above the top
    const uint32x4_t ylo = vdupq_n_u32(gWPTuningParam.WP_Y_th[0]), yhi = vdupq_n_u32(gWPTuningParam.WP_Y_th[1]);
    const u32 scale = ex::u32(sc.scale);
    const uint32x2_t lR = vdup_n_u32(grLo + 1), hR = vdup_n_u32(sc.gr.lo_hi[1]);
    const uint32x2_t lB = vdup_n_u32(gbLo + 1), hB = vdup_n_u32(sc.gb.lo_hi[1]);
    const u32 e0 = y * kPlaneW;
    const u32 rowArea = 3u * (y / kAreaH);
    for (u32 xs = x0; xs < x1;) {
        const u32 seg = xs / kAreaW;
        const u32 xe = x1 < (seg + 1) * kAreaW ? x1 : (seg + 1) * kAreaW;
        uint32x4_t cnt = vdupq_n_u32(0);
        uint64x2_t sr = vdupq_n_u64(0), sg = sr, sb = sr;
        u32 x = xs;
        for (; x + 4 <= xe; x += 4) {
            const uint32x4_t R = vld1q_u32(P0 + e0 + x), G = vld1q_u32(P1 + e0 + x), B = vld1q_u32(P2 + e0 + x);
            const uint32x4_t luma = vandq_u32(vcgtq_u32(G, ylo), vcltq_u32(G, yhi));
            const uint64x2_t pl = vmull_n_u32(vget_low_u32(G), scale), ph = vmull_high_n_u32(G, scale);
            const uint32x4_t bands = kSameBands ? band4(pl, ph, vmaxq_u32(R, B), vminq_u32(R, B), lR, hR)
                                                : vandq_u32(band4(pl, ph, R, R, lR, hR), band4(pl, ph, B, B, lB, hB));
            const uint32x4_t white = vandq_u32(luma, bands);
            cnt = vsubq_u32(cnt, white);
            sr = vpadalq_u32(sr, vandq_u32(white, R));
            sg = vpadalq_u32(sg, vandq_u32(white, G));
            sb = vpadalq_u32(sb, vandq_u32(white, B));
        }
        add_to_area(sc, rowArea + seg, vaddvq_u32(cnt), vaddvq_u64(sr), vaddvq_u64(sg), vaddvq_u64(sb));
        if (x < xe) plain_scan_row(planes, y, x, xe, sc);
        xs = xe;
    }
}
#endif

// The white test of one row's columns x0 <= x < x1 (planes already filled).
void scan_row(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
#if VYR3A_NEON_KERNELS
    if (use_wide()) {
        const bool same = sc.gr.lo_hi[0] == sc.gb.lo_hi[0] && sc.gr.lo_hi[1] == sc.gb.lo_hi[1];
        return same ? scan_row_neon<true>(planes, y, x0, x1, sc) : scan_row_neon<false>(planes, y, x0, x1, sc);
    }
#endif
    plain_scan_row(planes, y, x0, x1, sc);
}

// The white test of one camera rewritten for eight blocks at a time, on pr = G * scale. For
// 0 <= G * scale < 2^31 - 1 and 0 <= R < 2^31 the quotient (G * scale) / R lies strictly inside
// (lo, hi) exactly when (lo + 1) * R <= pr < hi * R (R = 0 gives 0, never inside), and with
// R <= lim = (2^31 - 1) / hi both products stay below 2^31, so 32-bit signed multiplies and
// compares decide it. With scale > 0 the luma band ylo < G < yhi is (ylo + 1) * scale <= pr <
// yhi * scale, the two bounds held at 2^31 - 1 (pr stays below it). So a block fails when the
// largest of (lR * R, lB * B, yL) exceeds pr and passes when the smallest of (hR * R, hB * B, yH)
// exceeds it. A 40-column segment holding a candidate beyond those limits is scanned again
// block by block with ratio_in_band.
struct WhiteTest {
    bool any;  // false: a band is empty, so no block can be white
    i32 yL, yH;
    u32 lR, hR, lB, hB;
    u32 limR, limB, limG;
};

[[maybe_unused]] WhiteTest white_test(const Scan& sc) {
    WhiteTest w{};
    const u32 ylo = gWPTuningParam.WP_Y_th[0], yhi = gWPTuningParam.WP_Y_th[1];
    const u32* gr = sc.gr.lo_hi;
    const u32* gb = sc.gb.lo_hi;
    w.any = sc.scale > 0 && yhi > ylo && yhi - ylo >= 2 && gr[1] > gr[0] && gr[1] - gr[0] >= 2 && gb[1] > gb[0] &&
            gb[1] - gb[0] >= 2;
    if (!w.any) return w;
    const uint64_t scale = ex::u32(sc.scale), top = 0x7fffffffu;
    const uint64_t yL = (static_cast<uint64_t>(ylo) + 1u) * scale, yH = static_cast<uint64_t>(yhi) * scale;
    w.yL = ex::s32(static_cast<u32>(yL < top ? yL : top));
    w.yH = ex::s32(static_cast<u32>(yH < top ? yH : top));
    w.lR = gr[0] + 1;
    w.hR = gr[1];
    w.lB = gb[0] + 1;
    w.hB = gb[1];
    w.limR = 0x7fffffffu / w.hR;
    w.limB = 0x7fffffffu / w.hB;
    w.limG = 0x7ffffffeu / static_cast<u32>(scale);
    return w;
}

#if VYR3A_AVX2_KERNELS
__attribute__((target("avx2"))) inline u32 hsum(__m256i v) {
    const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i t = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    return ex::u32(_mm_cvtsi128_si32(_mm_add_epi32(t, _mm_shuffle_epi32(t, 0xb1))));
}

// Eight blocks of a row as four 32-bit lanes each, in block order: the 128-bit halves are
// loaded as blocks 0-1 / 4-5 and 2-3 / 6-7, so the even and odd 32-bit lanes of the two
// (rg = r | g << 16 and bx = b | x << 16) come out in order from one shuffle each. The plane
// values are the low 32 bits of the 16 x 32-bit products, as ex::mul gives them. `raw` holds,
// per 16-bit lane, the larger of two blocks' raw levels (lanes 0, 1, 2 of each four: red,
// green, blue). With red and blue pre-gains of 0 .. 32767 (kSmallRB) their products are one
// multiply-add of the 16-bit pair (level, next level) with (gain, 0), and a green pre-gain of
// 512 one multiply-add with (0, 512): exact while those levels are below 32768, which the
// caller checks per segment on `raw` (a segment with a higher level is filled again exactly).
// Without kSmallRB a green pre-gain of 512 is a shift by 9, the same low 32 bits.
struct Eight {
    __m256i R, G, B, rg, bx, raw;
};

template <bool kGreen512, bool kSmallRB>
__attribute__((target("avx2"), always_inline)) inline Eight fill8(const uint16_t* p, u32* planes, u32 at,
                                                                  __m256i vpR, __m256i vpG, __m256i vpB) {
    const __m256i a = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), 1);
    const __m256i b = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
    Eight e;
    e.rg = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    e.bx = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xdd));
    const __m256i low = _mm256_set1_epi32(0xffff);
    e.R = kSmallRB ? _mm256_madd_epi16(e.rg, vpR) : _mm256_mullo_epi32(_mm256_and_si256(e.rg, low), vpR);
    if (kGreen512 && kSmallRB)
        e.G = _mm256_madd_epi16(e.rg, vpG);
    else if (kGreen512)
        e.G = _mm256_slli_epi32(_mm256_srli_epi32(e.rg, 16), 9);
    else
        e.G = _mm256_mullo_epi32(_mm256_srli_epi32(e.rg, 16), vpG);
    e.B = kSmallRB ? _mm256_madd_epi16(e.bx, vpB) : _mm256_mullo_epi32(_mm256_and_si256(e.bx, low), vpB);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + at), e.R);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + kPlaneSize + at), e.G);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + 2 * kPlaneSize + at), e.B);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes + 3 * kPlaneSize + at), _mm256_srli_epi32(e.bx, 16));
    e.raw = _mm256_max_epu16(a, b);
    return e;
}

// Per-segment sums of the white test: counts, the raw levels of the white blocks as 16-bit
// lanes (rg: red and green, bx: blue and a lane not used) and the largest raw levels seen.
// Five groups of levels at most 13107 add up in 16 bits without carrying; the caller checks
// that bound per segment with the others.
struct SegAcc {
    __m256i cnt, srg, sbx, top;
};

// The white test of eight blocks; `out` marks blocks outside the window (none when kAll). The
// largest raw levels are taken over all eight blocks, white or not: they only decide whether
// the segment is scanned again block by block, which gives the same result anyway. A scale of
// 512 is a shift by 9 (the same low 32 bits as the product). With the same band for G/R and
// G/B (kSameBands) the two products of each bound are one: R, B >= 0 and 0 < lR < hR, so
// max(lR * R, lR * B) = lR * max(R, B) and min(hR * R, hR * B) = hR * min(R, B).
template <bool kScale512, bool kSameBands, bool kAll>
__attribute__((target("avx2"), always_inline)) inline void white8(const Eight& e, __m256i out, __m256i scale,
                                                                  __m256i lR, __m256i hR, __m256i lB, __m256i hB,
                                                                  __m256i yL, __m256i yH, SegAcc& s) {
    const __m256i pr = kScale512 ? _mm256_slli_epi32(e.G, 9) : _mm256_mullo_epi32(e.G, scale);
    const __m256i lo = kSameBands ? _mm256_max_epi32(_mm256_mullo_epi32(_mm256_max_epi32(e.R, e.B), lR), yL)
                                  : _mm256_max_epi32(_mm256_max_epi32(_mm256_mullo_epi32(e.R, lR), _mm256_mullo_epi32(e.B, lB)), yL);
    const __m256i hi = kSameBands ? _mm256_min_epi32(_mm256_mullo_epi32(_mm256_min_epi32(e.R, e.B), hR), yH)
                                  : _mm256_min_epi32(_mm256_min_epi32(_mm256_mullo_epi32(e.R, hR), _mm256_mullo_epi32(e.B, hB)), yH);
    __m256i white = _mm256_andnot_si256(_mm256_cmpgt_epi32(lo, pr), _mm256_cmpgt_epi32(hi, pr));
    if (!kAll) white = _mm256_andnot_si256(out, white);
    s.top = _mm256_max_epu16(s.top, e.raw);
    s.cnt = _mm256_sub_epi32(s.cnt, white);
    s.srg = _mm256_add_epi16(s.srg, _mm256_and_si256(white, e.rg));
    s.sbx = _mm256_add_epi16(s.sbx, _mm256_and_si256(white, e.bx));
}

// Whether some 16-bit lane of `top` exceeds its lane of `lim`.
__attribute__((target("avx2"), always_inline)) inline bool beyond(__m256i top, __m256i lim) {
    const __m256i over = _mm256_xor_si256(_mm256_max_epu16(top, lim), lim);
    return !_mm256_testz_si256(over, over);
}

// Largest raw level of a channel whose pre-gained value stays at most `lim` (< 2^31): with
// 0 <= v <= lim / gain the product v * gain is exact and at most lim. A gain of 0 gives 0 for
// every level; a negative gain admits only level 0.
u32 raw_limit(i32 gain, u32 lim) {
    if (gain < 0) return 0;
    if (gain == 0) return 0xffff;
    const u32 q = lim / ex::u32(gain);
    return q < 0xffff ? q : 0xffff;
}

// Fills and scans the first `vecCols` (a multiple of 8) columns of every kept row, eight
// blocks at a time; the caller does the rest of each row. 8 | 40, so a group never straddles
// an area. The areas' sums are kept as sums of raw levels and taken times the pre-gains once
// at the end (then with main's gain as add_to_area does): every level the kernel sums has an
// exact plane value level x pre-gain below 2^31 (larger ones send their segment to the plain
// walk), so the 64-bit sum of the plane values is the pre-gain times the sum of the levels.
// Segments outside the window are only filled; those wholly inside it are tested without
// column masks.
template <bool kScale512, bool kGreen512, bool kSmallRB, bool kSameBands>
__attribute__((target("avx2"))) void fill_scan_avx2(const uint16_t* blocks, u32 cols, u32 rows, u32 vecCols,
                                                    u32* planes, u32 x0, u32 x1, u32 y0, u32 y1, const Scan& sc,
                                                    const AWB_GAIN_T& pre, const WhiteTest& wt) {
    constexpr bool kMaddG = kGreen512 && kSmallRB;
    const __m256i vpR = _mm256_set1_epi32(pre.i4R), vpB = _mm256_set1_epi32(pre.i4B);
    const __m256i vpG = kMaddG ? _mm256_set1_epi32(512 << 16) : _mm256_set1_epi32(pre.i4G);
    const __m256i yL = _mm256_set1_epi32(wt.yL), yH = _mm256_set1_epi32(wt.yH);
    const __m256i lR = _mm256_set1_epi32(ex::s32(wt.lR)), hR = _mm256_set1_epi32(ex::s32(wt.hR));
    const __m256i lB = _mm256_set1_epi32(ex::s32(wt.lB)), hB = _mm256_set1_epi32(ex::s32(wt.hB));
    u32 limAll = wt.limR < wt.limB ? wt.limR : wt.limB;
    if (wt.limG < limAll) limAll = wt.limG;
    // Raw levels within these keep every plane value of the segment at most limAll (x never
    // counts). The planes hold the low 32 bits of level * gain (green 512 shifted is the same).
    // The 16-bit sums need levels of at most 13107, which also keeps the multiply-add fills'
    // levels below 32768.
    const u32 kSum16 = 13107;
    const auto held = [&](i32 gain) {
        const u32 r = raw_limit(gain, limAll);
        return static_cast<short>(r < kSum16 ? r : kSum16);
    };
    const short limR = held(pre.i4R), limG = held(pre.i4G), limB = held(pre.i4B);
    const short madG = kMaddG ? 0x7fff : -1;
    const __m256i madLim = _mm256_setr_epi16(0x7fff, madG, 0x7fff, -1, 0x7fff, madG, 0x7fff, -1, 0x7fff, madG, 0x7fff,
                                             -1, 0x7fff, madG, 0x7fff, -1);
    const __m256i lim = _mm256_setr_epi16(limR, limG, limB, -1, limR, limG, limB, -1, limR, limG, limB, -1, limR, limG,
                                          limB, -1);
    const __m256i scale = _mm256_set1_epi32(sc.scale);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i vx0 = _mm256_set1_epi32(ex::s32(x0)), vx1m1 = _mm256_set1_epi32(ex::s32(x1 - 1));
    const __m256i low = _mm256_set1_epi32(0xffff);
    __m256i acc[kAreaNum][4];
    for (auto& a : acc)
        for (auto& v : a) v = _mm256_setzero_si256();

    for (u32 y = 0; y < rows; ++y) {
        const u32 e0 = y * kPlaneW;
        const uint16_t* src = blocks + static_cast<size_t>(y) * cols * 4;
        const bool rowIn = wt.any && y >= y0 && y < y1;
        const u32 rowArea = 3u * (y / kAreaH);
        for (u32 seg = 0; seg * kAreaW < vecCols; ++seg) {
            const u32 xs = seg * kAreaW, xe = xs + kAreaW < vecCols ? xs + kAreaW : vecCols;
            if (!rowIn || xe <= x0 || xs >= x1) {
                __m256i top = _mm256_setzero_si256();
                for (u32 x = xs; x < xe; x += 8) {
                    const Eight e = fill8<kGreen512, kSmallRB>(src + static_cast<size_t>(x) * 4, planes, e0 + x, vpR,
                                                               vpG, vpB);
                    if (kSmallRB) top = _mm256_max_epu16(top, e.raw);
                }
                if (kSmallRB && beyond(top, madLim)) fill_exact(src, planes, e0, xs, xe, pre);
                continue;
            }
            SegAcc s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
            if (xs >= x0 && xe <= x1) {
                for (u32 x = xs; x < xe; x += 8) {
                    const Eight e = fill8<kGreen512, kSmallRB>(src + static_cast<size_t>(x) * 4, planes, e0 + x, vpR, vpG, vpB);
                    white8<kScale512, kSameBands, true>(e, _mm256_setzero_si256(), scale, lR, hR, lB, hB, yL, yH, s);
                }
            } else {
                for (u32 x = xs; x < xe; x += 8) {
                    const Eight e = fill8<kGreen512, kSmallRB>(src + static_cast<size_t>(x) * 4, planes, e0 + x, vpR, vpG, vpB);
                    if (x + 8 <= x0 || x >= x1) {
                        // Outside the window, but filled: its levels still decide the refill.
                        s.top = _mm256_max_epu16(s.top, e.raw);
                        continue;
                    }
                    if (x < x0 || x + 8 > x1) {
                        // Columns before x0 or after x1 - 1 (x1 > x0 here, so x1 - 1 >= 0).
                        const __m256i col = _mm256_add_epi32(lane, _mm256_set1_epi32(ex::s32(x)));
                        const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(vx0, col), _mm256_cmpgt_epi32(col, vx1m1));
                        white8<kScale512, kSameBands, false>(e, out, scale, lR, hR, lB, hB, yL, yH, s);
                    } else {
                        white8<kScale512, kSameBands, true>(e, _mm256_setzero_si256(), scale, lR, hR, lB, hB, yL, yH, s);
                    }
                }
            }
            // A raw level beyond its channel's limit (a plane value possibly beyond the smallest
            // of the three limits, or a level the multiply-add fills or the 16-bit sums cannot
            // take): this segment again, block by block.
            if (beyond(s.top, lim)) {
                if (kSmallRB) fill_exact(src, planes, e0, xs, xe, pre);
                plain_scan_row(planes, y, xs > x0 ? xs : x0, xe < x1 ? xe : x1, sc);
                continue;
            }
            __m256i* t = acc[rowArea + seg];
            t[0] = _mm256_add_epi32(t[0], s.cnt);
            t[1] = _mm256_add_epi32(t[1], _mm256_and_si256(s.srg, low));
            t[2] = _mm256_add_epi32(t[2], _mm256_srli_epi32(s.srg, 16));
            t[3] = _mm256_add_epi32(t[3], _mm256_and_si256(s.sbx, low));
        }
    }
    // Every level summed here is at most 13107 and its plane value level x pre-gain exact (below
    // 2^31), so an area's raw sums (at most 1200 blocks) fit 32 bits and its 64-bit sum of plane
    // values is the full product of the pre-gain and the raw sum.
    const u32 gR = ex::u32(pre.i4R), gG = ex::u32(pre.i4G), gB = ex::u32(pre.i4B);
    for (u32 a = 0; a < kAreaNum; ++a)
        add_to_area(sc, a, hsum(acc[a][0]), ex::umulw(gR, hsum(acc[a][1])), ex::umulw(gG, hsum(acc[a][2])),
                    ex::umulw(gB, hsum(acc[a][3])));
}
#endif

// Copies a camera's child blocks, pre-gained, onto its planes (entries outside the camera's grid
// are zero, and so are those of a null buffer; blocks of a grid larger than the planes are not
// stored), and counts and sums the white blocks of its window while each row is still at hand.
// Window entries outside the grid are zero and so never white; rows and columns a previous call
// filled beyond the current grid are cleared, so every entry outside it ends zero, as if all
// planes had been cleared first.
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

#if defined(__SSE2__) || VYR3A_NEON_KERNELS
    const i32 pR = cam.rPregain2.i4R, pG = cam.rPregain2.i4G, pB = cam.rPregain2.i4B;
    u32* const P0 = planes;
    u32* const P1 = planes + kPlaneSize;
    u32* const P2 = planes + 2 * kPlaneSize;
    u32* const P3 = planes + 3 * kPlaneSize;
#endif
    const auto* blocks = static_cast<const ChildBlock*>(cam.pAaoBuf);
    // Columns of every kept row already filled and scanned by the AVX2 kernel.
    u32 done = 0;
#if VYR3A_AVX2_KERNELS
    if (use_wide()) {
        done = keep_cols & ~7u;
        if (done > 0 && keep_rows > 0) {
            const bool g512 = cam.rPregain2.i4G == 512;
            const bool smallRB = pR >= 0 && pR <= 32767 && pB >= 0 && pB <= 32767;
            const WhiteTest wt = white_test(sc);
            const bool same = wt.lR == wt.lB && wt.hR == wt.hB;
            using Kernel = decltype(&fill_scan_avx2<true, true, true, true>);
#define VYR3A_WP_K(s512, g512) fill_scan_avx2<s512, g512, false, false>, fill_scan_avx2<s512, g512, false, true>, \
                               fill_scan_avx2<s512, g512, true, false>, fill_scan_avx2<s512, g512, true, true>
            static const Kernel kKernels[16] = {VYR3A_WP_K(false, false), VYR3A_WP_K(false, true),
                                                VYR3A_WP_K(true, false), VYR3A_WP_K(true, true)};
#undef VYR3A_WP_K
            const Kernel kernel =
                kKernels[(sc.scale == 512 ? 8 : 0) + (g512 ? 4 : 0) + (smallRB ? 2 : 0) + (same ? 1 : 0)];
            kernel(static_cast<const uint16_t*>(cam.pAaoBuf), cols, keep_rows, done, planes, x0, x1, y0, y1, sc,
                   cam.rPregain2, wt);
        }
    }
#endif
#if defined(__SSE2__) || VYR3A_NEON_KERNELS
    const bool fastFill = pR >= 0 && pR <= 65535 && pG >= 0 && pG <= 65535 && pB >= 0 && pB <= 65535;
#endif
#if defined(__SSE2__)
    const short sR = static_cast<short>(static_cast<uint16_t>(pR)), sG = static_cast<short>(static_cast<uint16_t>(pG)),
                sB = static_cast<short>(static_cast<uint16_t>(pB));
    const __m128i mulRG = _mm_setr_epi16(sR, sR, sR, sR, sG, sG, sG, sG);
    const __m128i mulBX = _mm_setr_epi16(sB, sB, sB, sB, 1, 1, 1, 1);
#endif
    // The rest of each kept row (nothing when the AVX2 kernel took every kept column: the window
    // ends at keep_cols, so no column is left to scan either).
    const u32 rest_rows = done < keep_cols ? keep_rows : 0;
    for (u32 y = 0; y < rest_rows; ++y) {
        const u32 e0 = y * kPlaneW;
        const ChildBlock* src = blocks + static_cast<size_t>(y) * cols;
        u32 x = done;
#if defined(__SSE2__)
        // Four blocks at a time: with pre-gains of 0 .. 65535 each product is the exact 32-bit
        // product of two 16-bit values, built from its low and high halves.
        if (fastFill) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(src + x);
            for (; x + 4 <= keep_cols; x += 4, p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
                const __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
                const __m128i rg = _mm_unpacklo_epi16(t0, t1), bx = _mm_unpackhi_epi16(t0, t1);
                const __m128i lo0 = _mm_mullo_epi16(rg, mulRG), hi0 = _mm_mulhi_epu16(rg, mulRG);
                const __m128i lo1 = _mm_mullo_epi16(bx, mulBX), hi1 = _mm_mulhi_epu16(bx, mulBX);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(P0 + e0 + x), _mm_unpacklo_epi16(lo0, hi0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(P1 + e0 + x), _mm_unpackhi_epi16(lo0, hi0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(P2 + e0 + x), _mm_unpacklo_epi16(lo1, hi1));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(P3 + e0 + x), _mm_unpackhi_epi16(lo1, hi1));
            }
        }
#elif VYR3A_NEON_KERNELS
        // Eight blocks at a time: the structure load parts the four levels, and with pre-gains
        // of 0 .. 65535 each product is the exact 32-bit product of two 16-bit values.
        if (fastFill) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(src + x);
            const uint16_t gR = static_cast<uint16_t>(pR), gG = static_cast<uint16_t>(pG),
                           gB = static_cast<uint16_t>(pB);
            for (; x + 8 <= keep_cols; x += 8, p += 32) {
                const uint16x8x4_t v = vld4q_u16(p);
                vst1q_u32(P0 + e0 + x, vmull_n_u16(vget_low_u16(v.val[0]), gR));
                vst1q_u32(P0 + e0 + x + 4, vmull_high_n_u16(v.val[0], gR));
                vst1q_u32(P1 + e0 + x, vmull_n_u16(vget_low_u16(v.val[1]), gG));
                vst1q_u32(P1 + e0 + x + 4, vmull_high_n_u16(v.val[1], gG));
                vst1q_u32(P2 + e0 + x, vmull_n_u16(vget_low_u16(v.val[2]), gB));
                vst1q_u32(P2 + e0 + x + 4, vmull_high_n_u16(v.val[2], gB));
                vst1q_u32(P3 + e0 + x, vmovl_u16(vget_low_u16(v.val[3])));
                vst1q_u32(P3 + e0 + x + 4, vmovl_high_u16(v.val[3]));
            }
        }
#endif
        fill_exact(reinterpret_cast<const uint16_t*>(src), planes, e0, x, keep_cols, cam.rPregain2);
        const u32 from = x0 > done ? x0 : done;
        if (y >= y0 && y < y1 && from < x1) scan_row(planes, y, from, x1, sc);
    }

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

}  // namespace

void AwbWhitePointForceKernel(int kernel) { gWpFastKernel = kernel; }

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
