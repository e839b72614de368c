#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run repeatedly: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source lv2-dev
  libasound2-dev libjack-jackd2-dev libfreetype-dev libx11-dev libxext-dev
  libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libxsimd-dev
  fonts-dejavu-core
  clang libclang-rt-14-dev clang-format
  lilv-utils serdi xvfb xauth xdotool
  locales jalv jackd2
  # The aarch64 cross build of the engine and its tests (scripts/test-aarch64.sh).
  g++-aarch64-linux-gnu qemu-user
  libfreetype-dev:arm64 libasound2-dev:arm64 libjpeg-dev:arm64 libgtest-dev:arm64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# The arm64 libraries come from the same mirror as the host's.
dpkg --print-foreign-architectures | grep -qx arm64 || "${sudo_cmd[@]}" dpkg --add-architecture arm64
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
