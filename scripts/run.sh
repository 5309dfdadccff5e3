#!/usr/bin/env bash
# Installs what is missing, builds the programs of the release tree (not the tests or benchmarks)
# and starts the application.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tessivane_install_packages
build_dir="$tessivane_root/build/release"
# Each file compiles alone, so that an edited file recompiles in seconds.
tessivane_build "$build_dir" --target programs -DCMAKE_BUILD_TYPE=Release -DTESSIVANE_UNITY_BUILD=OFF
exec "$build_dir/bin/tessivane" "$@"
