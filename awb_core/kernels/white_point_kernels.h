// The vector kernels of the white-point method (awb_core/white_point.cpp holds the plain rule
// they give the same planes, counts and sums as), one file per instruction set, and the pieces
// of the plain rule they share: the scan of one camera, the area tables and the block-by-block
// fill and white test the kernels hand their leftovers to.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "awb_core/state.h"
#include "exact/exact.h"
#include "exact/short_types.h"
#include "vyr3a/awb_mapping_records.h"
#include "vyr3a/awb_records.h"

namespace vyr3a {
namespace kernels {

// Geometry of the white-point planes: 120 x 90 child blocks split into 3 x 3 areas of 40 x 30.
constexpr u32 kPlaneW = kAwbChildPlaneCols;
constexpr u32 kPlaneH = kAwbChildPlaneRows;
constexpr u32 kPlaneSize = kAwbChildPlaneSize;
constexpr u32 kAreaW = 40;
constexpr u32 kAreaH = 30;
constexpr u32 kAreaNum = 9;

struct Band {
    const u32* lo_hi;
};

// How one camera's window is scanned for white blocks. `scale` is the unit of the G/R and G/B
// ratios (100 for main, 512 for main2); `gain` is applied to the summed levels (main only).
// The area sums are 64-bit and wrap at 64 bits.
struct Scan {
    const SYNC_AWB_POINT_T* lu;
    const SYNC_AWB_POINT_T* rd;
    i32 scale;
    Band gr, gb;
    const AWB_GAIN_T* gain;
    u32* counts;
    uint64_t (*sums)[3];
};

// Adds `n` white blocks with these summed plane values to area a of the camera's tables (main's
// sums are taken with its gain's 32-bit pattern: the sum of gain x v wrapped to 64 bits is
// gain x (the sum of v), wrapped).
// Kept inline: as a call it changes how the AVX2 kernel's loop is compiled and slows it by ~5 %.
static inline __attribute__((always_inline)) void add_to_area(const Scan& sc, u32 a, u32 n, uint64_t r, uint64_t g,
                                                              uint64_t b) {
    sc.counts[a] += n;
    if (sc.gain) {
        sc.sums[a][0] += ex::umul64(ex::u32(sc.gain->i4R), r);
        sc.sums[a][1] += ex::umul64(ex::u32(sc.gain->i4G), g);
        sc.sums[a][2] += ex::umul64(ex::u32(sc.gain->i4B), b);
    } else {
        sc.sums[a][0] += r;
        sc.sums[a][1] += g;
        sc.sums[a][2] += b;
    }
}

// The plain rule's fill of columns xs <= x < xe of one row (planes + e0 the row's entries): each
// plane value the low 32 bits of level x pre-gain, as ex::mul gives it, and the x level as it
// stands.
void plain_fill_row(const uint16_t* src, u32* planes, u32 e0, u32 xs, u32 xe, const AWB_GAIN_T& p);
// The plain rule's white test of row y's columns x0 <= x < x1 (planes filled), counting and
// summing into the camera's areas.
void plain_scan_row(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc);

// Fills and scans the first `vecCols` (a multiple of 8) columns of every one of `rows` rows of
// a camera's blocks (`cols` per row) onto its planes, with the window x0 <= x < x1, y0 <= y < y1
// (x1, y1 held to the filled part), pre-gain `pre`; the caller does the rest of each row.
void fill_scan_avx2(const uint16_t* blocks, u32 cols, u32 rows, u32 vecCols, u32* planes, u32 x0, u32 x1, u32 y0,
                    u32 y1, const Scan& sc, const AWB_GAIN_T& pre);

// Fills columns x <= c < end of one row (planes + e0 its entries) a vector at a time, for
// pre-gains of 0 .. 65535; returns the first column left to the plain fill.
u32 fill_row_sse2(const uint16_t* src, u32* planes, u32 e0, u32 x, u32 end, const AWB_GAIN_T& pre);
u32 fill_row_neon(const uint16_t* src, u32* planes, u32 e0, u32 x, u32 end, const AWB_GAIN_T& pre);

// plain_scan_row four blocks at a time (AArch64).
void scan_row_neon(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc);

// The kernels awb_core/white_point.cpp calls, filled by platform/kernels.cpp from the kernel
// choice; an empty entry: no kernel serves, the plain rule runs. `fill_scan` takes the first
// columns of every row, `fill_row` (pre-gains of 0 .. 65535) and `scan_row` the rest of a row.
struct WhitePointKernels {
    void (*fill_scan)(const uint16_t* blocks, u32 cols, u32 rows, u32 vecCols, u32* planes, u32 x0, u32 x1, u32 y0,
                      u32 y1, const Scan& sc, const AWB_GAIN_T& pre);
    u32 (*fill_row)(const uint16_t* src, u32* planes, u32 e0, u32 x, u32 end, const AWB_GAIN_T& pre);
    void (*scan_row)(const u32* planes, u32 y, u32 x0, u32 x1, const Scan& sc);
};
extern WhitePointKernels g_white_point_kernels;

}  // namespace kernels
}  // namespace vyr3a
