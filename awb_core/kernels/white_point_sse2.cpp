// The white-point fill on SSE2, four blocks at a time: with pre-gains of 0 .. 65535 each
// product is the exact 32-bit product of two 16-bit values, built from its low and high halves.
#include "awb_core/kernels/white_point_kernels.h"

#include "platform/vector.h"

#if VYR3A_SSE2_KERNELS

namespace vyr3a {
namespace kernels {

// Splits interleaved four-level blocks into four planes kPlaneSize entries apart, multiplying the
// first three levels by their pre-gains. It returns the first column not filled, so up to three
// remain for the caller, and x comes back unchanged when fewer than four columns are given.
u32 fill_row_sse2(const uint16_t* src, u32* planes, u32 e0, u32 x, u32 end, const AWB_GAIN_T& pre) {
    u32* const P0 = planes;
    u32* const P1 = planes + kPlaneSize;
    u32* const P2 = planes + 2 * kPlaneSize;
    u32* const P3 = planes + 3 * kPlaneSize;
    const short sR = static_cast<short>(static_cast<uint16_t>(pre.i4R)),
                sG = static_cast<short>(static_cast<uint16_t>(pre.i4G)),
                sB = static_cast<short>(static_cast<uint16_t>(pre.i4B));
    const __m128i mulRG = _mm_setr_epi16(sR, sR, sR, sR, sG, sG, sG, sG);
    // Multiplying by 1 gives a zero high half, so the fourth level is widened to 32 bits
    // unchanged.
    const __m128i mulBX = _mm_setr_epi16(sB, sB, sB, sB, 1, 1, 1, 1);
    const uint16_t* p = src + static_cast<size_t>(x) * 4;
    for (; x + 4 <= end; x += 4, p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        // Two rounds of interleaving transpose the blocks: t0 holds r0 r2 g0 g2 b0 b2 x0 x2, and
        // rg then r0 r1 r2 r3 g0 g1 g2 g3.
        const __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
        const __m128i rg = _mm_unpacklo_epi16(t0, t1), bx = _mm_unpackhi_epi16(t0, t1);
        // Level 1000 times 512 is 512000, held as high half 7 and low half 53248.
        const __m128i lo0 = _mm_mullo_epi16(rg, mulRG), hi0 = _mm_mulhi_epu16(rg, mulRG);
        const __m128i lo1 = _mm_mullo_epi16(bx, mulBX), hi1 = _mm_mulhi_epu16(bx, mulBX);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P0 + e0 + x), _mm_unpacklo_epi16(lo0, hi0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P1 + e0 + x), _mm_unpackhi_epi16(lo0, hi0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P2 + e0 + x), _mm_unpacklo_epi16(lo1, hi1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(P3 + e0 + x), _mm_unpackhi_epi16(lo1, hi1));
    }
    return x;
}

}  // namespace kernels
}  // namespace vyr3a

#endif
