// The regression's averages on NEON (AArch64), 16 blocks per structure load: the four channels
// come apart into their own byte vectors. The luminance is three widening multiply-adds of the
// 16-bit levels by the weights (at most 3 * 32767 * 255 < 2^31, so nothing wraps) and the
// per-block level the same single-precision product and truncation as the other kernels
// (regression_kernels.h): the conversions and the product are the IEEE ones (round to nearest,
// truncation toward zero), so the lanes hold the plain loop's levels. 120 blocks are 7 loads of
// 16 and one of 8.
#include "ae_core/kernels/regression_kernels.h"

#include <cstddef>

#include "platform/vector.h"

#if VYR3A_NEON_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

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
u32 sum_luma(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const float32x4_t inv = vdupq_n_f32(kInv10000), cap = vdupq_n_f32(255.0f);
    uint32x4_t acc = vdupq_n_u32(0);
    for (u32 y = 0; y < kAeBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < 112; x += 16) {
            const uint8x16x4_t v = vld4q_u8(row + 4 * x);
            acc = vaddq_u32(acc, levels8<kHold>(vget_low_u8(v.val[0]), vget_low_u8(v.val[1]), vget_low_u8(v.val[2]), cR,
                                                cG, cB, inv, cap));
            acc = vaddq_u32(acc, levels8<kHold>(vget_high_u8(v.val[0]), vget_high_u8(v.val[1]), vget_high_u8(v.val[2]),
                                                cR, cG, cB, inv, cap));
        }
        const uint8x8x4_t t = vld4_u8(row + 4 * 112);
        acc = vaddq_u32(acc, levels8<kHold>(t.val[0], t.val[1], t.val[2], cR, cG, cB, inv, cap));
    }
    return vaddvq_u32(acc);
}

}  // namespace

u32 sum_luma_neon(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold) {
    return hold ? sum_luma<true>(base, lineSize, cR, cG, cB) : sum_luma<false>(base, lineSize, cR, cG, cB);
}

// Channel sums: each pairwise add-accumulate puts two levels into a 16-bit lane, 15 per row,
// so 17 rows are at most 17 * 15 * 255 = 65025 per lane; the lanes are widened into 32-bit
// totals every 17 rows and after the last.
void sum_channels_neon(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    constexpr u32 kRows = 17;
    uint32x4_t tot[3] = {vdupq_n_u32(0), vdupq_n_u32(0), vdupq_n_u32(0)};
    for (u32 y0 = 0; y0 < kAeBlocksY; y0 += kRows) {
        const u32 y1 = y0 + kRows < kAeBlocksY ? y0 + kRows : kAeBlocksY;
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

}  // namespace kernels
}  // namespace vyr3a

#endif
