// Child-block statistics of the advanced AWB methods: per camera the average colour of the
// child blocks that are neither too dark nor clipped, with the first pre-gain divided out,
// and their count. The main camera is restricted to the window both cameras see.
#include "awb_core/child_stats.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "awb_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif
#if VYR3A_NEON_KERNELS
#include <arm_neon.h>
#endif

namespace {

constexpr const char kFn[] = "SyncAwbAdvancePP";

// A level on the 8-bit scale, times one pre-gain channel.
u32 scaled(uint16_t v, i32 pregain) { return ex::shr(ex::umul(ex::shr(ex::uadd(v, 8), 4), ex::u32(pregain)), 9); }

// Sums of one camera's valid blocks, kept in registers while a window is walked.
struct Sums {
    u32 r = 0, g = 0, b = 0, n = 0;
};

// 0: the processor's best kernel, 1: no AVX2 or NEON kernel (tests pin one).
int gCsFastKernel = 0;

// The quarter-level walk (AVX2 or NEON) for this processor.
[[maybe_unused]] bool use_wide() { return vyr3a::platform::wide_kernels(gCsFastKernel); }

// Smallest level v (0 .. 65535) with scaled(v, p) >= t, or 65536 when there is none. With
// 0 <= p < 2^20 the product of the 8-bit level L = (v + 8) >> 4 (at most 4096) and p cannot
// wrap, so scaled(v, p) >= t is L * p >= 512 * t, that is L >= ceil(512 * t / p); the smallest
// v reaching a level L > 0 is 16 * L - 8.
[[maybe_unused]] u32 first_level_at(u32 t, i32 p) {
    if (p == 0) return t == 0 ? 0u : 65536u;
    const uint64_t need = static_cast<uint64_t>(t) * 512u;
    const uint64_t level = (need + static_cast<uint64_t>(p) - 1u) / static_cast<uint64_t>(p);
    if (level > 4096u) return 65536u;
    return level == 0 ? 0u : static_cast<u32>(16u * level - 8u);
}

#if VYR3A_AVX2_KERNELS
// One group of four blocks as 16-bit lanes u = (r >> 2, (g >> 2) - gLo4, b >> 2, 1) (the
// quarter levels come from a high multiply by 2^14, the x lane's by 0, and lo's x lane is
// -1), kept when the block is valid, else 0. u - span saturates to 0 exactly when u <= span,
// so a block passes when its 64 bits come out 0.
__attribute__((target("avx2"), always_inline)) inline __m256i group(__m256i v, __m256i quarter, __m256i lo,
                                                                    __m256i span) {
    const __m256i u = _mm256_sub_epi16(_mm256_mulhi_epu16(v, quarter), lo);
    const __m256i ok = _mm256_cmpeq_epi64(_mm256_subs_epu16(u, span), _mm256_setzero_si256());
    return _mm256_and_si256(ok, u);
}

// Four blocks at a time on the quarter levels: green within [gLo, gHi], red and blue at most
// their bounds, all raw. The lower bound is 0 or 16 L - 8 and the upper ones 16 L - 9 or 65535
// (first_level_at), so v >= gLo is v >> 2 >= gLo >> 2 and v <= hi is v >> 2 <= hi >> 2: the
// test runs on the quarter levels the sums take, as 16-bit unsigned ranges (u <= span), with
// green moved down by gLo >> 2 (added back per counted block at the end). Valid lanes are at
// most m = the largest span, so 65535 / m groups add up in 16 bits before they are widened.
// The last one to three columns of each row go as one group read with a masked load (blocks
// past the window are neither read nor counted).
__attribute__((target("avx2"))) void walk_avx2(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1,
                                               u32 gLo, u32 gHi, u32 rHi, u32 bHi, u32& sr, u32& sg, u32& sb, u32& n) {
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
                t = _mm256_add_epi16(
                    t, group(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), quarter, lo, span));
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
    sr += l[0] + l[4];
    sg += l[1] + l[5] + ex::umul(cnt, gLo4);
    sb += l[2] + l[6];
    n += cnt;
}
#endif

#if VYR3A_NEON_KERNELS
// One or two blocks as 16-bit lanes, as group() does it: u = (r >> 2, (g >> 2) - gLo4, b >> 2, 1)
// (the x lane cleared by `keep`, then 0 - (-1)), kept when u <= span in every lane of the block.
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

// walk_avx2 on NEON, two blocks per vector and the last odd one alone: the same test on the
// quarter levels and the same 16-bit runs (65535 / m pairs) widened into 32-bit lanes.
void walk_neon(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi, u32 bHi,
               u32& sr, u32& sg, u32& sb, u32& n) {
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
    sr += vgetq_lane_u32(a, 0);
    sg += vgetq_lane_u32(a, 1) + ex::umul(cnt, gLo4);
    sb += vgetq_lane_u32(a, 2);
    n += cnt;
}
#endif

// Walks rows y0 <= y < y1 and columns x0 <= x < x1 of a grid `cols` blocks wide (a null buffer
// holds zeros). Only green is held against the low threshold; all three channels against the
// high one.
void walk(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, const AWB_GAIN_T& p2, Sums& s) {
    const u32 lowTh = gPPTuningParam.u4YLowTh;
    const u32 hi = gPPTuningParam.u4YHighTh;
    const i32 pR = p2.i4R, pG = p2.i4G, pB = p2.i4B;
    if (buf == nullptr) {
        // No buffer reads as all-zero blocks: each has the scaled levels 0 and adds 0, so every
        // block of the window is valid exactly when 0 passes both thresholds.
        s = Sums{};
        if (lowTh == 0 && hi > 0 && x1 > x0 && y1 > y0) s.n = ex::umul(y1 - y0, x1 - x0);
        return;
    }
    u32 sr = 0, sg = 0, sb = 0, n = 0;
#if VYR3A_AVX2_KERNELS || VYR3A_NEON_KERNELS
    // The whole window on the quarter-level kernel when the pre-gains keep scaled() monotonic
    // and no row start wraps.
    const bool quarter = use_wide() && pR >= 0 && pR < (1 << 20) && pG >= 0 && pG < (1 << 20) && pB >= 0 &&
                         pB < (1 << 20) && x1 > x0 && y1 > y0 &&
                         static_cast<uint64_t>(y1 - 1) * cols + x1 <= 0xffffffffull;
    if (quarter) {
        const u32 gLo = first_level_at(lowTh, pG), gEnd = first_level_at(hi, pG);
        const u32 rEnd = first_level_at(hi, pR), bEnd = first_level_at(hi, pB);
        if (gEnd == 0 || rEnd == 0 || bEnd == 0 || gLo >= gEnd) {
            // No level passes: nothing in the window is valid.
            s = Sums{};
            return;
        }
#if VYR3A_NEON_KERNELS
        walk_neon(buf, cols, x0, x1, y0, y1, gLo, gEnd - 1, rEnd - 1, bEnd - 1, sr, sg, sb, n);
#else
        walk_avx2(buf, cols, x0, x1, y0, y1, gLo, gEnd - 1, rEnd - 1, bEnd - 1, sr, sg, sb, n);
#endif
        s.r = sr;
        s.g = sg;
        s.b = sb;
        s.n = n;
        return;
    }
#endif
#if defined(__SSE2__)
    // Four blocks at a time when the pre-gains and thresholds keep every step within signed
    // 16 x 16 -> 32-bit products and signed compares: the same sums, wrapping the same way.
    const bool fast = pR >= 0 && pR <= 32767 && pG >= 0 && pG <= 32767 && pB >= 0 && pB <= 32767 &&
                      lowTh <= 0x7fffffffu && hi <= 0x7fffffffu;
    const __m128i zero = _mm_setzero_si128();
    const __m128i seven = _mm_set1_epi16(7);
    const __m128i vpR = _mm_set1_epi32(pR), vpG = _mm_set1_epi32(pG), vpB = _mm_set1_epi32(pB);
    const __m128i vLow = _mm_set1_epi32(ex::s32(lowTh)), vHi = _mm_set1_epi32(ex::s32(hi));
    __m128i ar = zero, ag = zero, ab = zero, an = zero;
#endif
    for (u32 y = y0; y < y1; ++y) {
        const u32 rowStart = ex::umul(y, cols);
        u32 x = x0;
#if defined(__SSE2__)
        if (fast && x1 > x0 && static_cast<uint64_t>(rowStart) + x1 <= 0xffffffffull) {
            const uint16_t* p = buf + (static_cast<size_t>(rowStart) + x0) * 4;
            for (; x + 4 <= x1; x += 4, p += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
                const __m128i t0 = _mm_unpacklo_epi16(a, b), t1 = _mm_unpackhi_epi16(a, b);
                const __m128i rg = _mm_unpacklo_epi16(t0, t1), bx = _mm_unpackhi_epi16(t0, t1);
                const __m128i lrg = _mm_srli_epi16(_mm_avg_epu16(rg, seven), 3);  // (v + 8) >> 4
                const __m128i lbx = _mm_srli_epi16(_mm_avg_epu16(bx, seven), 3);
                const __m128i r = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lrg, zero), vpR), 9);
                const __m128i g = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(lrg, zero), vpG), 9);
                const __m128i bl = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(lbx, zero), vpB), 9);
                const __m128i ok = _mm_andnot_si128(
                    _mm_cmpgt_epi32(vLow, g),
                    _mm_and_si128(_mm_cmpgt_epi32(vHi, g), _mm_and_si128(_mm_cmpgt_epi32(vHi, r), _mm_cmpgt_epi32(vHi, bl))));
                ar = _mm_add_epi32(ar, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpacklo_epi16(rg, zero), 2)));
                ag = _mm_add_epi32(ag, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpackhi_epi16(rg, zero), 2)));
                ab = _mm_add_epi32(ab, _mm_and_si128(ok, _mm_srli_epi32(_mm_unpacklo_epi16(bx, zero), 2)));
                an = _mm_sub_epi32(an, ok);
            }
        }
#endif
        for (; x < x1; ++x) {
            const uint16_t* blk = buf + static_cast<size_t>(ex::uadd(rowStart, x)) * 4;
            const u32 g = scaled(blk[1], pG);
            if (g < lowTh) continue;
            const u32 r = scaled(blk[0], pR);
            const u32 b = scaled(blk[2], pB);
            if (g >= hi || r >= hi || b >= hi) continue;
            sr += ex::shr(blk[0], 2);
            sg += ex::shr(blk[1], 2);
            sb += ex::shr(blk[2], 2);
            ++n;
        }
    }
#if defined(__SSE2__)
    alignas(16) u32 l[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l[0]), ar);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[1]), ag);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[2]), ab);
    _mm_store_si128(reinterpret_cast<__m128i*>(l[3]), an);
    sr += l[0][0] + l[0][1] + l[0][2] + l[0][3];
    sg += l[1][0] + l[1][1] + l[1][2] + l[1][3];
    sb += l[2][0] + l[2][1] + l[2][2] + l[2][3];
    n += l[3][0] + l[3][1] + l[3][2] + l[3][3];
#endif
    s.r = sr;
    s.g = sg;
    s.b = sb;
    s.n = n;
}

void store(const Sums& s, int cam) {
    gAdvPPInfo.u4R[cam] = s.r;
    gAdvPPInfo.u4G[cam] = s.g;
    gAdvPPInfo.u4B[cam] = s.b;
    gAdvPPInfo.u4Count[cam] = s.n;
}

// Large sums are divided before the x512 so they do not wrap; the choice is made on green.
void divide_pregain1(const AWB_GAIN_T& p1, int cam) {
    u32* sums[3] = {&gAdvPPInfo.u4R[cam], &gAdvPPInfo.u4G[cam], &gAdvPPInfo.u4B[cam]};
    const i32 gains[3] = {p1.i4R, p1.i4G, p1.i4B};
    const bool divideFirst = gAdvPPInfo.u4G[cam] > 2047;
    for (int c = 0; c < 3; ++c) {
        const u32 v = *sums[c];
        const u32 d = ex::u32(gains[c]);
        *sums[c] = divideFirst ? ex::umul(ex::udiv(v, d), 512) : ex::udiv(ex::umul(v, 512), d);
    }
}

void average(int cam) {
    const u32 n = gAdvPPInfo.u4Count[cam];
    if (n == 0) return;
    u32* sums[3] = {&gAdvPPInfo.u4R[cam], &gAdvPPInfo.u4G[cam], &gAdvPPInfo.u4B[cam]};
    for (u32* v : sums) *v = ex::udiv(ex::shr(ex::uadd(*v, n), 1), n);
}

}  // namespace

void AwbChildStatsForceKernel(int kernel) { gCsFastKernel = kernel; }

u32 AwbChildFirstLevel(u32 t, i32 p) { return first_level_at(t, p); }

void SyncAwbAdvPPChildStats(SYNC_AWB_AAO_MAPPING_INFO_STRUCT* pMap, SYNC_AWB_INPUT_INFO_STRUCT* pIn) {
    std::memset(&gAdvPPInfo, 0, sizeof(gAdvPPInfo));
    const SYNC_AWB_CAM_INFO_STRUCT& mainCam = pIn->rMainCam;
    const SYNC_AWB_CAM_INFO_STRUCT& subCam = pIn->rMain2Cam;
    const u32 mainCols = ex::umul(5, mainCam.u4ParentBlkNumX);
    const u32 mainRows = ex::umul(5, mainCam.u4ParentBlkNumY);
    const u32 ratio = gSyncAwbInputInfo.rLocationTrans.CamFovRatio;

    if (ratio == 32) {
        g_u4LU_x = 0;
        g_u4LU_y = 0;
        g_u4RD_x = mainCols;
        g_u4RD_y = mainRows;
    } else {
        g_u4LU_x = ex::u32(pMap->rMainLU.i4X);
        g_u4LU_y = ex::u32(pMap->rMainLU.i4Y);
        // The mapped window (or the 120 x 90 default boundary) can reach past a smaller main
        // grid; the buffer only holds the main grid, so the exclusive edges stop at it.
        g_u4RD_x = ex::u32(pMap->rMainRD.i4X);
        g_u4RD_y = ex::u32(pMap->rMainRD.i4Y);
        if (g_u4RD_x > mainCols) g_u4RD_x = mainCols;
        if (g_u4RD_y > mainRows) g_u4RD_y = mainRows;
        if (bDbgSyncAwb != 0)
            VYR_LOG(kAwbCoreTag, "[%s] Zoom ratio :%d not unit,needs crop main FOV", kFn, ratio);
    }
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Child block: Main cam LU(%d,%d) RD(%d,%d)", kFn, pMap->rMainLU.i4X,
                pMap->rMainLU.i4Y, pMap->rMainRD.i4X, pMap->rMainRD.i4Y);

    Sums mainSums;
    walk(static_cast<const uint16_t*>(mainCam.pAaoBuf), mainCols, g_u4LU_x, g_u4RD_x, g_u4LU_y, g_u4RD_y,
         mainCam.rPregain2, mainSums);
    store(mainSums, 0);
    divide_pregain1(mainCam.rPregain1, 0);

    const u32 subCols = ex::umul(5, subCam.u4ParentBlkNumX);
    const u32 subRows = ex::umul(5, subCam.u4ParentBlkNumY);
    Sums subSums;
    walk(static_cast<const uint16_t*>(subCam.pAaoBuf), subCols, 0, subCols, 0, subRows, subCam.rPregain2, subSums);
    store(subSums, 1);
    divide_pregain1(subCam.rPregain1, 1);

    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Rsum,Gsum,Bsum) = (%d,%d,%d), Sub Cam (Rsum,Gsum,Bsum) = (%d,%d,%d)",
                kFn, gAdvPPInfo.u4R[0], gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4R[1], gAdvPPInfo.u4G[1],
                gAdvPPInfo.u4B[1]);

    average(0);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Main Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn,
                gAdvPPInfo.u4R[0], gAdvPPInfo.u4G[0], gAdvPPInfo.u4B[0], gAdvPPInfo.u4Count[0]);
    average(1);
    if (bDbgSyncAwb != 0)
        VYR_LOG(kAwbCoreTag, "[%s] Sub Cam (Ravg,Gavg,Bavg)=(%d,%d,%d),valid block count: %d", kFn,
                gAdvPPInfo.u4R[1], gAdvPPInfo.u4G[1], gAdvPPInfo.u4B[1], gAdvPPInfo.u4Count[1]);
}
