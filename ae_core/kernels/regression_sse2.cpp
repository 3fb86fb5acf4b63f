// The regression's averages on SSE2, 4 blocks per lane group, two loads per step.
//
// Weighted luminance: a block is the bytes R, G, B, X of one 32-bit lane. Masking the lane
// with 0x00ff00ff leaves R and B as its two 16-bit words, shifting each word right by 8 leaves
// G and X; one multiply-add of the first against (cR, cB) and one of the second against
// (cG, 0) give cR*R + cB*B and cG*G in the lane, and their sum is the block's luminance. With
// every weight at most 32767 and every level at most 255 all words are non-negative 16-bit
// values, each multiply-add is at most 2 * 32767 * 255 < 2^31 and the sum at most
// 3 * 32767 * 255 < 2^31: no step wraps, so the lane holds exactly the plain loop's value.
// The per-block level is the product and truncation of regression_kernels.h.
#include "ae_core/kernels/regression_kernels.h"

#include <cstddef>

#include "platform/vector.h"

#if VYR3A_SSE2_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

// Luminance level of the 4 blocks of one 16-byte load.
template <bool kHold>
inline __m128i levels4(__m128i v, __m128i mask, __m128i cEven, __m128i cOdd, __m128 inv, __m128 cap) {
    const __m128i lum = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(v, mask), cEven),
                                      _mm_madd_epi16(_mm_srli_epi16(v, 8), cOdd));
    __m128 q = _mm_mul_ps(_mm_cvtepi32_ps(lum), inv);
    if (kHold) q = _mm_min_ps(q, cap);
    return _mm_cvttps_epi32(q);
}

// Two loads per step; each 32-bit lane of an accumulator gathers at most 15 x 90 levels.
template <bool kHold>
u32 sum_luma(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i cEven = _mm_set1_epi32(static_cast<int>((cB << 16) | cR));
    const __m128i cOdd = _mm_set1_epi32(static_cast<int>(cG));
    const __m128 inv = _mm_set1_ps(kInv10000);
    const __m128 cap = _mm_set1_ps(255.0f);
    __m128i acc0 = _mm_setzero_si128(), acc1 = acc0;
    for (u32 y = 0; y < kAeBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < kAeBlocksX; x += 8) {  // 120 blocks: 15 steps of 8
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
            acc0 = _mm_add_epi32(acc0, levels4<kHold>(v0, mask, cEven, cOdd, inv, cap));
            acc1 = _mm_add_epi32(acc1, levels4<kHold>(v1, mask, cEven, cOdd, inv, cap));
        }
    }
    alignas(16) u32 lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi32(acc0, acc1));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

}  // namespace

u32 sum_luma_sse2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold) {
    return hold ? sum_luma<true>(base, lineSize, cR, cG, cB) : sum_luma<false>(base, lineSize, cR, cG, cB);
}

// Channel sums: per 16-bit word, the masked loads carry R and B, the shifted ones G and X, one
// level per load and word. 8 rows are 240 loads, at most 240 * 255 = 61200 per word, so the
// words are widened into 32-bit totals every 8 rows and after the last.
void sum_channels_sse2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i low = _mm_set1_epi32(0x0000ffff);
    __m128i totR = _mm_setzero_si128(), totB = totR, totG = totR;
    for (u32 y0 = 0; y0 < kAeBlocksY; y0 += 8) {
        const u32 y1 = y0 + 8 < kAeBlocksY ? y0 + 8 : kAeBlocksY;
        __m128i even = _mm_setzero_si128(), odd = even;
        for (u32 y = y0; y < y1; ++y) {
            const u8* row = base + static_cast<size_t>(y) * lineSize;
            for (u32 x = 0; x < kAeBlocksX; x += 8) {
                const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
                const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x + 16));
                even = _mm_add_epi16(even, _mm_add_epi16(_mm_and_si128(v0, mask), _mm_and_si128(v1, mask)));
                odd = _mm_add_epi16(odd, _mm_add_epi16(_mm_srli_epi16(v0, 8), _mm_srli_epi16(v1, 8)));
            }
        }
        totR = _mm_add_epi32(totR, _mm_and_si128(even, low));
        totB = _mm_add_epi32(totB, _mm_srli_epi32(even, 16));
        totG = _mm_add_epi32(totG, _mm_and_si128(odd, low));
    }
    alignas(16) u32 r[4], g[4], b[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), totR);
    _mm_store_si128(reinterpret_cast<__m128i*>(g), totG);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), totB);
    s0 = r[0] + r[1] + r[2] + r[3];
    s1 = g[0] + g[1] + g[2] + g[3];
    s2 = b[0] + b[1] + b[2] + b[3];
}

}  // namespace kernels
}  // namespace vyr3a

#endif
