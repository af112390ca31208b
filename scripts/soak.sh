#!/usr/bin/env bash
# Endurance run: the autopilot plays the twenty missions over and over headless (as fast as the
# machine goes) for a span of simulated time, while the game writes its resident memory and its
# object, timed-call and routine counts every simulated minute. Then checks that nothing grows:
#   resident memory within 5 % of its level after the first mission, no growth in scene objects,
#   timed calls or routines (the highest count of the last half no higher than of the first half).
#   scripts/soak.sh [SIMULATED_SECONDS]      (default 7200: two hours)
# Writes soak/stats.csv, soak/report.md (the missions played) and prints a summary; status 1 on growth.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-7200}"
scripts/setup.sh
scripts/build.sh release
out=soak
rm -rf "$out" && mkdir -p "$out"
start=$(date +%s)
ALSOFT_DRIVERS=null build/src/app/ridgecrawl --headless --soak "$seconds" --data-dir "$out/data" \
  --report "$out/report" --stats "$out/stats.csv"
wall=$(( $(date +%s) - start ))
cp "$out/report.md" "$out/missions.md" 2>/dev/null || true
awk -F, -v wall="$wall" '
  NR == 1 { next }
  { t[n] = $1; rss[n] = $3; obj[n] = $4; inv[n] = $6; rou[n] = $7; n++ }
  END {
    if (n < 4) { print "soak: too few samples"; exit 1 }
    # The baseline: the first sample after ten simulated minutes (the first mission is over by then).
    b = 0; while (b < n - 1 && t[b] < 600) b++
    lo = rss[b]; hi = rss[b]
    for (i = b; i < n; i++) { if (rss[i] < lo) lo = rss[i]; if (rss[i] > hi) hi = rss[i] }
    half = int((b + n) / 2)
    for (i = b; i < n; i++) {
      if (i < half) { if (obj[i] > o1) o1 = obj[i]; if (inv[i] > i1) i1 = inv[i]; if (rou[i] > r1) r1 = rou[i] }
      else          { if (obj[i] > o2) o2 = obj[i]; if (inv[i] > i2) i2 = inv[i]; if (rou[i] > r2) r2 = rou[i] }
    }
    drift = (hi - rss[b]) / rss[b] * 100; drop = (rss[b] - lo) / rss[b] * 100
    printf "soak: %.0f s simulated in %d s wall (%.0f x real time), %d samples\n", t[n-1], wall, (wall > 0 ? t[n-1] / wall : 0), n
    printf "resident memory: %.1f MB at %.0f s, range %.1f..%.1f MB afterwards (+%.1f %% / -%.1f %%)\n", rss[b] / 1024, t[b], lo / 1024, hi / 1024, drift, drop
    printf "scene objects (max): first half %d, second half %d; timed calls %d / %d; routines %d / %d\n", o1, o2, i1, i2, r1, r2
    bad = 0
    if (drift > 5 || drop > 5) { print "FAIL: resident memory moved by more than 5 %"; bad = 1 }
    if (o2 > o1 || i2 > i1 || r2 > r1) { print "FAIL: counts grew in the second half"; bad = 1 }
    if (!bad) print "soak: flat"
    exit bad
  }' "$out/stats.csv"
