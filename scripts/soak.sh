#!/usr/bin/env bash
# Endurance run: the autopilot plays the twenty missions over and over headless (as fast as the
# machine goes) for a span of simulated time, while the game writes its resident memory and its
# object, timed-call and routine counts every simulated minute. Then checks that nothing grows:
#   resident memory within 5 % of its level after the first mission, no growth in scene objects,
#   timed calls or routines (the last half's lowest no higher than the first half's, and its 90th
#   percentile no higher than the first half's highest: a count that comes and goes is not growth).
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
python3 - "$out/stats.csv" "$wall" <<'PY'
import csv, statistics, sys
rows = list(csv.DictReader(open(sys.argv[1])))
wall = float(sys.argv[2])
if len(rows) < 4:
    print("soak: too few samples"); sys.exit(1)
t = [float(r["simulated_s"]) for r in rows]
# The baseline: the first sample after ten simulated minutes (the first mission is over by then).
b = next((i for i, x in enumerate(t) if x >= 600), len(rows) - 1)
rss = [int(r["rss_kb"]) for r in rows[b:]]
drift = (max(rss) - rss[0]) / rss[0] * 100
drop = (rss[0] - min(rss)) / rss[0] * 100
print("soak: %.0f s simulated in %.0f s wall (%.0f x real time), %d samples" % (t[-1], wall, t[-1] / wall if wall else 0, len(rows)))
print("resident memory: %.1f MB at %.0f s, range %.1f..%.1f MB afterwards (+%.1f %% / -%.1f %%)"
      % (rss[0] / 1024, t[b], min(rss) / 1024, max(rss) / 1024, drift, drop))
bad = False
if drift > 5 or drop > 5:
    print("FAIL: resident memory moved by more than 5 %"); bad = True
# A leak lifts the whole level of a count; what a mission has pending at the moment of a sample
# (its objects, a timed call, a routine) comes and goes, and which missions a half's samples
# catch moves its median. Growth: the second half's floor (its lowest sample, between missions)
# above the first half's, or its 90th percentile above the first half's highest.
half = b + (len(rows) - b) // 2
for key, name in (("objects", "scene objects"), ("timed_calls", "timed calls"), ("routines", "routines")):
    first = [int(r[key]) for r in rows[b:half]]
    second = sorted(int(r[key]) for r in rows[half:])
    p90 = second[min(len(second) - 1, int(0.9 * len(second)))]
    print("%s: first half min %d, median %g, max %d; second half min %d, median %g, 90th percentile %d, max %d"
          % (name, min(first), statistics.median(first), max(first), min(second), statistics.median(second), p90,
             max(second)))
    if min(second) > min(first) or p90 > max(first):
        print("FAIL: %s grew in the second half" % name); bad = True
if not bad:
    print("soak: flat")
sys.exit(1 if bad else 0)
PY
