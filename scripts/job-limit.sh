#!/usr/bin/env bash
# Prints how many jobs a test run may start at once: CMAKE_BUILD_PARALLEL_LEVEL when it is set, the limit the
# build takes too, else one for each processor.
set -euo pipefail
limit=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! [[ $limit =~ ^[1-9][0-9]*$ ]]; then
  echo "job-limit.sh: CMAKE_BUILD_PARALLEL_LEVEL must be a whole number of jobs, not '$limit'" >&2
  exit 2
fi
echo "$limit"
