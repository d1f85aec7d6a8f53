// Loops that the compiler vectorizes are built for AVX2 as well as for the baseline
// processor; the loader picks the version the machine runs. Sanitizer builds keep one.
// Kernels written for AVX2 are built on x86-64 and run when the kernel set in use is
// avx2 (kernel_set.h).
#pragma once

#include "platform/kernel_set.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define MIROKEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIROKEL_VECTOR_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define MIROKEL_AVX2_KERNELS 1
#include <immintrin.h>

namespace mirokel {
inline bool avx2Kernels() { return kernelSet() == KernelSet::avx2; }
} // namespace mirokel
#endif
