// Loops that the compiler vectorizes are built for AVX2 as well as for the baseline
// processor; the loader picks the version the machine runs. Sanitizer builds keep one.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define MIROKEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIROKEL_VECTOR_CLONES
#endif
