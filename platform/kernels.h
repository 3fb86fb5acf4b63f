// Which kernels the cores run. Every vector kernel sits beside a plain rule that gives the same
// bytes, and one choice for the whole library says which of them run: the processor's best
// (AVX2 where an x86-64 processor has it, else the 128-bit kernels), the 128-bit kernels (SSE2
// on x86-64, NEON on AArch64) or the plain rules alone. The library runs the best; tests and
// benchmarks choose another. Built with VYR3A_CHECK_KERNELS, every kernel's result is compared
// with its plain rule's and any difference aborts the process.
#pragma once

// The instruction sets this build carries kernels for: SSE2 wherever the compiler targets it
// (every x86-64 processor runs it), AVX2 in x86-64 builds (GCC or Clang; run only where the
// processor has it), NEON in AArch64 builds (every AArch64 processor has it).
#if defined(__SSE2__)
#define VYR3A_SSE2_KERNELS 1
#else
#define VYR3A_SSE2_KERNELS 0
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VYR3A_AVX2_KERNELS 1
#else
#define VYR3A_AVX2_KERNELS 0
#endif
#if defined(__aarch64__)
#define VYR3A_NEON_KERNELS 1
#else
#define VYR3A_NEON_KERNELS 0
#endif
#ifndef VYR3A_CHECK_KERNELS
#define VYR3A_CHECK_KERNELS 0
#endif

namespace vyr3a {
namespace platform {

// Whether this processor may run the AVX2 kernels (always false where none are built).
#if VYR3A_AVX2_KERNELS
inline bool cpu_has_avx2() { return __builtin_cpu_supports("avx2") != 0; }
#else
inline bool cpu_has_avx2() { return false; }
#endif

enum class KernelChoice : int {
    best = 0,   // AVX2 where the processor has it, else the 128-bit kernels
    v128 = 1,   // SSE2 or NEON
    plain = 2,  // no vector kernel
};

// The choice in force (set once by a test or benchmark before it runs frames; never written by
// the library itself, so both halves only read it).
extern KernelChoice g_kernel_choice;

inline void set_kernel_choice(KernelChoice k) { g_kernel_choice = k; }
inline KernelChoice kernel_choice() { return g_kernel_choice; }

// Whether the AVX2 kernels run.
inline bool use_avx2_kernels() { return VYR3A_AVX2_KERNELS && g_kernel_choice == KernelChoice::best && cpu_has_avx2(); }
// Whether the 128-bit kernels (SSE2 or NEON) run, where no AVX2 kernel serves.
inline bool use_128bit_kernels() {
    return (VYR3A_SSE2_KERNELS || VYR3A_NEON_KERNELS) && g_kernel_choice != KernelChoice::plain;
}

// Called by a VYR3A_CHECK_KERNELS build when `kernel` gave another result than its plain rule:
// names it on stderr and aborts.
[[noreturn]] void kernel_differs(const char* kernel);

}  // namespace platform
}  // namespace vyr3a
