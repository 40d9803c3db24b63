#!/usr/bin/env bash
# Every test: install what is missing, build, run the C++ suites, then the editor page's browser tests.
set -euo pipefail
cd "$(dirname "$0")"
# Everything a test needs is installed here, so a C++ test that skips itself fails the run.
export VARDEK_FAIL_ON_SKIP=1
job_limit=$(scripts/job-limit.sh)
scripts/ensure-deps.sh --with-web
scripts/build.sh build/test -DVARDEK_WERROR=ON
ctest --test-dir build/test --output-on-failure --no-tests=error --parallel "$job_limit"
# Each browser test file runs in a process of its own, with its own chromium.
(cd tests/web && node --test --test-concurrency="$job_limit" ./*.test.mjs)
