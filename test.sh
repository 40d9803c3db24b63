#!/usr/bin/env bash
# Every test: install what is missing, build, run the C++ suites.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/build.sh build/test -DVARDEK_WERROR=ON
ctest --test-dir build/test --output-on-failure --parallel "$(nproc)"
