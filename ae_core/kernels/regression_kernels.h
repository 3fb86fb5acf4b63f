// The vector kernels of the regression's statistics averages (ae_core/regression.cpp holds the
// plain rule they give the same sums as): the weighted-luminance sum of the master's buffer and
// the channel sums of the slave's, over the 120 x 90 blocks of 4 bytes (R, G, B, X) of a
// statistics buffer whose rows start `lineSize` bytes apart. One file per instruction set.
//
// Per-block level: lum / 10000 for lum < 2550000 is exactly trunc(float(lum) * kInv10000)
// (checked for every such lum by the tests); at or above 2550000 the product is at least 255,
// so the product held to 255 gives the plain loop's 255. When the three weights add up to at
// most 10039 every luminance is at most 255 * 10039 = 2559945 < 2560000, where the product is
// below 256 (the tests check every lum up to 2560000), so it truncates to 255 from 2550000 on
// without the hold, and `hold` is false. The kernels take weights of at most 32767 each.
#pragma once

#include "exact/short_types.h"

namespace vyr3a {
namespace kernels {

constexpr u32 kAeBlocksX = 120;
constexpr u32 kAeBlocksY = 90;
constexpr float kInv10000 = 1e-4f;  // the float nearest 1/10000 (just below it)

// Sum over the blocks of min(trunc(float(cR * R + cG * G + cB * B) * kInv10000), 255), the hold
// to 255 applied only when `hold`.
u32 sum_luma_sse2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold);
u32 sum_luma_avx2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold);
u32 sum_luma_neon(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold);

// Sums of the R, G and B levels over the blocks.
void sum_channels_sse2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2);
void sum_channels_avx2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2);
void sum_channels_neon(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2);

// Both of the above in one pass over two buffers: the luminance sum of baseY (returned) and the
// channel sums of baseW.
u32 sum_luma_channels_avx2(const u8* baseY, u32 lineY, u32 cR, u32 cG, u32 cB, bool hold, const u8* baseW, u32 lineW,
                           u32& s0, u32& s1, u32& s2);

// The kernels ae_core/regression.cpp calls, filled by platform/kernels.cpp from the kernel
// choice; an empty entry: no kernel serves, the plain rule runs.
struct RegressionKernels {
    u32 (*sum_luma)(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB, bool hold);
    void (*sum_channels)(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2);
    u32 (*sum_luma_channels)(const u8* baseY, u32 lineY, u32 cR, u32 cG, u32 cB, bool hold, const u8* baseW, u32 lineW,
                             u32& s0, u32& s1, u32& s2);
};
extern RegressionKernels g_regression_kernels;

}  // namespace kernels
}  // namespace vyr3a
