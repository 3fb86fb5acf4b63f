// The child-block statistics walk on NEON (AArch64), on the quarter levels the sums take.
#include "awb_core/kernels/child_stats_kernels.h"

#include <cstddef>

#include "exact/exact.h"
#include "platform/vector.h"

#if VYR3A_NEON_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

// One or two blocks as 16-bit lanes, as the AVX2 kernel's group() does it:
// u = (r >> 2, (g >> 2) - gLo4, b >> 2, 1) (the x lane cleared by `keep`, then 0 - (-1)), kept
// when u <= span in every lane of the block.
inline uint16x8_t group2(uint16x8_t v, uint16x8_t keep, uint16x8_t lo, uint16x8_t span) {
    const uint16x8_t u = vsubq_u16(vandq_u16(vshrq_n_u16(v, 2), keep), lo);
    const uint64x2_t ok = vceqzq_u64(vreinterpretq_u64_u16(vqsubq_u16(u, span)));
    return vandq_u16(vreinterpretq_u16_u64(ok), u);
}
inline uint16x4_t group1(uint16x4_t v, uint16x4_t keep, uint16x4_t lo, uint16x4_t span) {
    const uint16x4_t u = vsub_u16(vand_u16(vshr_n_u16(v, 2), keep), lo);
    const uint64x1_t ok = vceqz_u64(vreinterpret_u64_u16(vqsub_u16(u, span)));
    return vand_u16(vreinterpret_u16_u64(ok), u);
}

}  // namespace

// child_walk_avx2 (child_stats_avx2.cpp, where the proof is) on NEON, two blocks per vector and
// the last odd one alone: the same test on the quarter levels and the same 16-bit runs
// (65535 / m pairs) widened into 32-bit lanes.
void child_walk_neon(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi, u32 bHi,
                     ChildSums& s) {
    const u32 gLo4 = gLo >> 2;
    const u32 wr = rHi >> 2, wg = (gHi >> 2) - gLo4, wb = bHi >> 2;
    u32 m = wr > wg ? wr : wg;
    if (wb > m) m = wb;
    if (m == 0) m = 1;
    const u32 chunk = 2u * (65535u / m);  // blocks per 16-bit run
    const uint16_t g4 = static_cast<uint16_t>(gLo4);
    const uint16_t loL[8] = {0, g4, 0, 0xffff, 0, g4, 0, 0xffff};
    const uint16_t spanL[8] = {static_cast<uint16_t>(wr), static_cast<uint16_t>(wg), static_cast<uint16_t>(wb), 0xffff,
                               static_cast<uint16_t>(wr), static_cast<uint16_t>(wg), static_cast<uint16_t>(wb), 0xffff};
    const uint16_t keepL[8] = {0xffff, 0xffff, 0xffff, 0, 0xffff, 0xffff, 0xffff, 0};
    const uint16x8_t lo = vld1q_u16(loL), span = vld1q_u16(spanL), keep = vld1q_u16(keepL);
    uint32x4_t a = vdupq_n_u32(0);
    const u32 full = x0 + ((x1 - x0) & ~1u);
    for (u32 y = y0; y < y1; ++y) {
        const uint16_t* p = buf + (static_cast<size_t>(ex::umul(y, cols)) + x0) * 4;
        u32 x = x0;
        while (x < full) {
            const u32 end = full - x > chunk ? x + chunk : full;
            uint16x8_t t = vdupq_n_u16(0);
            for (; x < end; x += 2, p += 8) t = vaddq_u16(t, group2(vld1q_u16(p), keep, lo, span));
            a = vaddw_u16(a, vget_low_u16(t));
            a = vaddw_high_u16(a, t);
        }
        if (x < x1) a = vaddw_u16(a, group1(vld1_u16(p), vget_low_u16(keep), vget_low_u16(lo), vget_low_u16(span)));
    }
    const u32 cnt = vgetq_lane_u32(a, 3);
    s.r += vgetq_lane_u32(a, 0);
    s.g += vgetq_lane_u32(a, 1) + ex::umul(cnt, gLo4);
    s.b += vgetq_lane_u32(a, 2);
    s.n += cnt;
}

}  // namespace kernels
}  // namespace vyr3a

#endif
