// The child-block statistics walk on AVX2 (built with -mavx2, run where the processor has it),
// on the quarter levels the sums take, four blocks per vector.
#include "awb_core/kernels/child_stats_kernels.h"

#include <cstddef>

#include "exact/exact.h"
#include "platform/vector.h"

#if VYR3A_AVX2_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

// One group of four blocks as 16-bit lanes u = (r >> 2, (g >> 2) - gLo4, b >> 2, 1) (the
// quarter levels come from a high multiply by 2^14, the x lane's by 0, and lo's x lane is
// -1), kept when the block is valid, else 0. u - span saturates to 0 exactly when u <= span,
// so a block passes when its 64 bits come out 0.
__attribute__((always_inline)) inline __m256i group(__m256i v, __m256i quarter, __m256i lo, __m256i span) {
    const __m256i u = _mm256_sub_epi16(_mm256_mulhi_epu16(v, quarter), lo);
    const __m256i ok = _mm256_cmpeq_epi64(_mm256_subs_epu16(u, span), _mm256_setzero_si256());
    return _mm256_and_si256(ok, u);
}

}  // namespace

// Four blocks at a time on the quarter levels: green within [gLo, gHi], red and blue at most
// their bounds, all raw. The lower bound is 0 or 16 L - 8 and the upper ones 16 L - 9 or 65535
// (first_level_at, child_stats.cpp), so v >= gLo is v >> 2 >= gLo >> 2 and v <= hi is
// v >> 2 <= hi >> 2: the test runs on the quarter levels the sums take, as 16-bit unsigned
// ranges (u <= span), with green moved down by gLo >> 2 (added back per counted block at the
// end). Valid lanes are at most m = the largest span, so 65535 / m groups add up in 16 bits
// before they are widened. The last one to three columns of each row go as one group read with
// a masked load (blocks past the window are neither read nor counted).
void child_walk_avx2(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi, u32 bHi,
                     ChildSums& s) {
    const u32 gLo4 = gLo >> 2;
    const u32 wr = rHi >> 2, wg = (gHi >> 2) - gLo4, wb = bHi >> 2;
    u32 m = wr > wg ? wr : wg;
    if (wb > m) m = wb;
    if (m == 0) m = 1;
    const u32 chunk = 4u * (65535u / m);  // blocks per 16-bit run, at least 16
    const short g4 = static_cast<short>(gLo4);
    const __m256i lo = _mm256_setr_epi16(0, g4, 0, -1, 0, g4, 0, -1, 0, g4, 0, -1, 0, g4, 0, -1);
    const short sR = static_cast<short>(wr), sG = static_cast<short>(wg), sB = static_cast<short>(wb);
    const __m256i span = _mm256_setr_epi16(sR, sG, sB, -1, sR, sG, sB, -1, sR, sG, sB, -1, sR, sG, sB, -1);
    const short q = 1 << 14;
    const __m256i quarter = _mm256_setr_epi16(q, q, q, 0, q, q, q, 0, q, q, q, 0, q, q, q, 0);
    const __m256i zero = _mm256_setzero_si256();
    __m256i a0 = zero, a1 = zero;
    const u32 full = x0 + ((x1 - x0) & ~3u);
    const u32 tail = x1 - full;  // 0 .. 3 blocks
    const __m256i keep = _mm256_cmpgt_epi64(_mm256_set1_epi64x(tail), _mm256_setr_epi64x(0, 1, 2, 3));
    for (u32 y = y0; y < y1; ++y) {
        const uint16_t* p = buf + (static_cast<size_t>(ex::umul(y, cols)) + x0) * 4;
        u32 x = x0;
        while (x < full) {
            const u32 end = full - x > chunk ? x + chunk : full;
            __m256i t = zero;
#pragma GCC unroll 4
            for (; x < end; x += 4, p += 16)
                t = _mm256_add_epi16(t,
                                     group(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), quarter, lo, span));
            a0 = _mm256_add_epi32(a0, _mm256_unpacklo_epi16(t, zero));
            a1 = _mm256_add_epi32(a1, _mm256_unpackhi_epi16(t, zero));
        }
        if (tail != 0) {
            const __m256i v = _mm256_maskload_epi64(reinterpret_cast<const long long*>(p), keep);
            const __m256i t = _mm256_and_si256(keep, group(v, quarter, lo, span));
            a0 = _mm256_add_epi32(a0, _mm256_unpacklo_epi16(t, zero));
            a1 = _mm256_add_epi32(a1, _mm256_unpackhi_epi16(t, zero));
        }
    }
    alignas(32) u32 l[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), _mm256_add_epi32(a0, a1));
    const u32 cnt = l[3] + l[7];
    s.r += l[0] + l[4];
    s.g += l[1] + l[5] + ex::umul(cnt, gLo4);
    s.b += l[2] + l[6];
    s.n += cnt;
}

}  // namespace kernels
}  // namespace vyr3a

#endif
