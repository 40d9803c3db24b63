#!/usr/bin/env bash
# Installs what the build and the tests need and is missing. Safe to run again: it only acts on what is absent.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config nlohmann-json3-dev libsndfile1-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev locales)
if [ "${1:-}" = "--with-test-tools" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
