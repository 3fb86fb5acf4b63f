// Gain blending's parent-block sums on AVX2 (built with -mavx2, run where the processor has it),
// eight parent blocks of a row at a time, all rows summed in the same lanes; a last group of
// four is read with a masked load, its other lanes 0 and so not taken.
//
// The averages 4 * v / n are divided in double precision: |4 * v| <= 2^31, so a quotient that
// is not whole lies at least 2^-31 (relative) from every integer and the correctly rounded
// double keeps its integer part; a whole one is exact, and INT_MIN / -1 converts to INT_MIN as
// ex::div gives it. Blocks with n = 0, a light mode outside 0..7 or not in the mask, or green
// below the threshold are masked out; the sums wrap as the plain ones do. When all of a group's
// 4 * v and n are below 2^24 in magnitude they are exact floats, a whole quotient is exact and
// any other one lies more than |4 * v / n| * 2^-24 from every integer (at least 1 / |n| away,
// and |4 * v| / |n| * 2^-24 < 1 / |n|), so single precision, eight lanes per division, gives the
// same integer parts.
#include "awb_core/kernels/blending_kernels.h"

#include "exact/exact.h"
#include "platform/vector.h"

#if VYR3A_AVX2_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

inline __m256i quotient_pd(__m256i v, __m256i n) {
    const __m128i lo = _mm256_cvttpd_epi32(
        _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), _mm256_cvtepi32_pd(_mm256_castsi256_si128(n))));
    const __m128i hi = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)),
                                                         _mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1))));
    return _mm256_set_m128i(hi, lo);
}

__attribute__((always_inline)) inline __m256i load8(const i32* p, bool four, __m256i first4) {
    return four ? _mm256_maskload_epi32(p, first4) : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

}  // namespace

void blend_sums_avx2(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlendSums& s) {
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

}  // namespace kernels
}  // namespace vyr3a

#endif
