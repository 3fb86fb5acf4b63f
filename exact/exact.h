// The C arithmetic the cores are written in, spelled out once: 32-bit wrap-around,
// divisions by zero that give 0, truncating signed division without the INT_MIN / -1
// trap, shifts without undefined counts, saturating float-to-int conversion and
// single-precision steps that round every product on its own.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

static_assert(FLT_EVAL_METHOD == 0, "single-precision steps must be evaluated in single precision");

// Files built for more than the baseline instruction set (the AVX2 kernels, built with -mavx2)
// get their own copies of these inline helpers under another name, so that the linker can
// never hand such a copy to code that runs on every processor.
#if defined(__AVX2__)
#define VYR3A_EXACT_ISA avx2
#else
#define VYR3A_EXACT_ISA base
#endif

namespace ex {
inline namespace VYR3A_EXACT_ISA {

// ---- 32-bit wrap-around ----
inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int32_t wrap32u(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline int32_t s32(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

inline int32_t add(int32_t a, int32_t b) { return s32(u32(a) + u32(b)); }
inline int32_t sub(int32_t a, int32_t b) { return s32(u32(a) - u32(b)); }
inline int32_t mul(int32_t a, int32_t b) { return s32(u32(a) * u32(b)); }
inline int32_t neg(int32_t a) { return s32(0u - u32(a)); }
inline uint32_t uadd(uint32_t a, uint32_t b) { return a + b; }
inline uint32_t usub(uint32_t a, uint32_t b) { return a - b; }
inline uint32_t umul(uint32_t a, uint32_t b) { return static_cast<uint32_t>(static_cast<uint64_t>(a) * b); }

// 64-bit wrap-around.
inline int64_t add64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t sub64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t mul64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline uint64_t umul64(uint64_t a, uint64_t b) { return a * b; }
// The full product of two unsigned 32-bit values (never wraps).
inline uint64_t umulw(uint32_t a, uint32_t b) { return static_cast<uint64_t>(a) * b; }

// ---- division: a zero divisor gives 0; signed division truncates toward zero ----
inline int32_t div(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return neg(a);  // INT_MIN / -1 wraps to INT_MIN
    return a / b;
}
inline int32_t mod(int32_t a, int32_t b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}
inline uint32_t udiv(uint32_t a, uint32_t b) { return b == 0 ? 0u : a / b; }
inline uint32_t umod(uint32_t a, uint32_t b) { return b == 0 ? 0u : a % b; }
inline int64_t div64(int64_t a, int64_t b) {
    if (b == 0) return 0;
    if (b == -1) return static_cast<int64_t>(0ull - static_cast<uint64_t>(a));
    return a / b;
}
inline uint64_t udiv64(uint64_t a, uint64_t b) { return b == 0 ? 0u : a / b; }

// ---- shifts: the count is taken modulo the width, as both target CPUs do ----
inline uint32_t shl(uint32_t a, uint32_t n) { return a << (n & 31u); }
inline uint32_t shr(uint32_t a, uint32_t n) { return a >> (n & 31u); }
inline int32_t sshl(int32_t a, uint32_t n) { return s32(u32(a) << (n & 31u)); }
inline int32_t sar(int32_t a, uint32_t n) {
    n &= 31u;
    return a >= 0 ? static_cast<int32_t>(u32(a) >> n) : static_cast<int32_t>(~(~u32(a) >> n));
}

// ---- saturating conversions: truncate toward zero, clamp to int32, NaN -> 0 ----
inline int32_t f2i(float f) {
    if (f != f) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}
inline int32_t d2i(double d) {
    if (d != d) return 0;
    if (d >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}
// A float stored into an unsigned 32-bit field: converted through the signed rule.
inline uint32_t f2u(float f) { return u32(f2i(f)); }

// ---- single precision: one rounding per operation, sums taken left to right ----
inline float fadd(float a, float b) { return a + b; }
inline float fsub(float a, float b) { return a - b; }
inline float fmul(float a, float b) { return a * b; }
inline float fdiv(float a, float b) { return a / b; }
inline float i2f(int32_t v) { return static_cast<float>(v); }
inline float u2f(uint32_t v) { return static_cast<float>(v); }
// a1*b1 + a2*b2 + a3*b3, each product rounded, added left to right.
inline float dot3(float a1, float b1, float a2, float b2, float a3, float b3) {
    return fadd(fadd(fmul(a1, b1), fmul(a2, b2)), fmul(a3, b3));
}
// a*b - c*d, each product rounded.
inline float diff2(float a, float b, float c, float d) { return fsub(fmul(a, b), fmul(c, d)); }

// ---- small integer helpers ----
template <typename T>
inline T clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace VYR3A_EXACT_ISA
}  // namespace ex
