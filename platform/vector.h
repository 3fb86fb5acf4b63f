// The intrinsics of the instruction sets the vector kernels are written in, for the kernel files
// alone (ae_core/kernels/, awb_core/kernels/). A file of AVX2 kernels is built with -mavx2, so it
// includes nothing else that defines inline code the plain files share (exact/exact.h keeps its
// own copies for such files).
#pragma once

#include "platform/kernels.h"

#if VYR3A_SSE2_KERNELS
#include <emmintrin.h>
#endif
#if VYR3A_AVX2_KERNELS
#include <immintrin.h>
#endif
#if VYR3A_NEON_KERNELS
#include <arm_neon.h>
#endif
