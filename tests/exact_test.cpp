// Boundary values of the exact-arithmetic helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "exact/exact.h"

namespace {

// Feeds the arithmetic helpers the inputs where plain C++ would be undefined or could vary by
// platform, and pins one result for each. Integer results wrap, division by zero gives zero, and
// conversions from floating point saturate. Most tests run small tables of operands and expected
// values through one helper at a time.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr uint32_t kUMax = std::numeric_limits<uint32_t>::max();

struct I3 {
    int32_t a, b, want;
};

TEST(Exact, WrapAroundAddSubMul) {
    // kMax + kMax is 2^32 - 2, which wraps to -2.
    const I3 adds[] = {{0, 0, 0}, {kMax, 1, kMin}, {kMin, -1, kMax}, {-1, 1, 0}, {kMax, kMax, -2}};
    for (auto c : adds) EXPECT_EQ(ex::add(c.a, c.b), c.want) << c.a << "+" << c.b;
    const I3 subs[] = {{0, 0, 0}, {kMin, 1, kMax}, {kMax, -1, kMin}, {0, kMin, kMin}};
    for (auto c : subs) EXPECT_EQ(ex::sub(c.a, c.b), c.want) << c.a << "-" << c.b;
    // 65536 * 65536 is 2^32, whose low 32 bits are 0; kMin * -1 is 2^31, which wraps back to kMin.
    const I3 muls[] = {{kMax, 2, -2}, {kMin, -1, kMin}, {65536, 65536, 0}, {-1, -1, 1}, {kMax, kMax, 1}};
    for (auto c : muls) EXPECT_EQ(ex::mul(c.a, c.b), c.want) << c.a << "*" << c.b;
    EXPECT_EQ(ex::neg(kMin), kMin);
    EXPECT_EQ(ex::uadd(kUMax, 1u), 0u);
    EXPECT_EQ(ex::usub(0u, 1u), kUMax);
    EXPECT_EQ(ex::umul(kUMax, kUMax), 1u);
    EXPECT_EQ(ex::umul(65536u, 65536u), 0u);
    // The widening product keeps all 64 bits, where umul above keeps only the low 32 and gives 1.
    EXPECT_EQ(ex::umulw(kUMax, kUMax), 0xfffffffe00000001ull);
    EXPECT_EQ(ex::umul64(0x100000000ull, 0x100000000ull), 0u);
}

TEST(Exact, DivisionByZeroGivesZeroAndTruncates) {
    // kMin / -1 would be 2^31, one more than kMax, so it wraps to kMin instead of trapping.
    const I3 divs[] = {{7, 0, 0},   {kMin, 0, 0},      {kMin, -1, kMin}, {-7, 2, -3}, {7, -2, -3},
                       {-7, -2, 3}, {kMax, -1, -kMax}, {kMin, 1, kMin},  {1, kMin, 0}};
    for (auto c : divs) EXPECT_EQ(ex::div(c.a, c.b), c.want) << c.a << "/" << c.b;
    // The remainder takes the sign of the dividend, matching truncation: -7 = 2 * -3 - 1.
    const I3 mods[] = {{7, 0, 0}, {kMin, -1, 0}, {-7, 2, -1}, {7, -2, 1}};
    for (auto c : mods) EXPECT_EQ(ex::mod(c.a, c.b), c.want) << c.a << "%" << c.b;
    EXPECT_EQ(ex::udiv(kUMax, 0u), 0u);
    EXPECT_EQ(ex::udiv(kUMax, 2u), 0x7fffffffu);
    EXPECT_EQ(ex::umod(5u, 0u), 0u);
    EXPECT_EQ(ex::div64(std::numeric_limits<int64_t>::min(), -1), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(ex::div64(5, 0), 0);
    EXPECT_EQ(ex::udiv64(5, 0), 0u);
}

TEST(Exact, Shifts) {
    EXPECT_EQ(ex::shl(1u, 31), 0x80000000u);
    EXPECT_EQ(ex::shl(1u, 32), 1u);  // count taken modulo 32
    EXPECT_EQ(ex::shr(kUMax, 31), 1u);
    EXPECT_EQ(ex::sshl(1, 31), kMin);
    EXPECT_EQ(ex::sshl(-1, 4), -16);
    EXPECT_EQ(ex::sar(kMin, 31), -1);
    // An arithmetic shift rounds down, -3.5 to -4, whereas ex::div(-7, 2) truncates to -3.
    EXPECT_EQ(ex::sar(-7, 1), -4);
    EXPECT_EQ(ex::sar(kMax, 30), 1);
    EXPECT_EQ(ex::sar(-1, 0), -1);
}

TEST(Exact, FloatToIntSaturatesTruncatesAndMapsNaNToZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2147483520 is the largest float below 2^31 and converts exactly; the next float up, 2^31
    // itself, saturates to kMax.
    struct F {
        float in;
        int32_t want;
    } cases[] = {{0.0f, 0},
                 {-0.0f, 0},
                 {1.9f, 1},
                 {-1.9f, -1},
                 {0.5f, 0},
                 {-0.5f, 0},
                 {2147483648.0f, kMax},
                 {-2147483648.0f, kMin},
                 {2147483520.0f, 2147483520},
                 {-2147483904.0f, kMin},
                 {4294967296.0f, kMax},
                 {inf, kMax},
                 {-inf, kMin},
                 {nan, 0},
                 {-nan, 0}};
    for (auto c : cases) EXPECT_EQ(ex::f2i(c.in), c.want) << c.in;
    // The result is that of the signed conversion, reinterpreted: -1 becomes kUMax, and 3e9 stops
    // at kMax although it would fit in 32 unsigned bits.
    EXPECT_EQ(ex::f2u(-1.0f), kUMax);
    EXPECT_EQ(ex::f2u(3e9f), static_cast<uint32_t>(kMax));
    EXPECT_EQ(ex::d2i(2147483647.9), kMax);
    EXPECT_EQ(ex::d2i(-2147483648.9), kMin);
    EXPECT_EQ(ex::d2i(std::nan("")), 0);
}

TEST(Exact, SinglePrecisionRoundsEveryProduct) {
    // With a fused multiply-add 1+e times 1-e minus 1 would keep the -e^2 term.
    const float e = std::ldexp(1.0f, -13);
    // The exact product is 1 - 2^-26, which rounds to 1.0f before the subtraction, leaving 0.
    EXPECT_EQ(ex::diff2(1.0f + e, 1.0f - e, 1.0f, 1.0f), 0.0f);
    // Three terms are added left to right: (big + -big) + small.
    EXPECT_EQ(ex::dot3(1e20f, 1.0f, -1e20f, 1.0f, 1.0f, 1.0f), 1.0f);
    // Here 1 is lost when added to 1e20, so the sum is 0; reordering the terms would change the
    // result.
    EXPECT_EQ(ex::dot3(1.0f, 1.0f, 1e20f, 1.0f, -1e20f, 1.0f), 0.0f);
    // 2^24 + 1 lies halfway between two floats and rounds to the even one, 2^24.
    EXPECT_EQ(ex::i2f(16777217), 16777216.0f);
    EXPECT_EQ(ex::u2f(kUMax), 4294967296.0f);
}

}  // namespace
