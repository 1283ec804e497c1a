/*
 * On x86, checks AVX support once during static initialization and issues VZEROUPPER only when AVX
 * is present; other targets get an empty function.
 */
#include "VectorState.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace {

__attribute__((target("avx"))) void zeroUpper() {
    _mm256_zeroupper();
}

bool processorHasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

const bool hasAvx = processorHasAvx();

} // namespace

void clearVectorUpperState() {
    if (hasAvx)
        zeroUpper();
}

#else

void clearVectorUpperState() {}

#endif
