#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree and runs every test through CTest.
#   scripts/test.sh [ctest arguments...]   AddressSanitizer and UndefinedBehaviorSanitizer tree,
#                                          build/debug-asan (CI: build/clang-asan), every test
#   scripts/test.sh --tsan [ctest arguments...]
#                                          ThreadSanitizer tree, build/tsan: the tests of the
#                                          operation queues, the store, extraction and quantification
# With TESSIVANE_CI=1 (as .ci/run sets it) the sanitizer tree is built by clang 19, carries line
# tables only as debug information, which is all its reports need, and leaves out the benchmarks,
# which it would not run; else it is built by the default compiler (GCC) with full debug
# information, for a debugger, and the benchmarks compiled.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tessivane_install_packages

# Temporary files (the compiler's assembly, the tests' folders with their stores) go to a memory
# file system where there is one with room (4 GiB free; containers often give it 64 MB), unless the
# caller names a TMPDIR; it is removed at the end. There the stores' syncs return at once: on a disk
# shared with a build they made the import and exchange suites wait a tenth of their time.
shm_free_kib=$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && [ "${shm_free_kib:-0}" -ge 4194304 ]; then
  tessivane_test_tmp=$(mktemp -d /dev/shm/tessivane-XXXXXX)
  trap 'rm -rf "$tessivane_test_tmp"' EXIT
  export TMPDIR=$tessivane_test_tmp
fi

debug_info=full
benchmarks=ON
sanitizer_tree=debug-asan
compiler=()
# A developer's tree compiles each file alone, so that an edited file recompiles in seconds (and a
# file that misses an include fails at once); CI's clean tree compiles in batches, in half the time.
unity=(-DTESSIVANE_UNITY_BUILD=OFF)
if [ "${TESSIVANE_CI:-}" = 1 ]; then
  debug_info=lines
  benchmarks=OFF
  unity=()
fi
if [ "${1:-}" = "--tsan" ]; then
  shift
  build_dir="$tessivane_root/build/tsan"
  # Without batching, so that this tree also shows a file that compiles only beside others.
  tessivane_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DTESSIVANE_THREAD_SANITIZE=ON -DTESSIVANE_UNITY_BUILD=OFF \
    -DTESSIVANE_DEBUG_INFO=$debug_info -DTESSIVANE_BENCHMARKS=$benchmarks
  cd "$build_dir"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 \
    -L '^(platform_ops|platform_store|stored_extraction|stored_quantification)_tests$' "$@"
  exit
fi
# CI builds the sanitizer tree with clang 19: the same tree takes about two thirds of GCC's CPU
# time to compile, and CI's machines have two cores.
if [ "${TESSIVANE_CI:-}" = 1 ]; then
  tessivane_install_packages clang-19 libclang-rt-19-dev llvm-19
  sanitizer_tree=clang-asan
  compiler=(-DCMAKE_CXX_COMPILER=clang++-19)
fi
build_dir="$tessivane_root/build/$sanitizer_tree"
tessivane_build "$build_dir" "${compiler[@]}" -DCMAKE_BUILD_TYPE=Debug -DTESSIVANE_SANITIZE=ON \
  -DTESSIVANE_DEBUG_INFO=$debug_info -DTESSIVANE_BENCHMARKS=$benchmarks "${unity[@]}"
cd "$build_dir"
# An entry runs a whole suite: the bound is the suite's. One entry more than there are cores: the
# entries wait on child processes, the X server and files for part of their time, which left a
# fifth of two cores idle while the tests ran.
ctest --output-on-failure --parallel "$(( $(nproc) + 1 ))" --timeout 1200 "$@"
