// Gain blending: the light modes both cameras' own AWB consider present select the parent
// blocks each camera averages; main's gain scaled by the ratio of the two averages, with green
// brought to 512, is main2's proposal. Too few blocks fall back to the advanced result, a missing
// average or a lopsided count to main2's own gain.
#include "awb_core/blending.h"

#include <cstring>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "vyr3a/awb_records.h"
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif
#if VYR3A_NEON_KERNELS
#include <arm_neon.h>
#endif

namespace {

const char* const kTag = kAwbCoreTag;

// The parent-block arrays hold 25 x 25 entries; a larger grid from the caller is scanned only
// as far as the arrays reach.
constexpr u32 kParentMax = 25;

u32 lightModeMask(const SYNC_AWB_CAM_INFO_STRUCT& cam) {
    u32 mask = 0;
    for (u32 i = 0; i < 8; ++i) {
        if (cam.i4LightModeP0[i] > BlendingTh[0]) mask |= 1u << i;
    }
    return mask;
}

// 0: the processor's best kernel, 1: no AVX2 or NEON kernel (tests pin one).
int gBlFastKernel = 0;

[[maybe_unused]] bool use_wide() { return vyr3a::platform::wide_kernels(gBlFastKernel); }

struct BlockSums {
    u32 r = 0, g = 0, b = 0, n = 0;
};

#if VYR3A_AVX2_KERNELS
// Eight parent blocks of a row at a time, rows y < rows and columns x < end (end a multiple of
// 4; a last group of four is read with a masked load, its other lanes 0 and so not taken), all
// rows summed in the same lanes. The averages 4 * v / n are divided in double precision:
// |4 * v| <= 2^31, so a quotient that is not whole lies at least 2^-31 (relative) from every
// integer and the correctly rounded double keeps its integer part; a whole one is exact, and
// INT_MIN / -1 converts to INT_MIN as ex::div gives it. Blocks with n = 0, a light mode outside
// 0..7 or not in the mask, or green below the threshold are masked out; the sums wrap as the
// plain ones do. When all of a group's 4 * v and n are below 2^24 in magnitude they are exact
// floats, a whole quotient is exact and any other one lies more than |4 * v / n| * 2^-24 from
// every integer (at least 1 / |n| away, and |4 * v| / |n| * 2^-24 < 1 / |n|), so single
// precision, eight lanes per division, gives the same integer parts.
__attribute__((target("avx2"))) inline __m256i quotient_pd(__m256i v, __m256i n) {
    const __m128i lo = _mm256_cvttpd_epi32(
        _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(n))));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1))));
    return _mm256_set_m128i(hi, lo);
}

__attribute__((target("avx2"), always_inline)) inline __m256i load8(const i32* p, bool four, __m256i first4) {
    return four ? _mm256_maskload_epi32(p, first4) : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void accumulate_avx2(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end,
                                                     u32 mask, i32 th, BlockSums& s) {
    const __m256i vmask = _mm256_set1_epi32(ex::s32(mask)), one = _mm256_set1_epi32(1), seven = _mm256_set1_epi32(7);
    const __m256i vth = _mm256_set1_epi32(th), zero = _mm256_setzero_si256();
    const __m256i small = _mm256_set1_epi32(~0xffffff);  // bits at or above 2^24
    const __m256i first4 = _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0);
    __m256i ar = zero, ag = zero, ab = zero, an = zero;
    for (u32 y = 0; y < rows; ++y) {
        for (u32 x = 0; x < end; x += 8) {
            const bool four = x + 8 > end;
            const __m256i mode = load8(&cam.i4ParentBlkLightMode[y][x], four, first4);
            const __m256i n = load8(&cam.i4ParentBlkCount[y][x], four, first4);
            const __m256i G = _mm256_slli_epi32(load8(&cam.i4ParentBlkG[y][x], four, first4), 2);
            const __m256i R = _mm256_slli_epi32(load8(&cam.i4ParentBlkR[y][x], four, first4), 2);
            const __m256i B = _mm256_slli_epi32(load8(&cam.i4ParentBlkB[y][x], four, first4), 2);
            __m256i g, r, b;
            const __m256i big = _mm256_or_si256(_mm256_or_si256(_mm256_abs_epi32(G), _mm256_abs_epi32(R)),
                                                _mm256_or_si256(_mm256_abs_epi32(B), _mm256_abs_epi32(n)));
            if (_mm256_testz_si256(big, small)) {
                const __m256 nf = _mm256_cvtepi32_ps(n);
                g = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(G), nf));
                r = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(R), nf));
                b = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(B), nf));
            } else {
                g = quotient_pd(G, n);
                r = quotient_pd(R, n);
                b = quotient_pd(B, n);
            }
            // mode <= 7 unsigned, its bit in the mask, n != 0, g >= th.
            const __m256i inRange = _mm256_cmpeq_epi32(_mm256_min_epu32(mode, seven), mode);
            const __m256i bit = _mm256_and_si256(_mm256_srlv_epi32(vmask, _mm256_and_si256(mode, seven)), one);
            __m256i take = _mm256_and_si256(inRange, _mm256_cmpeq_epi32(bit, one));
            take = _mm256_andnot_si256(_mm256_cmpeq_epi32(n, zero), take);
            take = _mm256_andnot_si256(_mm256_cmpgt_epi32(vth, g), take);
            ar = _mm256_add_epi32(ar, _mm256_and_si256(take, r));
            ag = _mm256_add_epi32(ag, _mm256_and_si256(take, g));
            ab = _mm256_add_epi32(ab, _mm256_and_si256(take, b));
            an = _mm256_sub_epi32(an, take);
        }
    }
    alignas(32) u32 l[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l[0]), ar);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l[1]), ag);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l[2]), ab);
    _mm256_store_si256(reinterpret_cast<__m256i*>(l[3]), an);
    u32 t[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 8; ++i) t[k] += l[k][i];
    s.r += t[0];
    s.g += t[1];
    s.b += t[2];
    s.n += t[3];
}
#endif

#if VYR3A_NEON_KERNELS
// accumulate_avx2 on NEON, four parent blocks at a time (end a multiple of 4), with the same
// quotients: single precision when all of a group's 4 * v and n are below 2^24 in magnitude,
// else double precision, truncated toward zero (INT_MIN / -1 gives INT_MIN in the low 32 bits,
// as ex::div does). Lanes with n = 0 hold whatever the division gave and are never taken.
inline int32x4_t quotient_f64(int32x4_t v, int32x4_t n) {
    const float64x2_t lo = vdivq_f64(vcvtq_f64_s64(vmovl_s32(vget_low_s32(v))), vcvtq_f64_s64(vmovl_s32(vget_low_s32(n))));
    const float64x2_t hi = vdivq_f64(vcvtq_f64_s64(vmovl_high_s32(v)), vcvtq_f64_s64(vmovl_high_s32(n)));
    return vcombine_s32(vmovn_s64(vcvtq_s64_f64(lo)), vmovn_s64(vcvtq_s64_f64(hi)));
}

void accumulate_neon(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlockSums& s) {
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
            const uint32x4_t big = vorrq_u32(vorrq_u32(vreinterpretq_u32_s32(vabsq_s32(G)), vreinterpretq_u32_s32(vabsq_s32(R))),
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
            const uint32x4_t bit =
                vandq_u32(vshlq_u32(vmask, vnegq_s32(vreinterpretq_s32_u32(vandq_u32(mode, seven)))), one);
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
#endif

// Sums the taken parent blocks of camera c into gBlendInfo and turns the sums into averages
// with the first pre-gain divided out.
void accumulate(const SYNC_AWB_CAM_INFO_STRUCT& cam, int c) {
    const u32 mask = gBlendInfo.u4LightModeMask[c];
    const u32 rows = cam.u4ParentBlkNumY < kParentMax ? cam.u4ParentBlkNumY : kParentMax;
    const u32 cols = cam.u4ParentBlkNumX < kParentMax ? cam.u4ParentBlkNumX : kParentMax;
    u32 start = 0;  // columns of every row the vector kernel took
#if VYR3A_AVX2_KERNELS || VYR3A_NEON_KERNELS
    if (use_wide()) {
        start = cols & ~3u;
        BlockSums s;
#if VYR3A_NEON_KERNELS
        if (start > 0) accumulate_neon(cam, rows, start, mask, BlendingTh[1], s);
#else
        if (start > 0) accumulate_avx2(cam, rows, start, mask, BlendingTh[1], s);
#endif
        gBlendInfo.u4R[c] += s.r;
        gBlendInfo.u4G[c] += s.g;
        gBlendInfo.u4B[c] += s.b;
        gBlendInfo.u4Count[c] += s.n;
    }
#endif
    for (u32 y = 0; y < rows; ++y) {
        for (u32 x = start; x < cols; ++x) {
            const i32 mode = cam.i4ParentBlkLightMode[y][x];
            if (mode < 0 || mode > 7 || ((mask >> mode) & 1u) == 0) continue;
            const i32 n = cam.i4ParentBlkCount[y][x];
            if (n == 0) continue;
            const i32 g = ex::div(ex::mul(4, cam.i4ParentBlkG[y][x]), n);
            if (g < BlendingTh[1]) continue;
            const i32 r = ex::div(ex::mul(4, cam.i4ParentBlkR[y][x]), n);
            const i32 b = ex::div(ex::mul(4, cam.i4ParentBlkB[y][x]), n);
            gBlendInfo.u4R[c] += ex::u32(r);
            gBlendInfo.u4G[c] += ex::u32(g);
            gBlendInfo.u4B[c] += ex::u32(b);
            gBlendInfo.u4Count[c] += 1;
        }
    }
    const AWB_GAIN_T& p1 = cam.rPregain1;
    gBlendInfo.u4R[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4R[c]), 512), p1.i4R));
    gBlendInfo.u4G[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4G[c]), 512), p1.i4G));
    gBlendInfo.u4B[c] = ex::u32(ex::div(ex::mul(ex::s32(gBlendInfo.u4B[c]), 512), p1.i4B));
    const i32 count = ex::s32(gBlendInfo.u4Count[c]);
    if (count != 0) {
        gBlendInfo.u4R[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4R[c]), count));
        gBlendInfo.u4G[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4G[c]), count));
        gBlendInfo.u4B[c] = ex::u32(ex::div(ex::s32(gBlendInfo.u4B[c]), count));
    }
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "[%d] LightMode  %08x  Count %3d  RGB %4d %4d %4d", c, gBlendInfo.u4LightModeMask[c],
                gBlendInfo.u4Count[c], gBlendInfo.u4R[c], gBlendInfo.u4G[c], gBlendInfo.u4B[c]);
    }
}

void freeRun(const SYNC_AWB_CAM_INFO_STRUCT& main2, AWB_SYNC_RESULT& result) {
    result.rAwbGain = main2.rAwbGain;
    result.IsFreeRun = 1;
}

// Valid-block limit of one camera: its parent grid times BlendingTh[2] percent, unsigned.
u32 blockLimit(const SYNC_AWB_CAM_INFO_STRUCT& cam) {
    return ex::udiv(ex::umul(ex::umul(cam.u4ParentBlkNumX, cam.u4ParentBlkNumY), ex::u32(BlendingTh[2])), 100u);
}

}  // namespace

void AwbBlendingForceKernel(int kernel) { gBlFastKernel = kernel; }

void SyncAwbBlending(SYNC_AWB_INPUT_INFO_STRUCT* pInput, AWB_SYNC_RESULT& rResult) {
    const SYNC_AWB_CAM_INFO_STRUCT& main = pInput->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& main2 = pInput->rMain2Cam;

    std::memset(&gBlendInfo, 0, sizeof(gBlendInfo));
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Main P0 %3d %3d %3d %3d %3d %3d %3d %3d", main.i4LightModeP0[0], main.i4LightModeP0[1],
                main.i4LightModeP0[2], main.i4LightModeP0[3], main.i4LightModeP0[4], main.i4LightModeP0[5],
                main.i4LightModeP0[6], main.i4LightModeP0[7]);
    }
    if (bDbgSyncAwb) {
        VYR_LOG(kTag, "Sub  P0 %3d %3d %3d %3d %3d %3d %3d %3d", main2.i4LightModeP0[0], main2.i4LightModeP0[1],
                main2.i4LightModeP0[2], main2.i4LightModeP0[3], main2.i4LightModeP0[4], main2.i4LightModeP0[5],
                main2.i4LightModeP0[6], main2.i4LightModeP0[7]);
    }
    gBlendInfo.u4LightModeMask[0] = lightModeMask(main);
    gBlendInfo.u4LightModeMask[1] = lightModeMask(main2);
    accumulate(main, 0);
    accumulate(main2, 1);

    if (gBlendInfo.u4R[1] == 0 || gBlendInfo.u4G[1] == 0 || gBlendInfo.u4B[1] == 0 || gBlendInfo.u4Count[0] == 0 ||
        gBlendInfo.u4Count[1] == 0) {
        freeRun(main2, rResult);
    } else if (gBlendInfo.u4Count[0] <= blockLimit(main) || gBlendInfo.u4Count[1] <= blockLimit(main2)) {
        if (bDbgSyncAwb) VYR_LOG(kTag, "Valid Light source block not enough");
        rResult = gSyncResult[0];
    } else {
        i32 diff = ex::sub(ex::s32(gBlendInfo.u4Count[0]), ex::s32(gBlendInfo.u4Count[1]));
        if (diff < 0) diff = ex::neg(diff);
        if (diff > BlendingTh[3]) {
            if (bDbgSyncAwb) VYR_LOG(kTag, "Valid Light source block big difference Diff %d Th %d", diff, BlendingTh[3]);
            freeRun(main2, rResult);
        } else {
            const AWB_GAIN_T& m = main.rAwbGain;
            const i32 r = ex::div(ex::mul(m.i4R, ex::s32(gBlendInfo.u4R[0])), ex::s32(gBlendInfo.u4R[1]));
            const i32 g = ex::div(ex::mul(m.i4G, ex::s32(gBlendInfo.u4G[0])), ex::s32(gBlendInfo.u4G[1]));
            const i32 b = ex::div(ex::mul(m.i4B, ex::s32(gBlendInfo.u4B[0])), ex::s32(gBlendInfo.u4B[1]));
            rResult.rAwbGain.i4R = ex::div(ex::mul(r, 512), g);
            rResult.rAwbGain.i4G = 512;
            rResult.rAwbGain.i4B = ex::div(ex::mul(b, 512), g);
            rResult.IsFreeRun = 0;
        }
    }
    VYR_LOG(kTag, "[Blending]: IsFreeRun %d  Gain %4d %4d %4d", rResult.IsFreeRun, rResult.rAwbGain.i4R,
            rResult.rAwbGain.i4G, rResult.rAwbGain.i4B);
}
