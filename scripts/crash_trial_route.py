#!/usr/bin/env python3
"""Writes the crash trial's play script: the garage visit (paint, buy, select) and then drives to
bonus stars with throttle and steering found by feedback. The game runs headless with a fixed
frame time and seed, so the drive is found by replaying the script so far, reading where the car
went from its state dumps, and choosing the next half-second of input; the result is replayed as
is by scripts/crash_trial.py. Rerun after the world or the cars change:
    scripts/crash_trial_route.py --game build/src/app/ridgecrawl --out tests/data/crash_trial/play.json
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

# The garage: back to the first car, paint it, page on buying each car the stars pay for, paint
# the second, back to the first (the drive is found with it) and into the world. Mouse
# positions are pixels from the bottom-left of the 1280x720 screen; the colour wheel sits in
# the bottom-right corner.
GARAGE = [
    {"at": 1.0, "click": "BtGarage"},
    {"at": 2.5, "click": "BtPrevious"},
    {"at": 3.5, "click": "BtPrevious"},
    {"at": 4.5, "mouse": {"button": 0, "down": True, "x": 1190, "y": 90}},
    {"at": 4.8, "mouse": {"x": 1150, "y": 186}},
    {"at": 5.1, "mouse": {"x": 1200, "y": 200}},
    {"at": 5.4, "mouse": {"button": 0, "down": False, "x": 1200, "y": 200}},
    {"at": 6.0, "click": "BtNext"},
    {"at": 7.0, "click": "BtBuyStars"},
    {"at": 7.5, "mouse": {"button": 0, "down": True, "x": 1160, "y": 120}},
    {"at": 7.8, "mouse": {"x": 1220, "y": 150}},
    {"at": 8.1, "mouse": {"button": 0, "down": False, "x": 1220, "y": 150}},
    {"at": 8.5, "click": "BtNext"},
    {"at": 9.5, "click": "BtBuyStars"},
    {"at": 10.0, "click": "BtPrevious"},
    {"at": 11.0, "click": "BtPrevious"},
    {"at": 12.0, "click": "BtPlay"},
]
WORLD_AT = 16.0  # the world is loaded and the car let go by then
STEP = 0.5       # seconds of one input choice
LEGS = [(9, "Star7"), (14, "Star15"), (16, "Star8"), (16, "Star13"), (4, "Star16")]  # (marker to respawn at, star to drive into)


def run(game, base_data, events, until, work):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(base_data, data)
    script = os.path.join(work, "script.json")
    dump = os.path.join(work, "end.json")
    with open(script, "w") as f:
        json.dump(events + [{"at": until, "dump": dump}, {"at": until + 0.01, "quit": True}], f)
    subprocess.run([game, "--headless", "--data-dir", data, "--script", script, "--seconds", str(until + 5)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=120)
    with open(dump) as f:
        return json.load(f)


def flat(p):
    return (p[0], p[2])


def drive_leg(game, base_data, events, t, marker, star, work, log):
    """Appends a respawn at `marker` and the input that drives into `star`; returns the time after."""
    events.append({"at": t, "command": {"name": "respawn", "arg": marker}})
    t += 0.5
    prev = None
    stuck = 0
    for _ in range(60):
        s = run(game, base_data, events, t, work)
        if s["prefs"].get("star-" + star[4:]) == 1:
            log("  %s taken at %.1f s" % (star, t))
            events.append({"at": t, "axis": {"name": "Vertical", "value": 0}})
            events.append({"at": t, "axis": {"name": "Horizontal", "value": 0}})
            return t + 1.0
        here = flat(s["objects"]["Player"]["position"])
        goal = flat(s["objects"][star]["position"])
        if prev is None:
            s0 = run(game, base_data, events + [{"at": t, "axis": {"name": "Vertical", "value": 0.6}}], t + 0.3, work)
            prev, here = here, flat(s0["objects"]["Player"]["position"])
            events.append({"at": t, "axis": {"name": "Vertical", "value": 0.6}})
            t += 0.3
        heading = math.atan2(here[1] - prev[1], here[0] - prev[0])
        speed = math.dist(here, prev) / STEP
        want = math.atan2(goal[1] - here[1], goal[0] - here[0])
        err = (want - heading + math.pi) % (2 * math.pi) - math.pi
        dist = math.dist(here, goal)
        # Positive Horizontal steers right; in this world's x/z plane seen from above, right
        # is a clockwise turn, a negative angle.
        steer = max(-1.0, min(1.0, -1.6 * err))
        target_speed = 4.0 if dist < 25 or abs(err) > 0.5 else 9.0
        throttle = 0.7 if speed < target_speed else (0.0 if speed < target_speed + 2 else -0.3)
        log("  t %.1f at (%.1f, %.1f) %s %.1f m away, speed %.1f, error %.2f -> steer %.2f throttle %.1f"
            % (t, here[0], here[1], star, dist, speed, err, steer, throttle))
        events.append({"at": round(t, 3), "axis": {"name": "Horizontal", "value": round(steer, 3)}})
        events.append({"at": round(t, 3), "axis": {"name": "Vertical", "value": throttle}})
        stuck = stuck + 1 if speed < 0.3 else 0
        if stuck >= 3:
            break
        prev = here
        t += STEP
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--game", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="rc-route-")
    base = os.path.join(work, "base")
    # The first mission won, as the trial's careers have it before they look for stars.
    subprocess.run([args.game, "--headless", "--data-dir", base, "--mission", "1", "--report",
                    os.path.join(work, "report")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    events = list(GARAGE)
    t = WORLD_AT
    taken = []
    for marker, star in LEGS:
        print("leg: respawn at marker %d, drive into %s" % (marker, star), flush=True)
        kept = len(events)
        after = drive_leg(args.game, base, events, t, marker, star, work, lambda line: print(line, flush=True))
        if after is None:
            print("  %s not reached: leg left out" % star, flush=True)
            del events[kept:]
        else:
            t = after
            taken.append(star)
    events.append({"at": round(t, 3), "quit": True})
    with open(args.out, "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(e) for e in events) + "\n]\n")
    shutil.rmtree(work, ignore_errors=True)
    print("wrote %s: %d events, %.1f s, drives into %s" % (args.out, len(events), t, ", ".join(taken)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
