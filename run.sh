#!/usr/bin/env bash
# The main job: build, then run the compressor benchmark briefly (the renderer takes its place once it exists).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
build/release/bench/bench_compressor --benchmark_min_time=0.2
