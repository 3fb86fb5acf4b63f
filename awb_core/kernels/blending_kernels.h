// The vector kernels of gain blending's parent-block sums (awb_core/blending.cpp holds the plain
// rule they give the same sums as), one file per instruction set. Over rows y < rows and
// columns x < end (end a multiple of 4) of a camera's parent blocks, a block is taken when its
// light mode is 0..7 and its bit is set in `mask`, its count n is not 0 and g = 4 * G / n is at
// least `th`; r = 4 * R / n, g and b = 4 * B / n of the taken blocks and their number are added
// to `s`, each quotient truncated toward zero as ex::div gives it (INT_MIN / -1 is INT_MIN) and
// every sum wrapping in 32 bits as the plain one does.
#pragma once

#include "exact/short_types.h"
#include "vyr3a/awb_records.h"

namespace vyr3a {
namespace kernels {

struct BlendSums {
    u32 r = 0, g = 0, b = 0, n = 0;
};

void blend_sums_avx2(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlendSums& s);
void blend_sums_neon(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlendSums& s);

// The kernels awb_core/blending.cpp calls, filled by platform/kernels.cpp from the kernel
// choice; an empty entry: no kernel serves, the plain rule runs.
struct BlendingKernels {
    void (*sums)(const SYNC_AWB_CAM_INFO_STRUCT& cam, u32 rows, u32 end, u32 mask, i32 th, BlendSums& s);
};
extern BlendingKernels g_blending_kernels;

}  // namespace kernels
}  // namespace vyr3a
