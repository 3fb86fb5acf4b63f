// Luminance regression: the slave's ISP gain is corrected by the brightness ratio master /
// slave measured in this frame, on top of the sync gain the framework already applies. The
// new sync gain is held within 0.5x .. 2.0x and the ISP gain within 1.0x .. 16.0x, and the
// gain really applied is reported back so the framework can build on it next frame.
#include "ae_core/regression.h"

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VYR3A_AE_AVX2 1
#include <immintrin.h>
#else
#define VYR3A_AE_AVX2 0
#endif

#include "ae_core/state.h"
#include "exact/exact.h"
#include "platform/platform.h"
#include "records/ae_records.h"

namespace {

constexpr const char* kTag = "VYRSyncAeCore";
constexpr u32 kBlocksX = 120;
constexpr u32 kBlocksY = 90;
constexpr u32 kBlocks = kBlocksX * kBlocksY;  // 10800

int s(u32 v) { return ex::s32(v); }

const u8* block_at(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, u32 x, u32 y) {
    const u8* base = reinterpret_cast<const u8*>(buf.pAaoBuf);
    return base + ex::uadd(ex::umul(y, buf.u4LineSize), ex::umul(4u, x));
}

// Holds S, applies it to the slave's ISP gain and records what was really applied.
u32 apply_sync_gain(u32 dev, SYNC_AE_OUTPUT_INFO_STRUCT* pOut, u32 S, u32& syncG) {
    syncG = S <= 512u ? 512u : (S >= 2048u ? 2048u : S);
    const u32 isp = pOut[dev].rResult.rEvSetting.u4IspGain;
    u32 n = ex::shr(ex::umul(syncG, isp), 10u);
    if (n > 16384u) n = 16384u;
    if (n < 1024u) n = 1024u;
    const u32 applyG = ex::udiv(ex::umul(n, 1024u), isp);
    pOut[dev].rResult.rEvSetting.u4IspGain = n;
    pOut[dev].u4SyncGain = applyG;
    // The per-camera sync gains of the core state cover four cameras; a camera number beyond
    // them has no entry to report into.
    if (dev < 4u) m_vyrAE.u4SyncGain[dev] = applyG;
    return applyG;
}

// Sync gain before holding: the tuned fixed gain, or the framework's gain times RegrG.
u32 sync_gain(u32 dev, const SYNC_AE_INPUT_INFO_STRUCT* pIn, u32 regrG) {
    return ex::shr(ex::umul(pIn[dev].u4SyncGain, regrG), 10u);
}

// ---- fast averages ----
// Both averages are a sum over 10800 blocks; with the debug switch off only that sum matters
// (the per-channel sums feed the debug line alone), and it is formed 4 blocks at a time. The
// weighted luminance is exact in 16 x 16 -> 32-bit multiply-adds when every weight is at most
// 32767, and lum / 10000 for lum < 2550000 is exactly trunc(float(lum) * kInv10000) (checked
// for every such lum by the tests); at or above 2550000 the product is at least 255.
constexpr float kInv10000 = 1e-4f;  // the float just above 1/10000
constexpr u32 kMaxFastCoef = 32767;

// Rows whose byte offsets wrap in 32 bits go through the plain loop.
[[maybe_unused]] bool rows_contiguous(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    const uint64_t last = static_cast<uint64_t>(kBlocksY - 1) * buf.u4LineSize + 4u * kBlocksX;
    return last <= 0xffffffffull;
}

#if defined(__SSE2__)
u32 sum_luma_sse2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i coef = _mm_setr_epi16(static_cast<short>(cR), static_cast<short>(cG), static_cast<short>(cB), 0,
                                        static_cast<short>(cR), static_cast<short>(cG), static_cast<short>(cB), 0);
    const __m128 inv = _mm_set1_ps(kInv10000);
    const __m128 cap = _mm_set1_ps(255.0f);
    __m128i acc = zero;
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < kBlocksX; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
            const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), coef);
            const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), coef);
            const __m128 a = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 b = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(3, 1, 3, 1));
            const __m128i lum = _mm_add_epi32(_mm_castps_si128(a), _mm_castps_si128(b));
            const __m128 q = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(lum), inv), cap);
            acc = _mm_add_epi32(acc, _mm_cvttps_epi32(q));
        }
    }
    alignas(16) u32 lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

void sum_channels_sse2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;  // 32-bit lanes: channel 0, 1, 2, 3
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        __m128i acc = zero;  // 16-bit lanes, two blocks' channels; 60 bytes per lane per row
        for (u32 x = 0; x < kBlocksX; x += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
            acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(v, zero));
            acc = _mm_add_epi16(acc, _mm_unpackhi_epi8(v, zero));
        }
        const __m128i wide = _mm_add_epi32(_mm_unpacklo_epi16(acc, zero), _mm_unpackhi_epi16(acc, zero));
        total = _mm_add_epi32(total, wide);
    }
    alignas(16) u32 lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
    s0 = lanes[0];
    s1 = lanes[1];
    s2 = lanes[2];
}
#endif

#if VYR3A_AE_AVX2
// The same two sums 8 blocks at a time, on processors that have AVX2 (chosen at run time).
__attribute__((target("avx2"))) u32 sum_luma_avx2(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
    const __m256i zero = _mm256_setzero_si256();
    const short r = static_cast<short>(cR), g = static_cast<short>(cG), b = static_cast<short>(cB);
    const __m256i coef = _mm256_setr_epi16(r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b, 0);
    const __m256 inv = _mm256_set1_ps(kInv10000);
    const __m256 cap = _mm256_set1_ps(255.0f);
    __m256i acc = zero;
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        for (u32 x = 0; x < kBlocksX; x += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
            const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(v, zero), coef);
            const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(v, zero), coef);
            const __m256 a = _mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
            const __m256 c = _mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), _MM_SHUFFLE(3, 1, 3, 1));
            const __m256i lum = _mm256_add_epi32(_mm256_castps_si256(a), _mm256_castps_si256(c));
            const __m256 q = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(lum), inv), cap);
            acc = _mm256_add_epi32(acc, _mm256_cvttps_epi32(q));
        }
    }
    alignas(32) u32 lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    u32 sum = 0;
    for (u32 v : lanes) sum += v;
    return sum;
}

__attribute__((target("avx2"))) void sum_channels_avx2(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    for (u32 y = 0; y < kBlocksY; ++y) {
        const u8* row = base + static_cast<size_t>(y) * lineSize;
        __m256i acc = zero;  // 30 bytes per 16-bit lane per row
        for (u32 x = 0; x < kBlocksX; x += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * x));
            acc = _mm256_add_epi16(acc, _mm256_unpacklo_epi8(v, zero));
            acc = _mm256_add_epi16(acc, _mm256_unpackhi_epi8(v, zero));
        }
        total = _mm256_add_epi32(total, _mm256_add_epi32(_mm256_unpacklo_epi16(acc, zero), _mm256_unpackhi_epi16(acc, zero)));
    }
    alignas(32) u32 lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
    s0 = lanes[0] + lanes[4];
    s1 = lanes[1] + lanes[5];
    s2 = lanes[2] + lanes[6];
}
#endif

// 0: the processor's best kernel, 1: SSE2, 2: AVX2 (tests pin one).
int gAeFastKernel = 0;

[[maybe_unused]] bool use_avx2() {
#if VYR3A_AE_AVX2
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return gAeFastKernel == 2 || (gAeFastKernel == 0 && has);
#else
    return false;
#endif
}

#if defined(__SSE2__)
u32 sum_luma(const u8* base, u32 lineSize, u32 cR, u32 cG, u32 cB) {
#if VYR3A_AE_AVX2
    if (use_avx2()) return sum_luma_avx2(base, lineSize, cR, cG, cB);
#endif
    return sum_luma_sse2(base, lineSize, cR, cG, cB);
}
void sum_channels(const u8* base, u32 lineSize, u32& s0, u32& s1, u32& s2) {
#if VYR3A_AE_AVX2
    if (use_avx2()) return sum_channels_avx2(base, lineSize, s0, s1, s2);
#endif
    sum_channels_sse2(base, lineSize, s0, s1, s2);
}
#endif

}  // namespace

void AeFastForceKernel(int kernel) { gAeFastKernel = kernel; }

// Exposed for the tests: the per-block luminance of the fast path, and whether it applies.
u32 AeFastLuma(u32 lum) {
    const float q = ex::fmul(static_cast<float>(static_cast<int32_t>(lum)), kInv10000);
    return static_cast<u32>(static_cast<int32_t>(q < 255.0f ? q : 255.0f));
}
bool AeFastAveragesApply(const SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf, bool luma) {
#if defined(__SSE2__)
    if (!rows_contiguous(buf)) return false;
    if (!luma) return true;
    if (bDbgSyncAe != 0) return false;
    const u32* c = gVyr_ae_init_info.rMainCam.u4RGB2YCoef;
    return c[0] <= kMaxFastCoef && c[1] <= kMaxFastCoef && c[2] <= kMaxFastCoef;
#else
    (void)buf;
    (void)luma;
    return false;
#endif
}

u32 GetStaticAverageY(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    const u32 cR = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[0];
    const u32 cG = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[1];
    const u32 cB = gVyr_ae_init_info.rMainCam.u4RGB2YCoef[2];
#if defined(__SSE2__)
    if (AeFastAveragesApply(buf, true)) {
        return sum_luma(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, cR, cG, cB) / kBlocks;
    }
#endif
    u32 sumR = 0, sumG = 0, sumB = 0, sumY = 0;
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            const u32 r = b[0], g = b[1], bl = b[2];
            sumR = ex::uadd(sumR, r);
            sumG = ex::uadd(sumG, g);
            sumB = ex::uadd(sumB, bl);
            const u32 lum = ex::uadd(ex::uadd(ex::umul(cR, r), ex::umul(cG, g)), ex::umul(cB, bl));
            sumY = ex::uadd(sumY, lum < 2550000u ? lum / 10000u : 255u);
        }
    }
    const u32 avg = sumY / kBlocks;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Bayer  RGB(%3d %3d %3d)  Y %3d", "GetStaticAverageY", s(sumR / kBlocks), s(sumG / kBlocks),
                s(sumB / kBlocks), s(avg));
    }
    return avg;
}

u32 GetStaticAverageW(SYNC_AE_AAO_BUFFER_INTO_STRUCT& buf) {
    if (buf.pAaoBuf == nullptr) {
        if (bDbgSyncAe) VYR_LOG(kTag, "AAO buffer addresss NULL !!!\n");
        return 0;
    }
    u32 s0 = 0, s1 = 0, s2 = 0;
#if defined(__SSE2__)
    if (AeFastAveragesApply(buf, false)) {
        sum_channels(static_cast<const u8*>(buf.pAaoBuf), buf.u4LineSize, s0, s1, s2);
    } else
#endif
    for (u32 y = 0; y < kBlocksY; ++y) {
        for (u32 x = 0; x < kBlocksX; ++x) {
            const u8* b = block_at(buf, x, y);
            s0 = ex::uadd(s0, b[0]);
            s1 = ex::uadd(s1, b[1]);
            s2 = ex::uadd(s2, b[2]);
        }
    }
    const u32 a0 = s0 / kBlocks, a1 = s1 / kBlocks, a2 = s2 / kBlocks;
    const u32 w = ex::uadd(ex::uadd(a0, a1), a2) / 3u;
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Mono    W (%3d %3d %3d)  W %3d", "GetStaticAverageW", s(a0), s(a1), s(a2), s(w));
    }
    return w;
}

void BayerMonoRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    // Both averages are taken (and logged) also when a fixed sync gain makes them moot.
    const u32 Y = GetStaticAverageY(pIn[m].rAaoBuf);
    const u32 W = GetStaticAverageW(pIn[dev].rAaoBuf);
    u32 regrG, S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        regrG = 1024u;
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        regrG = W != 0 ? ex::udiv(ex::umul(Y, 1024u), W) : 1024u;
        S = sync_gain(dev, pIn, regrG);
    }
    u32 syncG = 0;
    const u32 applyG = apply_sync_gain(dev, pOut, S, syncG);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  W %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerMonoRegression", s(Y), s(W), s(regrG),
                s(syncG), s(applyG));
    }
}

void BayerBayerRegression(u32 dev, SYNC_AE_INPUT_INFO_STRUCT* pIn, SYNC_AE_OUTPUT_INFO_STRUCT* pOut) {
    const u32 m = m_vyrAE.u4MasterDev;
    const u32 cM = pIn[m].Input.u4CWValue;
    const u32 cS = pIn[dev].Input.u4CWValue;
    u32 regrG, S;
    if (gVyr_ae_init_info.u4FixedSyncGain != 0) {
        regrG = 1024u;
        S = gVyr_ae_init_info.u4FixedSyncGain;
    } else {
        regrG = cS != 0 ? ex::udiv(ex::umul(cM, 1024u), cS) : 1024u;
        S = sync_gain(dev, pIn, regrG);
    }
    u32 syncG = 0;
    const u32 applyG = apply_sync_gain(dev, pOut, S, syncG);
    if (bDbgSyncAe) {
        VYR_LOG(kTag, "[%s] Y %3d  Y %3d  RegrG %4d  SyncG %4d  ApplyG %4d", "BayerBayerRegression", s(cM), s(cS),
                s(regrG), s(syncG), s(applyG));
    }
}
