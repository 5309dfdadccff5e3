#!/usr/bin/env bash
# Installs the Debian packages the build needs; sourced by test.sh and run.sh.
# Checks each package with dpkg-query and runs apt-get only when something is missing.
set -euo pipefail

tessivane_packages=(
  g++ cmake ninja-build pkg-config ccache mold libsqlite3-dev libexpat1-dev zlib1g-dev
  nlohmann-json3-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev libxml2-utils libssl-dev
  qt6-base-dev xvfb xauth fonts-dejavu-core openbox xdotool x11-utils python3
)

tessivane_install_packages() {
  local missing=()
  local package
  for package in "${tessivane_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds one tree: tessivane_build <build-dir> [--target <target>] <cmake options...>
# A tree configured before with the same options is not configured again (its build re-runs CMake
# when a CMakeLists.txt changes), so that a build with nothing to do ends at once.
tessivane_build() {
  local build_dir=$1
  shift
  local targets=()
  if [ "${1:-}" = "--target" ]; then
    targets=(--target "$2")
    shift 2
  fi
  local options_file="$build_dir/tessivane-configure-options"
  if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$options_file" 2>/dev/null)" != "$*" ]; then
    cmake -S "$tessivane_root" -B "$build_dir" -G Ninja "$@"
    printf '%s' "$*" > "$options_file"
  fi
  cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"
}

tessivane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
