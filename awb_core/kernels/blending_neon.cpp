// Gain blending's parent-block sums on NEON (AArch64), four parent blocks at a time (end a
// multiple of 4), with the quotients of the AVX2 kernel (blending_avx2.cpp, where the proof is):
// single precision when all of a group's 4 * v and n are below 2^24 in magnitude, else double
// precision, truncated toward zero (INT_MIN / -1 gives INT_MIN in the low 32 bits, as ex::div
// does). Lanes with n = 0 hold whatever the division gave and are never taken.
#include "awb_core/kernels/blending_kernels.h"

#include "platform/vector.h"

#if VYR3A_NEON_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

inline int32x4_t quotient_f64(int32x4_t v, int32x4_t n) {
    const float64x2_t lo = vdivq_f64(vcvtq_f64_s64(vmovl_s32(vget_low_s32(v))),
                                     vcvtq_f64_s64(vmovl_s32(vget_low_s32(n))));
    const float64x2_t hi = vdivq_f64(vcvtq_f64_s64(vmovl_high_s32(v)), vcvtq_f64_s64(vmovl_high_s32(n)));
    return vcombine_s32(vmovn_s64(vcvtq_s64_f64(lo)), vmovn_s64(vcvtq_s64_f64(hi)));
}

}  // namespace

void blend_sums_neon(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlendSums& s) {
    const uint32x4_t vmask = vdupq_n_u32(mask), one = vdupq_n_u32(1), seven = vdupq_n_u32(7);
    const int32x4_t vth = vdupq_n_s32(th);
    uint32x4_t ar = vdupq_n_u32(0), ag = ar, ab = ar, an = ar;
    for (u32 y = 0; y < rows; ++y) {
        for (u32 x = 0; x < end; x += 4) {
            const uint32x4_t mode = vreinterpretq_u32_s32(vld1q_s32(&cam.i4ParentBlkLightMode[y][x]));
            const int32x4_t n = vld1q_s32(&cam.i4ParentBlkCount[y][x]);
            const int32x4_t G = vshlq_n_s32(vld1q_s32(&cam.i4ParentBlkG[y][x]), 2);
            const int32x4_t R = vshlq_n_s32(vld1q_s32(&cam.i4ParentBlkR[y][x]), 2);
            const int32x4_t B = vshlq_n_s32(vld1q_s32(&cam.i4ParentBlkB[y][x]), 2);
            const uint32x4_t big =
                vorrq_u32(vorrq_u32(vreinterpretq_u32_s32(vabsq_s32(G)), vreinterpretq_u32_s32(vabsq_s32(R))),
                          vorrq_u32(vreinterpretq_u32_s32(vabsq_s32(B)), vreinterpretq_u32_s32(vabsq_s32(n))));
            int32x4_t g, r, b;
            if (vmaxvq_u32(big) < (1u << 24)) {
                const float32x4_t nf = vcvtq_f32_s32(n);
                g = vcvtq_s32_f32(vdivq_f32(vcvtq_f32_s32(G), nf));
                r = vcvtq_s32_f32(vdivq_f32(vcvtq_f32_s32(R), nf));
                b = vcvtq_s32_f32(vdivq_f32(vcvtq_f32_s32(B), nf));
            } else {
                g = quotient_f64(G, n);
                r = quotient_f64(R, n);
                b = quotient_f64(B, n);
            }
            // mode <= 7 unsigned, its bit in the mask, n != 0, g >= th.
            const uint32x4_t bit = vandq_u32(vshlq_u32(vmask, vnegq_s32(vreinterpretq_s32_u32(vandq_u32(mode, seven)))),
                                             one);
            uint32x4_t take = vandq_u32(vcleq_u32(mode, seven), vceqq_u32(bit, one));
            take = vbicq_u32(take, vceqzq_s32(n));
            take = vandq_u32(take, vcgeq_s32(g, vth));
            ar = vaddq_u32(ar, vandq_u32(take, vreinterpretq_u32_s32(r)));
            ag = vaddq_u32(ag, vandq_u32(take, vreinterpretq_u32_s32(g)));
            ab = vaddq_u32(ab, vandq_u32(take, vreinterpretq_u32_s32(b)));
            an = vsubq_u32(an, take);
        }
    }
    s.r += vaddvq_u32(ar);
    s.g += vaddvq_u32(ag);
    s.b += vaddvq_u32(ab);
    s.n += vaddvq_u32(an);
}

}  // namespace kernels
}  // namespace vyr3a

#endif
