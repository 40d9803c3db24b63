#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [cmake options...] [--target NAME...]: configure once, then build everything, or only
# the targets named.
set -euo pipefail
dir=$1
shift
options=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = --target ]; then
    targets+=(--target "$2")
    shift 2
  else
    options+=("$1")
    shift
  fi
done
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "${options[@]}" >/dev/null
# --parallel with no count would ignore CMAKE_BUILD_PARALLEL_LEVEL: a limit set there is passed on.
cmake --build "$dir" --parallel ${CMAKE_BUILD_PARALLEL_LEVEL:+"$CMAKE_BUILD_PARALLEL_LEVEL"} "${targets[@]}"
