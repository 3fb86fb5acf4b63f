// Luminance regression: the slave's ISP gain is corrected by the brightness ratio master /
// slave measured in this frame, on top of the sync gain the framework already applies. The
// new sync gain is held within 0.5x .. 2.0x and the ISP gain within 1.0x .. 16.0x, and the
// gain really applied is reported back so the framework can build on it next frame.
#include "ae_core/regression.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/ae_records.h"
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif
#if VYR3A_NEON_KERNELS
#include <arm_neon.h>
#endif
// A 128-bit kernel of the averages (SSE2 or NEON) is built.
#if defined(__SSE2__) || VYR3A_NEON_KERNELS
#define VYR3A_AE_VECTOR 1
#else
#define VYR3A_AE_VECTOR 0
#endif

namespace {

constexpr const char* kTag = "VYRSyncAeCore";
constexpr u32 kBlocksX = 120;
constexpr u32 kBlocksY = 90;
constexpr u32 kBlocks = kBlocksX * kBlocksY;  // 10800

int s(u32 v) { return ex::s32(v); }

const u8* block_at(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 x, u32 y) {
    const u8* base = reinterpret_cast<const u8*>(buf.pAaoBuf);
    return base + ex::uadd(ex::umul(y, buf.u4LineSize), ex::umul(4u, x));
}

// Holds S, applies it to the slave's ISP gain and records what was really applied.
u32 apply_sync_gain(u32 dev, SYNC_AE_OUTPUT_INFO_STRUCT* pOut, u32 S, u32& syncG) {
    syncG = S <= 512u ? 512u : (S >= 2048u ? 2048u : S);
    const u32 isp = pOut[dev].rResult.rEvSetting.u4IspGain;
    u32 n = ex::shr(ex::umul(syncG, isp), 10u);
    if (n > 16384u) n = 16384u;
    if (n < 1024u) n = 1024u;
    const u32 applyG = ex::udiv(ex::umul(n, 1024u), isp);
    pOut[dev].rResult.rEvSetting.u4IspGain = n;
    pOut[dev].u4SyncGain = applyG;
    // The per-camera sync gains of the core state cover four cameras; a camera number beyond
    // them has no entry to report into.
    if (dev < 4u) m_vyrAE.u4SyncGain[dev] = applyG;
    return applyG;
}

// Mono white level from the three channel averages.
u32 white_level(u32 a0, u32 a1, u32 a2) { return ex::uadd(ex::uadd(a0, a1), a2) / 3u; }

// Sync gain before holding: the tuned fixed gain, or the framework's gain times RegrG.
u32 sync_gain(u32 dev, const SYNC_AE_INPUT_INFO_STRUCT* pIn, u32 regrG) {
    return ex::shr(ex::umul(pIn[dev].u4SyncGain, regrG), 10u);
}

// ---- fast averages ----
// Both averages are a sum over 10800 blocks; with the debug switch off only that sum matters
// (the per-channel sums feed the debug line alone), and it is formed 4 or 8 blocks per vector
// (SSE2, AVX2) or 16 per structure load (NEON, AArch64).
//
// Weighted luminance: a block is the bytes R, G, B, X of one 32-bit lane. Masking the lane
// with 0x00ff00ff leaves R and B as its two 16-bit words, shifting each word right by 8 leaves
// G and X; one multiply-add of the first against (cR, cB) and one of the second against
// (cG, 0) give cR*R + cB*B and cG*G in the lane, and their sum is the block's luminance. With
// every weight at most 32767 and every level at most 255 all words are non-negative 16-bit
// values, each multiply-add is at most 2 * 32767 * 255 < 2^31 and the sum at most
// 3 * 32767 * 255 < 2^31: no step wraps, so the lane holds exactly the plain loop's value.
//
// Per-block level: lum / 10000 for lum < 2550000 is exactly trunc(float(lum) * kInv10000)
// (checked for every such lum by the tests); at or above 2550000 the product is at least 255,
// so the product held to 255 gives the plain loop's 255. When the three weights add up to at
// most 10039 every luminance is at most 255 * 10039 = 2559945 < 2560000, where the product is
// below 256 (the tests check every lum up to 2560000), so it truncates to 255 from 2550000 on
// without the hold, and the hold is left out.
constexpr float kInv10000 = 1e-4f;  // the float nearest 1/10000 (just below it)
constexpr u32 kMaxFastCoef = 32767;
constexpr u32 kMaxUnheldCoefSum = 10039;

// Whether the per-block levels need the hold to 255 (weights of at most 32767 each, so their
// sum does not wrap).
[[maybe_unused]] bool luma_held(u32 cR, u32 cG, u32 cB) { return cR + cG + cB > kMaxUnheldCoefSum; }

// Rows whose byte offsets wrap in 32 bits go through the plain loop.
[[maybe_unused]] bool rows_contiguous(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    const uint64_t last = static_cast<uint64_t>(kBlocksY - 1) * buf.u4LineSize + 4u * kBlocksX;
    return last <= 0xffffffffull;
}

#if defined(__SSE2__)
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
u32 sum_luma_sse2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i cEven = _mm_set1_epi32(static_cast<int>((cB << 16) | cR));
    const __m128i cOdd = _mm_set1_epi32(static_cast<int>(cG));
    const __m128 inv = _mm_set1_ps(kInv10000);
    const __m128 cap = _mm_set1_ps(255.0f);
    __m128i acc0 = _mm_setzero_si128(), acc1 = acc0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < kBlocksX; x += 8) {  // 120 blocks: 15 steps of 8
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

// Channel sums: per 16-bit word, the masked loads carry R and B, the shifted ones G and X, one
// level per load and word. 8 rows are 240 loads, at most 240 * 255 = 61200 per word, so the
// words are widened into 32-bit totals every 8 rows and after the last.
void sum_channels_sse2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i low = _mm_set1_epi32(0x0000ffff);
    __m128i totR = _mm_setzero_si128(), totB = totR, totG = totR;
    for (u32 y0 = 0; y0 < kBlocksY; y0 += 8) {
        const u32 y1 = y0 + 8 < kBlocksY ? y0 + 8 : kBlocksY;
        __m128i even = _mm_setzero_si128(), odd = even;
        for (u32 y = y0; y < y1; ++y) {
            const u8* row = base + static_cast<size_t>(y) * lineSize;
            for (u32 x = 0; x < kBlocksX; x += 8) {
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
#endif

#if VYR3A_NEON_KERNELS
// The same sums on NEON, 16 blocks per structure load (the four channels come apart into their
// own byte vectors). The luminance is three widening multiply-adds of the 16-bit levels by the
// weights (at most 3 * 32767 * 255 < 2^31, so nothing wraps) and the per-block level the same
// single-precision product and truncation as the other kernels: the conversions and the
// product are the IEEE ones (round to nearest, truncation toward zero), so the lanes hold the
// plain loop's levels. 120 blocks are 7 loads of 16 and one of 8.
template <bool kHold>
inline uint32x4_t levels4(uint16x4_t r, uint16x4_t g, uint16x4_t b, u32 cR, u32 cG, u32 cB, float32x4_t inv,
                          float32x4_t cap) {
    uint32x4_t lum = vmull_n_u16(r, static_cast<uint16_t>(cR));
    lum = vmlal_n_u16(lum, g, static_cast<uint16_t>(cG));
    lum = vmlal_n_u16(lum, b, static_cast<uint16_t>(cB));
    float32x4_t q = vmulq_f32(vcvtq_f32_s32(vreinterpretq_s32_u32(lum)), inv);
    if (kHold) q = vminq_f32(q, cap);
    return vreinterpretq_u32_s32(vcvtq_s32_f32(q));
}

template <bool kHold>
inline uint32x4_t levels8(uint8x8_t r8, uint8x8_t g8, uint8x8_t b8, u32 cR, u32 cG, u32 cB, float32x4_t inv,
                          float32x4_t cap) {
    const uint16x8_t r = vmovl_u8(r8), g = vmovl_u8(g8), b = vmovl_u8(b8);
    return vaddq_u32(levels4<kHold>(vget_low_u16(r), vget_low_u16(g), vget_low_u16(b), cR, cG, cB, inv, cap),
                     levels4<kHold>(vget_high_u16(r), vget_high_u16(g), vget_high_u16(b), cR, cG, cB, inv, cap));
}

template <bool kHold>
u32 sum_luma_neon(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const float32x4_t inv = vdupq_n_f32(kInv10000), cap = vdupq_n_f32(255.0f);
    uint32x4_t acc = vdupq_n_u32(0);
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < 112; x += 16) {
            const uint8x16x4_t v = vld4q_u8(row + 4 * x);
            acc = vaddq_u32(acc, levels8<kHold>(vget_low_u8(v.val[0]), vget_low_u8(v.val[1]), vget_low_u8(v.val[2]),
                                                cR, cG, cB, inv, cap));
            acc = vaddq_u32(acc, levels8<kHold>(vget_high_u8(v.val[0]), vget_high_u8(v.val[1]),
                                                vget_high_u8(v.val[2]), cR, cG, cB, inv, cap));
        }
        const uint8x8x4_t t = vld4_u8(row + 4 * 112);
        acc = vaddq_u32(acc, levels8<kHold>(t.val[0], t.val[1], t.val[2], cR, cG, cB, inv, cap));
    }
    return vaddvq_u32(acc);
}

// Channel sums: each pairwise add-accumulate puts two levels into a 16-bit lane, 15 per row,
// so 17 rows are at most 17 * 15 * 255 = 65025 per lane; the lanes are widened into 32-bit
// totals every 17 rows and after the last.
void sum_channels_neon(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    constexpr u32 kRows = 17;
    uint32x4_t tot[3] = {vdupq_n_u32(0), vdupq_n_u32(0), vdupq_n_u32(0)};
    for (u32 y0 = 0; y0 < kBlocksY; y0 += kRows) {
        const u32 y1 = y0 + kRows < kBlocksY ? y0 + kRows : kBlocksY;
        uint16x8_t w[3] = {vdupq_n_u16(0), vdupq_n_u16(0), vdupq_n_u16(0)};
        for (u32 y = y0; y < y1; ++y) {
            const u8* row = base + static_cast<size_t>(y) * lineSize;
            for (u32 x = 0; x < 112; x += 16) {
                const uint8x16x4_t v = vld4q_u8(row + 4 * x);
                for (int c = 0; c < 3; ++c) w[c] = vpadalq_u8(w[c], v.val[c]);
            }
            const uint8x8x4_t t = vld4_u8(row + 4 * 112);
            for (int c = 0; c < 3; ++c) w[c] = vaddw_u8(w[c], t.val[c]);
        }
        for (int c = 0; c < 3; ++c) tot[c] = vpadalq_u16(tot[c], w[c]);
    }
    s0 = vaddvq_u32(tot[0]);
    s1 = vaddvq_u32(tot[1]);
    s2 = vaddvq_u32(tot[2]);
}
#endif

#if VYR3A_AVX2_KERNELS
// The same sums 8 blocks per load, on processors that have AVX2 (chosen at run time).
#define VYR3A_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
struct LumaConsts {
    __m256i mask, cEven, cOdd;
    __m256 inv, cap;
};
__attribute__((target("avx2"))) LumaConsts luma_consts(u32 cR, u32 cG, u32 cB) {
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
    acc0 = _mm256_add_epi32(acc0, levels8<kHold>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * 112)), k));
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
__attribute__((target("avx2"))) void finish(const ChannelTotals& t, u32& s0, u32& s1, u32& s2) {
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
__attribute__((target("avx2"))) u32 finish(__m256i acc0, __m256i acc1) {
    alignas(32) u32 lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi32(acc0, acc1));
    u32 sum = 0;
    for (u32 v : lanes) sum += v;
    return sum;
}

template <bool kHold>
__attribute__((target("avx2"))) u32 sum_luma_avx2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const LumaConsts k = luma_consts(cR, cG, cB);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0;
    for (u32 y = 0; y < kBlocksY; ++y) luma_row<kHold>(base + static_cast<size_t>(y) * lineSize, k, acc0, acc1);
    return finish(acc0, acc1);
}

__attribute__((target("avx2"))) void sum_channels_avx2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    ChannelTotals t = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (u32 y0 = 0; y0 < kBlocksY; y0 += kChannelRows) {
        const u32 y1 = y0 + kChannelRows < kBlocksY ? y0 + kChannelRows : kBlocksY;
        __m256i even = _mm256_setzero_si256(), odd = even;
        for (u32 y = y0; y < y1; ++y) channel_row(base + static_cast<size_t>(y) * lineSize, mask, even, odd);
        widen(t, even, odd);
    }
    finish(t, s0, s1, s2);
}

// Both sums of the Bayer-mono regression in one pass over the two buffers, row by row: the
// luminance work of one buffer overlaps the reads of the other. Same per-lane arithmetic and
// bounds as the two kernels above.
template <bool kHold>
__attribute__((target("avx2"))) u32 sum_luma_channels_avx2(const u8* baseY, u32 lineY, u32 cR, u32 cG, u32 cB,
                                                            const u8* baseW, u32 lineW, u32& s0, u32& s1, u32& s2) {
    const LumaConsts k = luma_consts(cR, cG, cB);
    __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0;
    ChannelTotals t = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    for (u32 y0 = 0; y0 < kBlocksY; y0 += kChannelRows) {
        const u32 y1 = y0 + kChannelRows < kBlocksY ? y0 + kChannelRows : kBlocksY;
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
#endif

// 0: the processor's best kernel, 1: the 128-bit one (SSE2 or NEON), 2: AVX2 (tests pin one).
int gAeFastKernel = 0;

[[maybe_unused]] bool use_avx2() {
    return VYR3A_AVX2_KERNELS && (gAeFastKernel == 2 || (gAeFastKernel == 0 && vyr3a::platform::cpu_has_avx2()));
}

#if VYR3A_AE_VECTOR
// Weights of at most 32767 each (the caller checks).
u32 sum_luma(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const bool hold = luma_held(cR, cG, cB);
#if VYR3A_AVX2_KERNELS
    if (use_avx2()) {
        return hold ? sum_luma_avx2<true>(base, lineSize, cR, cG, cB) : sum_luma_avx2<false>(base, lineSize, cR, cG, cB);
    }
#endif
#if defined(__SSE2__)
    return hold ? sum_luma_sse2<true>(base, lineSize, cR, cG, cB) : sum_luma_sse2<false>(base, lineSize, cR, cG, cB);
#else
    return hold ? sum_luma_neon<true>(base, lineSize, cR, cG, cB) : sum_luma_neon<false>(base, lineSize, cR, cG, cB);
#endif
}
void sum_channels(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
#if VYR3A_AVX2_KERNELS
    if (use_avx2()) return sum_channels_avx2(base, lineSize, s0, s1, s2);
#endif
#if defined(__SSE2__)
    sum_channels_sse2(base, lineSize, s0, s1, s2);
#else
    sum_channels_neon(base, lineSize, s0, s1, s2);
#endif
}
#endif

}  // namespace

void AeFastForceKernel(int kernel) { gAeFastKernel = kernel; }

// Exposed for the tests: the per-block luminance of the fast path, and whether it applies.
u32 AeFastLuma(u32 lum) {
    const float q = ex::fmul(static_cast<float>(static_cast<int32_t>(lum)), kInv10000);
    return static_cast<u32>(static_cast<int32_t>(q < 255.0f ? q : 255.0f));
}
bool AeFastAveragesApply(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, bool luma) {
#if VYR3A_AE_VECTOR
    if (!rows_contiguous(buf)) return false;
    if (!luma) return true;
    if (bDbgSyncAe != 0) return false;
    const u32* c = gVyr_ae_init_info.rMainCam.u4RGB2YCoef;
    return c[0] <= kMaxFastCoef && c[1] <= kMaxFastCoef && c[2] <= kMaxFastCoef;
#else
    (void)buf;
    (void)luma;
    return false;
#endif
}

u32 GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    const u32 cR = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0];
    const u32 cG = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1];
    const u32 cB = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2];
#if VYR3A_AE_VECTOR
    if (AeFastAveragesApply(buf, true)) {
        return sum_luma(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, cR, cG, cB) / kBlocks;
    }
#endif
    u32 sumR = 0, sumG = 0, sumB = 0, sumY = 0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            const u32 r = b[0], g = b[1], bl = b[2];
            sumR = ex::uadd(sumR, r);
            sumG = ex::uadd(sumG, g);
            sumB = ex::uadd(sumB, bl);
            const u32 lum = ex::uadd(ex::uadd(ex::umul(cR, r), ex::umul(cG, g)), ex::umul(cB, bl));
            sumY = ex::uadd(sumY, lum < 2550000u ? lum / 10000u : 255u);
        }
    }
    const u32 avg = sumY / kBlocks;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d", "GetStaticAverageY", s(sumR / kBlocks), s(sumG / kBlocks),
                s(sumB / kBlocks), s(avg));
    }
    return avg;
}

u32 GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    u32 s0 = 0, s1 = 0, s2 = 0;
#if VYR3A_AE_VECTOR
    if (AeFastAveragesApply(buf, false)) {
        sum_channels(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, s0, s1, s2);
    } else
#endif
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            s0 = ex::uadd(s0, b[0]);
            s1 = ex::uadd(s1, b[1]);
            s2 = ex::uadd(s2, b[2]);
        }
    }
    const u32 a0 = s0 / kBlocks, a1 = s1 / kBlocks, a2 = s2 / kBlocks;
    const u32 w = white_level(a0, a1, a2);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Mono    W (%3d %3d %3d)  W %3d", "GetStaticAverageW", s(a0), s(a1), s(a2), s(w));
    }
    return w;
}

namespace {

// The master's Y and the slave's W. Where AVX2 runs and both fast averages serve their buffers
// (so the debug switch is off and neither average logs), one pass over both buffers gives the
// same two values as the two averages one after the other.
void averages_y_w(SYNC_AE_AAO_BUFFER_INTO_STRUCT& bufY, SYNC_AE_AAO_BUFFER_INTO_STRUCT& bufW, u32& Y, u32& W) {
#if VYR3A_AVX2_KERNELS
    if (use_avx2() && bufY.pAaoBuf != nullptr && bufW.pAaoBuf != nullptr && AeFastAveragesApply(bufY, true) &&
        AeFastAveragesApply(bufW, false)) {
        const u32* c = gVyr_ae_init_info.rMainCam.u4RGB2YCoef;
        const u8* baseY = static_cast<const u8*>(bufY.pAaoBuf);
        const u8* baseW = static_cast<const u8*>(bufW.pAaoBuf);
        u32 s0 = 0, s1 = 0, s2 = 0;
        const u32 sumY =
            luma_held(c[0], c[1], c[2])
                ? sum_luma_channels_avx2<true>(baseY, bufY.u4LineSize, c[0], c[1], c[2], baseW, bufW.u4LineSize, s0, s1, s2)
                : sum_luma_channels_avx2<false>(baseY, bufY.u4LineSize, c[0], c[1], c[2], baseW, bufW.u4LineSize, s0, s1,
                                                s2);
        Y = sumY / kBlocks;
        W = white_level(s0 / kBlocks, s1 / kBlocks, s2 / kBlocks);
        return;
    }
#endif
    Y = GetStaticAverageY(bufY);
    W = GetStaticAverageW(bufW);
}

// The step both regressions share: RegrG = 1024 x master / slave (1024 when the slave reads 0),
// or the tuned fixed sync gain in place of the framework's one; the sync gain is then held and
// applied.
struct Regression {
    u32 regrG, syncG, applyG;
};
Regression regress(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut, u32 master, u32 slave) {
    Regression r{1024u, 0u, 0u};
    u32 S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        r.regrG = slave != 0 ? ex::udiv(ex::umul(master, 1024u), slave) : 1024u;
        S = sync_gain(dev, pIn, r.regrG);
    }
    r.applyG = apply_sync_gain(dev, pOut, S, r.syncG);
    return r;
}

}  // namespace

void BayerMonoRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    // Both averages are taken (and logged) also when a fixed sync gain makes them moot.
    u32 Y = 0, W = 0;
    averages_y_w(pIn[m].rAaoBuf, pIn[dev].rAaoBuf, Y, W);
    const Regression r = regress(dev, pIn, pOut, Y, W);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  W %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerMonoRegression", s(Y), s(W),
                s(r.regrG), s(r.syncG), s(r.applyG));
    }
}

void BayerBayerRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    const u32 cM = pIn[m].Input.u4CWValue;
    const u32 cS = pIn[dev].Input.u4CWValue;
    const Regression r = regress(dev, pIn, pOut, cM, cS);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  Y %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerBayerRegression", s(cM), s(cS),
                s(r.regrG), s(r.syncG), s(r.applyG));
    }
}
