#!/usr/bin/env bash
# Every test: install what is missing, build, run the C++ suites, then the editor page's browser tests.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh --with-web
scripts/build.sh build/test -DVARDEK_WERROR=ON
ctest --test-dir build/test --output-on-failure --parallel "$(nproc)"
(cd tests/web && node --test ./*.test.mjs)
