// Which kernels the cores run. Every vector kernel sits beside a plain rule that gives the same
// bytes, and one choice for the whole library says which of them run: the processor's best
// (AVX2 where an x86-64 processor has it, else the 128-bit kernels), the 128-bit kernels (SSE2
// on x86-64, NEON on AArch64) or the plain rules alone. Each rule file calls its kernels through a
// table of its own (declared in <module>/kernels/<rule>_kernels.h); platform/kernels.cpp fills
// every table from the choice, when the library is loaded and whenever the choice is set. The
// library runs the best; tests and benchmarks choose another. Built with VYR3A_CHECK_KERNELS,
// every kernel's result is compared with its plain rule's and any difference aborts the process.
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

// Sets the choice and fills every module's kernel table from it. Called by a test or benchmark
// before it runs frames, never by the library itself (which runs the best, filled when it is
// loaded), so during frames both halves only read their own tables.
void set_kernel_choice(KernelChoice k);
// The choice in force.
KernelChoice kernel_choice();

// Called by a VYR3A_CHECK_KERNELS build when `kernel` gave another result than its plain rule:
// names it on stderr and aborts.
[[noreturn]] void kernel_differs(const char* kernel);

}  // namespace platform
}  // namespace vyr3a
