// The white-point fill and scan on AVX2 (built with -mavx2, run where the processor has it):
// eight blocks at a time, the planes filled and the white blocks of the window counted and
// summed while each row is at hand.
#include "awb_core/kernels/white_point_kernels.h"

#include "platform/vector.h"

#if VYR3A_AVX2_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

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

WhiteTest white_test(const Scan& sc) {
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

inline u32 hsum(__m256i v) {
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
__attribute__((always_inline)) inline Eight fill8(const uint16_t* p, u32* planes, u32 at, __m256i vpR, __m256i vpG,
                                                  __m256i vpB) {
    const __m256i a =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), 1);
    const __m256i b =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
    Eight e;
    e.rg = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    e.bx = _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xdd));
    const __m256i low = _mm256_set1_epi32(0xffff);
    e.R = kSmallRB ? _mm256_madd_epi16(e.rg, vpR) : _mm256_mullo_epi32(_mm256_and_si256(e.rg, low), vpR);
    if (kGreen512 && kSmallRB) {
        e.G = _mm256_madd_epi16(e.rg, vpG);
    } else if (kGreen512) {
        e.G = _mm256_slli_epi32(_mm256_srli_epi32(e.rg, 16), 9);
    } else {
        e.G = _mm256_mullo_epi32(_mm256_srli_epi32(e.rg, 16), vpG);
    }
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
__attribute__((always_inline)) inline void white8(const Eight& e, __m256i out, __m256i scale, __m256i lR, __m256i hR,
                                                  __m256i lB, __m256i hB, __m256i yL, __m256i yH, SegAcc& s) {
    const __m256i pr = kScale512 ? _mm256_slli_epi32(e.G, 9) : _mm256_mullo_epi32(e.G, scale);
    const __m256i lo =
        kSameBands ? _mm256_max_epi32(_mm256_mullo_epi32(_mm256_max_epi32(e.R, e.B), lR), yL)
                   : _mm256_max_epi32(_mm256_max_epi32(_mm256_mullo_epi32(e.R, lR), _mm256_mullo_epi32(e.B, lB)), yL);
    const __m256i hi =
        kSameBands ? _mm256_min_epi32(_mm256_mullo_epi32(_mm256_min_epi32(e.R, e.B), hR), yH)
                   : _mm256_min_epi32(_mm256_min_epi32(_mm256_mullo_epi32(e.R, hR), _mm256_mullo_epi32(e.B, hB)), yH);
    __m256i white = _mm256_andnot_si256(_mm256_cmpgt_epi32(lo, pr), _mm256_cmpgt_epi32(hi, pr));
    if (!kAll) white = _mm256_andnot_si256(out, white);
    s.top = _mm256_max_epu16(s.top, e.raw);
    s.cnt = _mm256_sub_epi32(s.cnt, white);
    s.srg = _mm256_add_epi16(s.srg, _mm256_and_si256(white, e.rg));
    s.sbx = _mm256_add_epi16(s.sbx, _mm256_and_si256(white, e.bx));
}

// Whether some 16-bit lane of `top` exceeds its lane of `lim`.
__attribute__((always_inline)) inline bool beyond(__m256i top, __m256i lim) {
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
void fill_scan(const uint16_t* blocks, u32 cols, u32 rows, u32 vecCols, u32* planes, u32 x0, u32 x1, u32 y0, u32 y1,
               const Scan& sc, const AWB_GAIN_T& pre, const WhiteTest& wt) {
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
                if (kSmallRB && beyond(top, madLim)) plain_fill_row(src, planes, e0, xs, xe, pre);
                continue;
            }
            SegAcc s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
            if (xs >= x0 && xe <= x1) {
                for (u32 x = xs; x < xe; x += 8) {
                    const Eight e = fill8<kGreen512, kSmallRB>(src + static_cast<size_t>(x) * 4, planes, e0 + x, vpR,
                                                               vpG, vpB);
                    white8<kScale512, kSameBands, true>(e, _mm256_setzero_si256(), scale, lR, hR, lB, hB, yL, yH, s);
                }
            } else {
                for (u32 x = xs; x < xe; x += 8) {
                    const Eight e = fill8<kGreen512, kSmallRB>(src + static_cast<size_t>(x) * 4, planes, e0 + x, vpR,
                                                               vpG, vpB);
                    if (x + 8 <= x0 || x >= x1) {
                        // Outside the window, but filled: its levels still decide the refill.
                        s.top = _mm256_max_epu16(s.top, e.raw);
                        continue;
                    }
                    if (x < x0 || x + 8 > x1) {
                        // Columns before x0 or after x1 - 1 (x1 > x0 here, so x1 - 1 >= 0).
                        const __m256i col = _mm256_add_epi32(lane, _mm256_set1_epi32(ex::s32(x)));
                        const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(vx0, col),
                                                            _mm256_cmpgt_epi32(col, vx1m1));
                        white8<kScale512, kSameBands, false>(e, out, scale, lR, hR, lB, hB, yL, yH, s);
                    } else {
                        white8<kScale512, kSameBands, true>(e, _mm256_setzero_si256(), scale, lR, hR, lB, hB, yL, yH,
                                                            s);
                    }
                }
            }
            // A raw level beyond its channel's limit (a plane value possibly beyond the smallest
            // of the three limits, or a level the multiply-add fills or the 16-bit sums cannot
            // take): this segment again, block by block.
            if (beyond(s.top, lim)) {
                if (kSmallRB) plain_fill_row(src, planes, e0, xs, xe, pre);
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

}  // namespace

void fill_scan_avx2(const uint16_t* blocks, u32 cols, u32 rows, u32 vecCols, u32* planes, u32 x0, u32 x1, u32 y0,
                    u32 y1, const Scan& sc, const AWB_GAIN_T& pre) {
    const bool g512 = pre.i4G == 512;
    const bool smallRB = pre.i4R >= 0 && pre.i4R <= 32767 && pre.i4B >= 0 && pre.i4B <= 32767;
    const WhiteTest wt = white_test(sc);
    const bool same = wt.lR == wt.lB && wt.hR == wt.hB;
    using Kernel = decltype(&fill_scan<true, true, true, true>);
#define VYR3A_WP_K(s512, g512) \
    fill_scan<s512, g512, false, false>, fill_scan<s512, g512, false, true>, fill_scan<s512, g512, true, false>, \
        fill_scan<s512, g512, true, true>
    static const Kernel kKernels[16] = {VYR3A_WP_K(false, false), VYR3A_WP_K(false, true), VYR3A_WP_K(true, false),
                                        VYR3A_WP_K(true, true)};
#undef VYR3A_WP_K
    const Kernel kernel = kKernels[(sc.scale == 512 ? 8 : 0) + (g512 ? 4 : 0) + (smallRB ? 2 : 0) + (same ? 1 : 0)];
    kernel(blocks, cols, rows, vecCols, planes, x0, x1, y0, y1, sc, pre, wt);
}

}  // namespace kernels
}  // namespace vyr3a

#endif
