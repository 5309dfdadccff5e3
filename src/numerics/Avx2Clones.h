// TESSIVANE_AVX2_CLONES: compiles a function twice, for AVX2 and for any x86-64, and lets the loader
// pick the version the processor runs.
//
// The loader runs the resolver of a cloned function while it relocates the library, before
// ThreadSanitizer is ready, and the sanitizer's instrumentation of that resolver crashes the
// process: a ThreadSanitizer build keeps the default version only.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TESSIVANE_AVX2_CLONES
#else
#define TESSIVANE_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
