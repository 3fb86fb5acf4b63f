// The child-block statistics walk on SSE2, four blocks at a time on the scaled levels. With
// pre-gains of 0 .. 32767 and thresholds below 2^31 every step stays within signed 16 x 16 ->
// 32-bit products and signed compares: (v + 8) >> 4 is the rounding average of v and 7 shifted
// by 3, the product of that level (at most 4096) and the pre-gain one multiply-add against
// (gain, 0), and the sums of the valid blocks' quarter levels wrap in the 32-bit lanes as the
// plain sums do.
#include "awb_core/kernels/child_stats_kernels.h"

#include <cstddef>

#include "exact/exact.h"
#include "platform/vector.h"

#if VYR3A_SSE2_KERNELS

namespace vyr3a {
namespace kernels {

void child_walk_sse2(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, i32 pR, i32 pG, i32 pB, u32 lowTh,
                     u32 hi, ChildSums& s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i seven = _mm_set1_epi16(7);
    const __m128i vpR = _mm_set1_epi32(pR), vpG = _mm_set1_epi32(pG), vpB = _mm_set1_epi32(pB);
    const __m128i vLow = _mm_set1_epi32(ex::s32(lowTh)), vHi = _mm_set1_epi32(ex::s32(hi));
    __m128i ar = zero, ag = zero, ab = zero, an = zero;
    for (u32 y = y0; y < y1; ++y) {
        if (!child_row_fits(y, cols, x1)) continue;
        const uint16_t* p = buf + (static_cast<size_t>(ex::umul(y, cols)) + x0) * 4;
        for (u32 x = x0; x + 4 <= x1; x += 4, p += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            const __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
            const __m128i rg = _mm_unpacklo_epi16(t0, t1), bx = _mm_unpackhi_epi16(t0, t1);
            const __m128i lrg = _mm_srli_epi16(_mm_avg_epu16(rg, seven), 3);  // (v + 8) >> 4
            const __m128i lbx = _mm_srli_epi16(_mm_avg_epu16(bx, seven), 3);
            const __m128i r = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lrg, zero), vpR), 9);
            const __m128i g = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(lrg, zero), vpG), 9);
            const __m128i bl = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lbx, zero), vpB), 9);
            const __m128i ok =
                _mm_andnot_si128(_mm_cmpgt_epi32(vLow, g),
                                 _mm_and_si128(_mm_cmpgt_epi32(vHi, g),
                                               _mm_and_si128(_mm_cmpgt_epi32(vHi, r), _mm_cmpgt_epi32(vHi, bl))));
            ar = _mm_add_epi32(ar, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpacklo_epi16(rg, zero), 2)));
            ag = _mm_add_epi32(ag, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpackhi_epi16(rg, zero), 2)));
            ab = _mm_add_epi32(ab, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpacklo_epi16(bx, zero), 2)));
            an = _mm_sub_epi32(an, ok);
        }
    }
    alignas(16) u32 l[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l[0]), ar);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[1]), ag);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[2]), ab);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[3]), an);
    s.r += l[0][0] + l[0][1] + l[0][2] + l[0][3];
    s.g += l[1][0] + l[1][1] + l[1][2] + l[1][3];
    s.b += l[2][0] + l[2][1] + l[2][2] + l[2][3];
    s.n += l[3][0] + l[3][1] + l[3][2] + l[3][3];
}

}  // namespace kernels
}  // namespace vyr3a

#endif
