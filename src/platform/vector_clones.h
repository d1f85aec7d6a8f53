// Loops that the compiler vectorizes are built for AVX2 as well as for the baseline
// processor; the loader picks the version the machine runs. Sanitizer builds keep one.
// Kernels written for AVX2 and AVX-512 are built on x86-64 and run when the kernel set in
// use allows them (kernel_set.h): the AVX2 kernels under avx2 and avx512, the AVX-512
// ones under avx512 only.
#pragma once

#include "platform/kernel_set.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define MIROKEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIROKEL_VECTOR_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define MIROKEL_AVX2_KERNELS 1
// gcc 12 takes the undefined first operand that some AVX-512 intrinsics pass to their
// builtins for an uninitialized read (a false warning, gone in gcc 13).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
// The instruction sets of the AVX2 and of the AVX-512 kernels, as function attributes.
#define MIROKEL_AVX2_TARGET __attribute__((target("avx2")))
#define MIROKEL_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx512vnni,avx2,bmi2")))

namespace mirokel {
inline bool avx2Kernels() { return kernelSet() >= KernelSet::avx2; }
inline bool avx512Kernels() { return kernelSet() == KernelSet::avx512; }
} // namespace mirokel
#endif
