// The white-point fill and white test on NEON (AArch64): eight blocks per structure load for
// the fill, four per vector for the test.
#include "awb_core/kernels/white_point_kernels.h"

#include "platform/vector.h"

#if VYR3A_NEON_KERNELS

namespace vyr3a {
namespace kernels {
namespace {

// lo < p / d < hi for two lanes of the 64-bit products p = G * scale (G, scale < 2^32): exactly
// (lo + 1) * d <= p < hi * d in exact 64-bit products (l = lo + 1, h = hi), as ratio_in_band
// decides it, a divisor d = 0 included; dl is the divisor of the low edge, dh that of the high
// one (the same d for one band).
inline uint64x2_t band2(uint64x2_t p, uint32x2_t dl, uint32x2_t dh, uint32x2_t l, uint32x2_t h) {
    return vandq_u64(vcgeq_u64(p, vmull_u32(dl, l)), vcltq_u64(p, vmull_u32(dh, h)));
}
// The same for four lanes, p given as its low (pl) and high (ph) pairs.
inline uint32x4_t band4(uint64x2_t pl, uint64x2_t ph, uint32x4_t dl, uint32x4_t dh, uint32x2_t l, uint32x2_t h) {
    return vcombine_u32(vmovn_u64(band2(pl, vget_low_u32(dl), vget_low_u32(dh), l, h)),
                        vmovn_u64(band2(ph, vget_high_u32(dl), vget_high_u32(dh), l, h)));
}

// plain_scan_row four blocks at a time: the luma band on G, then both ratio bands by exact
// 64-bit products. With the same band for both ratios, l * R <= p and l * B <= p is
// l * max(R, B) <= p, and p < h * R and p < h * B is p < h * min(R, B) (l, h >= 0, products
// exact). The white blocks' plane values add up in 64-bit lanes (pairwise), and go into their
// area once per 40-column segment (main's gain then taken once: the wrapped sum of gain x v is
// gain x (the sum of v), wrapped at 64 bits).
template <bool kSameBands>
void scan_row(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
    const u32 grLo = sc.gr.lo_hi[0], gbLo = sc.gb.lo_hi[0];
    if (grLo == 0xffffffffu || gbLo == 0xffffffffu) return;  // no quotient lies above the top
    const uint32x4_t ylo = vdupq_n_u32(gWPTuningParam.WP_Y_th[0]), yhi = vdupq_n_u32(gWPTuningParam.WP_Y_th[1]);
    const u32 scale = ex::u32(sc.scale);
    const uint32x2_t lR = vdup_n_u32(grLo + 1), hR = vdup_n_u32(sc.gr.lo_hi[1]);
    const uint32x2_t lB = vdup_n_u32(gbLo + 1), hB = vdup_n_u32(sc.gb.lo_hi[1]);
    const u32 e0 = y * kPlaneW;
    const u32 rowArea = 3u * (y / kAreaH);
    for (u32 xs = x0; xs < x1;) {
        const u32 seg = xs / kAreaW;
        const u32 xe = x1 < (seg + 1) * kAreaW ? x1 : (seg + 1) * kAreaW;
        uint32x4_t cnt = vdupq_n_u32(0);
        uint64x2_t sr = vdupq_n_u64(0), sg = sr, sb = sr;
        // Stepped by pointer: a 32-bit column index the compiler cannot bound (the window's end
        // comes from the caller) would be widened and re-added to the row's address every step.
        const u32 x = xs + (xe - xs) / 4 * 4;
        const u32* const end = planes + e0 + x;
        for (const u32* at = planes + e0 + xs; at != end; at += 4) {
            const uint32x4_t R = vld1q_u32(at), G = vld1q_u32(at + kPlaneSize), B = vld1q_u32(at + 2 * kPlaneSize);
            const uint32x4_t luma = vandq_u32(vcgtq_u32(G, ylo), vcltq_u32(G, yhi));
            const uint64x2_t pl = vmull_n_u32(vget_low_u32(G), scale), ph = vmull_high_n_u32(G, scale);
            const uint32x4_t bands = kSameBands ? band4(pl, ph, vmaxq_u32(R, B), vminq_u32(R, B), lR, hR)
                                                : vandq_u32(band4(pl, ph, R, R, lR, hR), band4(pl, ph, B, B, lB, hB));
            const uint32x4_t white = vandq_u32(luma, bands);
            cnt = vsubq_u32(cnt, white);
            sr = vpadalq_u32(sr, vandq_u32(white, R));
            sg = vpadalq_u32(sg, vandq_u32(white, G));
            sb = vpadalq_u32(sb, vandq_u32(white, B));
        }
        add_to_area(sc, rowArea + seg, vaddvq_u32(cnt), vaddvq_u64(sr), vaddvq_u64(sg), vaddvq_u64(sb));
        if (x < xe) plain_scan_row(planes, y, x, xe, sc);
        xs = xe;
    }
}

}  // namespace

void scan_row_neon(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc) {
    const bool same = sc.gr.lo_hi[0] == sc.gb.lo_hi[0] && sc.gr.lo_hi[1] == sc.gb.lo_hi[1];
    return same ? scan_row<true>(planes, y, x0, x1, sc) : scan_row<false>(planes, y, x0, x1, sc);
}

// Eight blocks at a time: the structure load parts the four levels, and with pre-gains of
// 0 .. 65535 each product is the exact 32-bit product of two 16-bit values.
u32 fill_row_neon(const uint16_t* src, u32* planes, u32 e0, u32 x, u32 end, const AWB_GAIN_T& pre) {
    u32* const P0 = planes;
    u32* const P1 = planes + kPlaneSize;
    u32* const P2 = planes + 2 * kPlaneSize;
    u32* const P3 = planes + 3 * kPlaneSize;
    const uint16_t* p = src + static_cast<size_t>(x) * 4;
    const uint16_t gR = static_cast<uint16_t>(pre.i4R), gG = static_cast<uint16_t>(pre.i4G),
                   gB = static_cast<uint16_t>(pre.i4B);
    // A count of eights and offsets of pointer width, for the reason scan_row steps by pointer.
    const size_t n = x < end ? (end - x) / 8 : 0;
    const size_t at = static_cast<size_t>(e0) + x;
    for (size_t i = 0; i < n; ++i, p += 32) {
        const size_t e = at + 8 * i;
        const uint16x8x4_t v = vld4q_u16(p);
        vst1q_u32(P0 + e, vmull_n_u16(vget_low_u16(v.val[0]), gR));
        vst1q_u32(P0 + e + 4, vmull_high_n_u16(v.val[0], gR));
        vst1q_u32(P1 + e, vmull_n_u16(vget_low_u16(v.val[1]), gG));
        vst1q_u32(P1 + e + 4, vmull_high_n_u16(v.val[1], gG));
        vst1q_u32(P2 + e, vmull_n_u16(vget_low_u16(v.val[2]), gB));
        vst1q_u32(P2 + e + 4, vmull_high_n_u16(v.val[2], gB));
        vst1q_u32(P3 + e, vmovl_u16(vget_low_u16(v.val[3])));
        vst1q_u32(P3 + e + 4, vmovl_high_u16(v.val[3]));
    }
    return x + static_cast<u32>(8 * n);
}

}  // namespace kernels
}  // namespace vyr3a

#endif
