#!/usr/bin/env bash
# scripts/build.sh BUILD_DIR [cmake options...]: configure once, then build everything.
set -euo pipefail
dir=$1
shift
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel
