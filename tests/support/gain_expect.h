// Shared assertion for the AWB tests: a gain triple equals (r, g, b).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "vyr3a/awb_records.h"

namespace vyr3a_test {

inline void ExpectGain(const AWB_GAIN_T& g, i32 r, i32 gg, i32 b, const std::string& what = "") {
    EXPECT_EQ(g.i4R, r) << what;
    EXPECT_EQ(g.i4G, gg) << what;
    EXPECT_EQ(g.i4B, b) << what;
}

}  // namespace vyr3a_test
