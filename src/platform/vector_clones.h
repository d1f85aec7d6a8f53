// Loops that the compiler vectorizes are built for AVX2 as well as for the baseline
// processor; the loader picks the version the machine runs. Sanitizer builds keep one.
// Kernels written for AVX2 are built on x86-64 and chosen at run time.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define MIROKEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIROKEL_VECTOR_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define MIROKEL_AVX2_KERNELS 1
#include <immintrin.h>

namespace mirokel {
inline bool hasAvx2()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
} // namespace mirokel
#endif
