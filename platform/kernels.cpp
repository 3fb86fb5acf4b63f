// The kernel choice and the kernel tables it fills: every module's table is emptied (the plain
// rules alone), then filled from each instruction set the choice allows, one block per
// instruction set, the 128-bit kernels first and AVX2's over them. The tables are filled when the
// library is loaded (the best choice) and again whenever a test or benchmark sets the choice;
// never during a frame, and the AE table and the AWB tables are separate objects.
#include "platform/kernels.h"

#include <cstdio>
#include <cstdlib>

#include "ae_core/kernels/regression_kernels.h"
#include "awb_core/kernels/blending_kernels.h"
#include "awb_core/kernels/child_stats_kernels.h"
#include "awb_core/kernels/white_point_kernels.h"

namespace vyr3a {
namespace kernels {

RegressionKernels g_regression_kernels;
BlendingKernels g_blending_kernels;
ChildStatsKernels g_child_stats_kernels;
WhitePointKernels g_white_point_kernels;

}  // namespace kernels

namespace platform {

namespace {

KernelChoice g_kernel_choice = KernelChoice::best;

void fill_kernel_tables(KernelChoice k) {
    namespace kn = vyr3a::kernels;
    kn::RegressionKernels regression{};
    kn::BlendingKernels blending{};
    kn::ChildStatsKernels child_stats{};
    kn::WhitePointKernels white_point{};
    [[maybe_unused]] const bool v128 = k != KernelChoice::plain;
#if VYR3A_SSE2_KERNELS
    if (v128) {
        regression.sum_luma = kn::sum_luma_sse2;
        regression.sum_channels = kn::sum_channels_sse2;
        child_stats.scaled_walk = kn::child_walk_sse2;
        white_point.fill_row = kn::fill_row_sse2;
    }
#endif
#if VYR3A_NEON_KERNELS
    if (v128) {
        regression.sum_luma = kn::sum_luma_neon;
        regression.sum_channels = kn::sum_channels_neon;
        blending.sums = kn::blend_sums_neon;
        child_stats.window_walk = kn::child_walk_neon;
        white_point.fill_row = kn::fill_row_neon;
        white_point.scan_row = kn::scan_row_neon;
    }
#endif
#if VYR3A_AVX2_KERNELS
    // The processor's features are read here also before its constructors have run.
    __builtin_cpu_init();
    if (k == KernelChoice::best && cpu_has_avx2()) {
        regression.sum_luma = kn::sum_luma_avx2;
        regression.sum_channels = kn::sum_channels_avx2;
        regression.sum_luma_channels = kn::sum_luma_channels_avx2;
        blending.sums = kn::blend_sums_avx2;
        child_stats.window_walk = kn::child_walk_avx2;
        white_point.fill_scan = kn::fill_scan_avx2;
    }
#endif
    kn::g_regression_kernels = regression;
    kn::g_blending_kernels = blending;
    kn::g_child_stats_kernels = child_stats;
    kn::g_white_point_kernels = white_point;
}

// The best choice's tables, filled when the library is loaded.
[[maybe_unused]] const bool g_tables_filled = (fill_kernel_tables(KernelChoice::best), true);

}  // namespace

void set_kernel_choice(KernelChoice k) {
    g_kernel_choice = k;
    fill_kernel_tables(k);
}

KernelChoice kernel_choice() { return g_kernel_choice; }

void kernel_differs(const char* kernel) {
    std::fprintf(stderr, "vyr3a: the %s kernel differs from its plain rule\n", kernel);
    std::abort();
}

}  // namespace platform
}  // namespace vyr3a
