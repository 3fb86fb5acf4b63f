// The regression's averages on AVX2, 8 blocks per load, for processors that have it (chosen at
// run time; this file is built with -mavx2). The per-lane arithmetic and its bounds are those
// of the SSE2 kernels (regression_sse2.cpp): the masked and shifted words, two multiply-adds
// that cannot wrap, and the per-block level of regression_kernels.h.
#include "ae_core/kernels/regression_kernels.h"

#include <cstddef>

#include "platform/vector.h"

#if VYR3A_AVX2_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

#define VYR3A_AVX2_INLINE __attribute__((always_inline)) inline
struct LumaConsts {
    __m256i mask, cEven, cOdd;
    __m256 inv, cap;
};
LumaConsts luma_consts(u32 cR, u32 cG, u32 cB) {
    return {_mm256_set1_epi32(0x00ff00ff), _mm256_set1_epi32(static_cast<int>((cB << 16) | cR)),
            _mm256_set1_epi32(static_cast<int>(cG)), _mm256_set1_ps(kInv10000), _mm256_set1_ps(255.0f)};
}

template <bool kHold>
VYR3A_AVX2_INLINE __m256i levels8(__m256i v, const LumaConsts& k) {
    const __m256i lum = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(v, k.mask), k.cEven),
                                         _mm256_madd_epi16(_mm256_srli_epi16(v, 8), k.cOdd));
    __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(lum), k.inv);
    if (kHold) q = _mm256_min_ps(q, k.cap);
    return _mm256_cvttps_epi32(q);
}

// One row of levels: 120 blocks are 7 steps of two loads, then one load; at most 8 levels per
// 32-bit lane and row, 720 over the 90 rows.
template <bool kHold>
VYR3A_AVX2_INLINE void luma_row(const u8* row, const LumaConsts& k, __m256i& acc0, __m256i& acc1) {
    for (u32 x = 0; x < 112; x += 16) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x + 32));
        acc0 = _mm256_add_epi32(acc0, levels8<kHold>(v0, k));
        acc1 = _mm256_add_epi32(acc1, levels8<kHold>(v1, k));
    }
    acc0 = _mm256_add_epi32(acc0,
                            levels8<kHold>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * 112)), k));
}

// One row of channel words, as the SSE2 channel sums: 15 loads, one level per load and word.
VYR3A_AVX2_INLINE void channel_row(const u8* row, __m256i mask, __m256i& even, __m256i& odd) {
    for (u32 x = 0; x < 112; x += 16) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x + 32));
        even = _mm256_add_epi16(even, _mm256_add_epi16(_mm256_and_si256(v0, mask), _mm256_and_si256(v1, mask)));
        odd = _mm256_add_epi16(odd, _mm256_add_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8)));
    }
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * 112));
    even = _mm256_add_epi16(even, _mm256_and_si256(v, mask));
    odd = _mm256_add_epi16(odd, _mm256_srli_epi16(v, 8));
}

// 17 rows are 255 loads, at most 255 * 255 = 65025 per 16-bit word: the words are widened
// into the 32-bit totals every 17 rows and after the last.
constexpr u32 kChannelRows = 17;
struct ChannelTotals {
    __m256i r, g, b;
};
VYR3A_AVX2_INLINE void widen(ChannelTotals& t, __m256i even, __m256i odd) {
    const __m256i low = _mm256_set1_epi32(0x0000ffff);
    t.r = _mm256_add_epi32(t.r, _mm256_and_si256(even, low));
    t.b = _mm256_add_epi32(t.b, _mm256_srli_epi32(even, 16));
    t.g = _mm256_add_epi32(t.g, _mm256_and_si256(odd, low));
}
void finish(const ChannelTotals& t, u32& s0, u32& s1, u32& s2) {
    alignas(32) u32 r[8], g[8], b[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(r), t.r);
    _mm256_store_si256(reinterpret_cast<__m256i*>(g), t.g);
    _mm256_store_si256(reinterpret_cast<__m256i*>(b), t.b);
    s0 = s1 = s2 = 0;
    for (int k = 0; k < 8; ++k) {
        s0 += r[k];
        s1 += g[k];
        s2 += b[k];
    }
}
u32 finish(__m256i acc0, __m256i acc1) {
    alignas(32) u32 lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi32(acc0, acc1));
    u32 sum = 0;
    for (u32 v : lanes) sum += v;
    return sum;
}

template <bool kHold>
u32 sum_luma(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const LumaConsts k = luma_consts(cR, cG, cB);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0;
    for (u32 y = 0; y < kAeBlocksY; ++y) luma_row<kHold>(base + static_cast<size_t>(y) * lineSize, k, acc0, acc1);
    return finish(acc0, acc1);
}

// Both sums in one pass over the two buffers, row by row: the luminance work of one buffer
// overlaps the reads of the other. Same per-lane arithmetic and bounds as the two kernels alone.
template <bool kHold>
u32 sum_luma_channels(const u8* baseY, u32 lineY, u32 cR, u32 cG, u32 cB, const u8* baseW, u32 lineW, u32& s0, u32& s1,
                      u32& s2) {
    const LumaConsts k = luma_consts(cR, cG, cB);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0;
    ChannelTotals t = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (u32 y0 = 0; y0 < kAeBlocksY; y0 += kChannelRows) {
        const u32 y1 = y0 + kChannelRows < kAeBlocksY ? y0 + kChannelRows : kAeBlocksY;
        __m256i even = _mm256_setzero_si256(), odd = even;
        for (u32 y = y0; y < y1; ++y) {
            luma_row<kHold>(baseY + static_cast<size_t>(y) * lineY, k, acc0, acc1);
            channel_row(baseW + static_cast<size_t>(y) * lineW, k.mask, even, odd);
        }
        widen(t, even, odd);
    }
    finish(t, s0, s1, s2);
    return finish(acc0, acc1);
}
#undef VYR3A_AVX2_INLINE

}  // namespace

u32 sum_luma_avx2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold) {
    return hold ? sum_luma<true>(base, lineSize, cR, cG, cB) : sum_luma<false>(base, lineSize, cR, cG, cB);
}

void sum_channels_avx2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    ChannelTotals t = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (u32 y0 = 0; y0 < kAeBlocksY; y0 += kChannelRows) {
        const u32 y1 = y0 + kChannelRows < kAeBlocksY ? y0 + kChannelRows : kAeBlocksY;
        __m256i even = _mm256_setzero_si256(), odd = even;
        for (u32 y = y0; y < y1; ++y) channel_row(base + static_cast<size_t>(y) * lineSize, mask, even, odd);
        widen(t, even, odd);
    }
    finish(t, s0, s1, s2);
}

u32 sum_luma_channels_avx2(const u8* baseY, u32 lineY, u32 cR, u32 cG, u32 cB, bool hold, const u8* baseW, u32 lineW,
                           u32& s0, u32& s1, u32& s2) {
    return hold ? sum_luma_channels<true>(baseY, lineY, cR, cG, cB, baseW, lineW, s0, s1, s2)
                : sum_luma_channels<false>(baseY, lineY, cR, cG, cB, baseW, lineW, s0, s1, s2);
}

}  // namespace kernels
}  // namespace vyr3a

#endif
