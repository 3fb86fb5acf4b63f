// The vector kernels of the child-block statistics walk (awb_core/child_stats.cpp holds the
// plain rule they give the same sums as), one file per instruction set. A window is rows
// y0 <= y < y1 and columns x0 <= x < x1 of a grid `cols` blocks wide, a block four 16-bit levels
// (R, G, B, X). With scaled(v, p) = (((v + 8) >> 4) * p) >> 9 in 32-bit arithmetic, a block is
// valid when scaled(G, pG) >= lowTh and scaled(R, pR), scaled(G, pG), scaled(B, pB) < hi; its
// quarter levels R >> 2, G >> 2, B >> 2 and a count of 1 are added to the sums, which wrap in
// 32 bits as the plain ones do.
#pragma once

#include <stdint.h>

#include "exact/exact.h"
#include "exact/short_types.h"

namespace vyr3a {
namespace kernels {

struct ChildSums {
    u32 r = 0, g = 0, b = 0, n = 0;
};

// The whole window on the quarter levels, for raw-level bounds: a block is valid exactly when
// gLo <= G <= gHi, R <= rHi and B <= bHi (the caller derives the bounds from the thresholds
// where scaled() is monotonic). Needs x1 > x0, y1 > y0 and (y1 - 1) * cols + x1 < 2^32.
void child_walk_avx2(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi, u32 bHi,
                     ChildSums& s);
void child_walk_neon(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi, u32 bHi,
                     ChildSums& s);

// Whether row y's blocks x < x1 lie below 2^32 blocks from the start (row starts wrap in 32
// bits as the plain rule computes them); only such rows go to child_walk_sse2.
static inline bool child_row_fits(u32 y, u32 cols, u32 x1) {
    return static_cast<uint64_t>(ex::umul(y, cols)) + x1 <= 0xffffffffull;
}

// Four blocks at a time on the scaled levels, for pre-gains 0 .. 32767 and thresholds below
// 2^31: the first 4 * ((x1 - x0) / 4) columns of the window on every row that fits (x1 > x0);
// the plain rule takes the rest.
void child_walk_sse2(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, i32 pR, i32 pG, i32 pB, u32 lowTh,
                     u32 hi, ChildSums& s);

// The kernels awb_core/child_stats.cpp calls, filled by platform/kernels.cpp from the kernel
// choice; an empty entry: no kernel serves. `window_walk` is tried first, `scaled_walk` where
// it is empty or its bounds do not hold, the plain rule where neither serves.
struct ChildStatsKernels {
    void (*window_walk)(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, u32 gLo, u32 gHi, u32 rHi,
                        u32 bHi, ChildSums& s);
    void (*scaled_walk)(const uint16_t* buf, u32 cols, u32 x0, u32 x1, u32 y0, u32 y1, i32 pR, i32 pG, i32 pB,
                        u32 lowTh, u32 hi, ChildSums& s);
};
extern ChildStatsKernels g_child_stats_kernels;

}  // namespace kernels
}  // namespace vyr3a
