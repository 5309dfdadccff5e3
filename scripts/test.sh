#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer tree and runs every test through CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tessivane_install_packages
build_dir="$tessivane_root/build/debug-asan"
tessivane_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DTESSIVANE_SANITIZE=ON
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
