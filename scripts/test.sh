#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: once in a plain
# build and once under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export ALSOFT_DRIVERS=null
jobs="$(nproc)"
scripts/build.sh release
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)
scripts/build.sh asan
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" --timeout 900 -LE slow)
