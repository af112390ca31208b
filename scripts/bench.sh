#!/usr/bin/env bash
# Installs what is missing, builds the release tree, and runs every benchmark program.
# Extra arguments go to each program (e.g. --benchmark_filter=Frame).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
