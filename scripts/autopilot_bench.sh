#!/usr/bin/env bash
# How fast the headless game runs, in simulated seconds per wall second on one core: a race
# (mission 7: the player, three computer racers and the traffic) and the whole twenty-mission
# autopilot run from a fresh data directory. Prints both with the targets (330x and 100x) and the
# whole run's report table. Two figures each:
#   - whole process: every second the game simulated (its own clock at the end, the drive to each
#     marker included) over the process's wall time, start-up and shutdown included;
#   - missions alone: the missions' time over the wall time of the same span, from each
#     mission's go button to its result (no start-up, no drive to the marker).
#   scripts/autopilot_bench.sh [RUNS]     (default 5 runs of the race; the best counts)
# It runs on one core, by default the last one (core 0 also takes the machine's interrupts);
# BENCH_CPU=N picks another.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
scripts/setup.sh
scripts/build.sh release
out=build/autopilot-bench
rm -rf "$out" && mkdir -p "$out"
game=build/src/app/ridgecrawl
cpu="${BENCH_CPU:-$(( $(nproc) - 1 ))}"
# Simulated seconds per wall second of the whole process: the game's clock at the end of the run
# against the process's wall clock.
ratio() { # report.json wall_seconds
  awk -v wall="$2" '/"clock_seconds"/ { gsub(/[^0-9.]/, "", $2); sim = $2 } END { printf "%.0f", sim / wall }' "$1"
}
# The missions alone: their simulated time over their wall time, the same span of both clocks (the
# last of each key in the file is the whole run's).
alone() { # report.json
  awk '/"simulated_seconds"/ { gsub(/[^0-9.]/, "", $2); sim = $2 } /"wall_seconds"/ { gsub(/[^0-9.]/, "", $2); wall = $2 }
       END { printf "%.0f", sim / wall }' "$1"
}
best=0
bestAlone=0
for i in $(seq 1 "$runs"); do
  start=$(date +%s.%N)
  ALSOFT_DRIVERS=null taskset -c "$cpu" "$game" --headless --mission 7 --data-dir "$out/race$i" --report "$out/race$i/report"
  wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
  r=$(ratio "$out/race$i/report.json" "$wall")
  a=$(alone "$out/race$i/report.json")
  echo "race run $i: ${r}x real time (wall ${wall} s); the mission alone ${a}x"
  [ "$r" -gt "$best" ] && best=$r
  [ "$a" -gt "$bestAlone" ] && bestAlone=$a
done
start=$(date +%s.%N)
ALSOFT_DRIVERS=null taskset -c "$cpu" "$game" --headless --all-missions --data-dir "$out/all" --report "$out/all/report"
wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }')
all=$(ratio "$out/all/report.json" "$wall")
allAlone=$(alone "$out/all/report.json")
cat "$out/all/report.md"
echo
echo "One core (CPU $cpu)."
echo "| Run | Simulated s per wall s | Target | Missions alone |"
echo "|---|---|---|---|"
echo "| race (mission 7), best of $runs | ${best}x | 330x | ${bestAlone}x |"
echo "| twenty missions | ${all}x | 100x | ${allAlone}x |"
