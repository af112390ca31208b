#!/usr/bin/env bash
# Installs what is missing, builds the release tree, and runs every benchmark program.
# Extra arguments go to each program (e.g. --benchmark_filter=Frame).
#
#   scripts/bench.sh --table [--quick]
# runs the measured suite instead (world frames, growth, start-up, memory, render frame rates
# under Xvfb) and prints one table of the results against their targets; the figures, growth.csv
# and growth.png land in build/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ "${1:-}" = "--table" ]; then
  shift
  # The plot needs gnuplot; only Debian's package, and only when it is missing.
  if ! command -v gnuplot >/dev/null; then
    echo "bench: installing gnuplot-nox"
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq gnuplot-nox >/dev/null
  fi
  scripts/build.sh release
  exec python3 scripts/bench_report.py --build build --out build/bench-results "$@"
fi
scripts/build.sh release
for b in build/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
