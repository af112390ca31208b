#!/usr/bin/env bash
# Saved progress against SIGKILL: kills a process making the game's saves at random moments,
# restarts it, and checks every saved key through the game's --dump-state.
#   scripts/crash_trial.sh [TRIALS] [--seed N] [--dir DIR]     (default 100 trials)
#   scripts/crash_trial.sh [TRIALS] --play [--jobs N]          kills the game itself while it plays:
#       a script through the garage (paint, buy, select) and into bonus stars, or the autopilot
#       winning missions; checks no committed save is lost and no group of keys is torn
# Prints each loss and a final "N trials, M losses" line; exit status 1 when anything was lost.
set -euo pipefail
cd "$(dirname "$0")/.."
trials=100
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then trials="$1"; shift; fi
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" scripts/build.sh release ridgecrawl prefs_crash_writer >/dev/null
exec python3 scripts/crash_trial.py --game build/src/app/ridgecrawl \
  --writer build/tests/engine/prefs/prefs_crash_writer --trials "$trials" "$@"
