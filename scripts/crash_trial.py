#!/usr/bin/env python3
"""Kills a process that saves the game's preferences at random moments, restarts it, and checks
through the game's own --dump-state that every save it reported is there and no group of keys
saved together is torn. Run through scripts/crash_trial.sh."""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback


def channel(n, k):
    return ((n * k) % 256) / 256.0


def long_text(n):
    s = "n=%d;" % n
    while len(s) < 6000:
        s += chr(ord("a") + (n + len(s)) % 26)
    return s


def latest(m, residue):
    """The last counter value at or below m that the group with this residue (1..5) wrote."""
    x = m - ((m - residue) % 5)
    return x if x >= residue else None


def check(prefs, acked, seen_keys):
    """Problems with one dump's prefs, as readable lines (empty when everything is whole)."""
    problems = []
    for key in seen_keys:
        if key not in prefs:
            problems.append("key %r was saved earlier and is gone" % key)
    seqs = {g: prefs.get("seq." + g) for g in ("select", "paint", "iap", "stars", "drive")}
    m = max([v for v in seqs.values() if isinstance(v, int)], default=0)
    if m < acked:
        problems.append("save %d was reported done but the newest save on disk is %d" % (acked, m))
    if m > acked + 1:
        problems.append("the newest save on disk (%d) is past the one in flight (%d)" % (m, acked + 1))
    for residue, g in enumerate(("select", "paint", "iap", "stars", "drive"), start=1):
        if seqs[g] != latest(m, residue):
            problems.append("seq.%s is %r, expected %r from the newest save %d" % (g, seqs[g], latest(m, residue), m))

    def expect(key, value):
        if prefs.get(key) != value:
            problems.append("%s is %r, expected %r" % (key, prefs.get(key), value))

    s, p, i, st, d = (seqs[g] for g in ("select", "paint", "iap", "stars", "drive"))
    if isinstance(s, int):
        expect("car", s % 8 + 1)
    last_color = max([x for x in (s, p) if isinstance(x, int)], default=None)
    if last_color is not None:
        ks = (3, 5, 7) if last_color == s else (11, 13, 17)
        for c, k in zip("RGB", ks):
            expect("color" + c, channel(last_color, k))
    if isinstance(p, int):
        expect("seq.paint.car", p % 8 + 1)
        for c, k in zip("rgb", (11, 13, 17)):
            expect("color-Car%d-%s" % (p % 8 + 1, c), channel(p, k))
    if isinstance(i, int):
        expect("iap-Car%d" % (i % 8 + 1), 1)
    if isinstance(st, int):
        expect("STARS", st % 60)
    if isinstance(d, int):
        expect("distancekm", d * 0.5)
        expect("lastposX", float(d % 4096))
        expect("lastposY", float((d * 3) % 4096))
        expect("lastposZ", float((d * 5) % 4096))
        expect("journal", long_text(d))
        expect("M%d" % (d % 20 + 1), d % 3 + 1)
    return problems


def dump_prefs(game, data_dir, out):
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([game, "--headless", "--data-dir", data_dir, "--frames", "1", "--dump-state", out],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError("the game exited with %d: %s" % (r.returncode, r.stderr.strip()))
    with open(out) as f:
        return json.load(f)["prefs"], r.stderr.strip()


def one_trial(writer, data_dir, rng):
    """Starts the writer, kills it at a random moment; returns the last save it reported."""
    acked = [-1]
    ready = threading.Event()
    proc = subprocess.Popen([writer, data_dir], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def read():
        for line in proc.stdout:
            word, _, number = line.partition(" ")
            if word in ("saved", "ready"):
                acked[0] = int(number)
                ready.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    if rng.random() < 0.1:
        time.sleep(rng.uniform(0, 0.02))  # during the open: recovery and schema creation
    else:
        ready.wait(10)
        time.sleep(rng.uniform(0, 0.15))
    proc.send_signal(signal.SIGKILL)
    proc.wait()
    reader.join(5)
    err = proc.stderr.read().strip()
    return acked[0], err


def report(trial, problems, data_dir, log):
    """Prints a trial's problems, a store moved aside as corrupt among them; 1 for a loss, else 0."""
    aside = [f for f in os.listdir(data_dir) if ".corrupt-" in f]
    if aside:
        problems.append("the store was moved aside: %s (%s)" % (", ".join(aside), log))
    if not problems:
        return 0
    print("trial %d: LOSS" % trial)
    for p in problems:
        print("  " + p)
    return 1


# The garage's cars in order (car number = index + 1) with their price in stars and their
# paint on a fresh install, as the garage scene lists them (src/world/GarageScene.cpp).
LINEUP = [("dustrunner", 0, (0.4862745, 0.0, 0.0)), ("gravelhawk", 12, (0.95, 0.62, 0.1)),
          ("ridgebuggy", 25, (0.2, 0.6, 0.25)), ("timberwolf", 0, (0.56, 0.5, 0.32)),
          ("canyonking", 40, (0.1, 0.3, 0.75)), ("summitbull", 50, (0.9, 0.9, 0.92)),
          ("stormpickup", 0, (0.07, 0.07, 0.09)), ("cometrx", 0, (0.85, 0.1, 0.55))]
WIN_MONEY = 10    # stars of money per mission star, first wins (the autopilot replays no won mission)
PICKUP_MONEY = 5  # stars of money per bonus star
# Keys whose saved value only ever grows in this play: a kill may stop them, never take them back.
GROWING = ("mission_", "star-", "iap-", "findstars")


def read_store(path):
    """The store as the game committed it (None while there is none yet, or not yet in WAL mode,
    where a reader could hold up the game's own commits): key -> int, float or str, like the dump."""
    try:
        with open(path, "rb") as f:
            head = f.read(20)
    except OSError:
        return None
    if len(head) < 20 or head[18] != 2:
        return None
    try:
        db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=0.05)
        try:
            rows = db.execute("SELECT key, kind, value FROM prefs").fetchall()
        finally:
            db.close()
    except sqlite3.Error:
        return None
    out = {}
    for key, kind, value in rows:
        key = bytes(key).decode("utf-8", "replace")
        if kind == 0:
            out[key] = value
        elif kind == 1:
            out[key] = struct.unpack("<f", struct.pack("<I", value))[0]
        else:
            out[key] = bytes(value).decode("utf-8", "replace")
    return out


def near(a, b):
    return all(abs(x - y) < 1e-5 for x, y in zip(a, b))


def torn(prefs):
    """Problems of one committed state taken on its own: every group of keys the game saves
    together must be whole, and the money must be what the wins, the pick-ups and the purchases
    make it."""
    problems = []
    won = 0
    for key, value in prefs.items():
        if key.startswith("mission_"):
            if not (isinstance(value, int) and 0 <= value <= 3):
                problems.append("%s holds %r, not 0..3 stars" % (key, value))
            else:
                won += value
    taken = [k for k, v in prefs.items() if k.startswith("star-") and v == 1]
    found = prefs.get("findstars", 0)
    if found != len(taken):
        problems.append("findstars is %r but %d stars are marked taken (%s)" % (found, len(taken), ", ".join(sorted(taken))))
    spent = sum(price for car, price, _ in LINEUP if prefs.get("iap-" + car) == 1)
    expected = WIN_MONEY * won + PICKUP_MONEY * len(taken) - spent
    if prefs.get("stars", 0) != expected:
        problems.append("stars is %r, expected %d (%d mission stars, %d pick-ups, %d spent on cars)"
                        % (prefs.get("stars"), expected, won, len(taken), spent))
    car = prefs.get("car", 1)
    if not (isinstance(car, int) and 1 <= car <= len(LINEUP)):
        problems.append("car holds %r" % car)
    else:
        cid, price, _ = LINEUP[car - 1]
        if price > 0 and prefs.get("iap-" + cid) != 1:
            problems.append("car %d (%s) is selected but not owned" % (car, cid))
    paints = []
    for prefix in ["color-%s-" % c for c, _, _ in LINEUP] + ["color-"]:
        parts = [prefs.get(prefix + c) for c in "rgb"]
        present = [p is not None for p in parts]
        if any(present) and not all(present):
            problems.append("paint %s{r,g,b} is incomplete: %r" % (prefix, parts))
        elif all(present):
            if not all(isinstance(p, float) and 0.0 <= p <= 1.0 for p in parts):
                problems.append("paint %s{r,g,b} holds %r" % (prefix, parts))
            elif prefix != "color-":
                paints.append(parts)
    first = prefs.get("secfirstlaunch")
    if first is not None:
        try:
            float(first)
        except (TypeError, ValueError):
            problems.append("secfirstlaunch holds %r, not a time" % first)
    glob = [prefs.get("color-" + c) for c in "rgb"]
    if all(isinstance(p, float) for p in glob):
        if not any(near(glob, p) for p in paints + [d for _, _, d in LINEUP]):
            problems.append("the car's paint %r is no car's saved or default paint" % glob)
    return problems


def lost(before, after, when):
    """Problems of `after` against a state committed earlier (`when` names it)."""
    problems = []
    for key, old in before.items():
        if key not in after:
            problems.append("%s (%r, %s) is gone" % (key, old, when))
        elif key.startswith(GROWING) and isinstance(old, int) and not (isinstance(after[key], int) and after[key] >= old):
            problems.append("%s went from %r (%s) back to %r" % (key, old, when, after[key]))
        elif key == "tutorial" and old == 0 and after[key] != 0:
            problems.append("tutorial is done (%s) and now %r" % (when, after[key]))
    return problems


def gains(before, after):
    """What a trial added to the career: wins, purchases, bonus stars, paint saves."""
    def count(prefs, prefix, pred=lambda v: True):
        return sum(1 for k, v in prefs.items() if k.startswith(prefix) and pred(v))
    paint = sum(1 for k, v in after.items() if k.startswith("color-") and before.get(k) != v)
    return (count(after, "mission_", lambda v: isinstance(v, int) and v > 0) - count(before, "mission_", lambda v: isinstance(v, int) and v > 0),
            count(after, "iap-", lambda v: v == 1) - count(before, "iap-", lambda v: v == 1),
            count(after, "star-", lambda v: v == 1) - count(before, "star-", lambda v: v == 1),
            1 if paint else 0)


class Poller(threading.Thread):
    """Reads the store over and over while the game plays: each state read is committed, so a kill
    after the read must leave it (or a later one), and any torn one would be what a kill at that
    moment leaves."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.stop = threading.Event()
        self.last = None
        self.states = 0
        self.torn = []

    def run(self):
        while not self.stop.is_set():
            state = read_store(self.path)
            if state is not None and state != self.last and not self.stop.is_set():
                self.states += 1
                self.last = state
                problems = torn(state)
                if problems:
                    self.torn.append(problems)
            time.sleep(0.003)


def play_one(args, rng, data_dir, kind, window):
    """One run of the game killed at a random moment; returns the last state read before the kill
    and the poller. `kind` is "script" (garage and bonus stars) or "autopilot" (missions)."""
    if kind == "script":
        # Each run paints with its own strokes (the wheel spans about 100 pixels about these
        # points), so a paint saved by one run can be told from the last one's.
        with open(args.play_script) as f:
            events = json.load(f)
        for e in events:
            if "mouse" in e and "x" in e["mouse"]:
                e["mouse"]["x"] += rng.randint(-30, 30)
                e["mouse"]["y"] += rng.randint(-30, 30)
        script = os.path.join(data_dir, "..", "play.json")
        with open(script, "w") as f:
            json.dump(events, f)
        cmd = [args.game, "--headless", "--data-dir", data_dir, "--script", script, "--seconds", "200"]
    else:
        cmd = [args.game, "--headless", "--autopilot", "--data-dir", data_dir,
               "--report", os.path.join(data_dir, "..", "report")]
    poller = Poller(os.path.join(data_dir, "prefs.sqlite"))
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    poller.start()
    # One kill in ten comes during the start-up, where the store is opened (and, on a fresh
    # install, created).
    reach = rng.uniform(0.0, 0.4) if rng.random() < 0.1 else rng.uniform(0.05, window)
    deadline = time.monotonic() + reach
    while time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.002)
    # Only what was read before the kill counts as committed before it.
    poller.stop.set()
    poller.join(5)
    ended = proc.poll() is not None
    if not ended:
        proc.send_signal(signal.SIGKILL)
    proc.wait()
    return poller, ended


def calibrate(args, base):
    """Plays the script to its end after a first win, as many side by side as the trials run (so
    under the same load): the slowest wall time bounds the kill moments, and each must still pick
    up its bonus stars (a change to the world or the cars can make the drive miss them)."""
    def one(lane, out):
        data = os.path.join(base, "calibrate%d" % lane)
        shutil.rmtree(data, ignore_errors=True)
        subprocess.run([args.game, "--headless", "--data-dir", data, "--mission", "1", "--report",
                        os.path.join(base, "calibrate-report%d" % lane)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True, timeout=120)
        start = time.monotonic()
        subprocess.run([args.game, "--headless", "--data-dir", data, "--script", args.play_script, "--seconds", "200"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
        wall = time.monotonic() - start
        prefs, _ = dump_prefs(args.game, data, os.path.join(base, "calibrate%d.json" % lane))
        shutil.rmtree(data, ignore_errors=True)
        out.append((wall, sum(1 for k, v in prefs.items() if k.startswith("star-") and v == 1),
                    sum(1 for k, v in prefs.items() if k.startswith("iap-") and v == 1)))

    runs = []
    threads = [threading.Thread(target=one, args=(lane, runs)) for lane in range(max(1, min(args.jobs, args.trials)))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if len(runs) < len(threads):
        raise SystemExit("crash trial: the play script did not run to its end (see above)")
    wall = max(r[0] for r in runs)
    picked = min(r[1] for r in runs)
    print("the play script runs in %.1f s of wall time (slowest of %d side by side), picks up %d bonus stars "
          "and buys %d car(s)" % (wall, len(runs), picked, min(r[2] for r in runs)))
    if picked == 0:
        print("warning: the play script picks up no bonus star; regenerate it with scripts/crash_trial_route.py")
    return wall * 1.1


def play_lane(args, lane, trials, seed, results):
    rng = random.Random(seed)
    base = os.path.join(args.base, "lane%d" % lane)
    data_dir = os.path.join(base, "data")
    dump = os.path.join(base, "state.json")
    before = {}
    for n, trial in enumerate(trials):
        fresh = n % args.career == 0
        if fresh:  # a fresh install now and then, so there is always something to buy and pick up
            shutil.rmtree(data_dir, ignore_errors=True)
            os.makedirs(data_dir)
            before = {}
            if lane % 2 == 1:
                # Every other lane starts its careers with the first-run mission won (bonus stars
                # show only after it), so even a short trial plays the garage and the stars.
                subprocess.run([args.game, "--headless", "--data-dir", data_dir, "--mission", "1", "--report",
                                os.path.join(base, "report")], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=True, timeout=120)
                before, _ = dump_prefs(args.game, data_dir, dump)
        ready = before.get("tutorial") == 0
        kind = "script" if ready and (fresh or rng.random() < 0.6) else "autopilot"
        window = args.script_seconds if kind == "script" else args.play_seconds
        # A run that ends before its kill is played again with a shorter reach, so every trial is a kill.
        torn_seen, states = [], 0
        for _ in range(4):
            poller, ended = play_one(args, rng, data_dir, kind, window)
            torn_seen += poller.torn
            states += poller.states
            if not ended:
                break
            window *= 0.7
        poller.torn, poller.states = torn_seen, states
        try:
            after, log = dump_prefs(args.game, data_dir, dump)
        except (RuntimeError, ValueError, OSError, subprocess.TimeoutExpired) as e:
            results.append((trial, kind, ["the restarted game failed: %s" % e], None, poller, ended))
            continue
        problems = ["after the restart: " + p for p in torn(after)]
        aside = [f for f in os.listdir(data_dir) if ".corrupt-" in f]
        if aside:
            problems.append("the store was moved aside: %s (%s)" % (", ".join(aside), log))
        problems += lost(before, after, "after the last restart")
        if poller.last is not None:
            problems += lost(poller.last, after, "read before the kill")
        for t in poller.torn:
            problems += ["torn on disk while the game ran: " + p for p in t]
        results.append((trial, kind, problems, gains(before, after), poller, ended))
        before = after


def run_lane(args, lane, trials, seed, results):
    try:
        play_lane(args, lane, trials, seed, results)
    except Exception:  # the lane's other trials are not run; the summary says how many ran
        print("lane %d stopped:\n%s" % (lane, traceback.format_exc()), file=sys.stderr)


def play_trials(args, seed):
    """Kills the real game at random moments while it plays through a script (the garage: paint,
    buy, select; then drives into bonus stars) or the autopilot wins missions; after each kill
    the restarted game's dump must hold every committed state whole."""
    seeds = random.Random(seed)
    lanes = max(1, min(args.jobs, args.trials))
    results = []
    threads = []
    for lane in range(lanes):
        trials = list(range(lane + 1, args.trials + 1, lanes))
        t = threading.Thread(target=run_lane, args=(args, lane, trials, seeds.randrange(1 << 30), results))
        t.start()
        threads.append(t)
    for t in threads:
        t.join()
    losses = 0
    kinds = {"script": 0, "autopilot": 0}
    kept = [0, 0, 0, 0]
    states = ended = 0
    for trial, kind, problems, gain, poller, done in sorted(results, key=lambda r: r[0]):
        kinds[kind] += 1
        states += poller.states
        ended += done
        if gain:
            kept = [a + b for a, b in zip(kept, gain)]
        if problems:
            losses += 1
            print("trial %d (%s): LOSS" % (trial, kind))
            for p in problems:
                print("  " + p)
    print("crash trial (play): %d trials (%d scripted garage and bonus-star runs, %d autopilot runs), %d losses; "
          "kept across the kills: %d missions won, %d cars bought, %d bonus stars, %d runs with paint saved; "
          "%d committed states read while playing, %d trials ended without a kill; seed %d"
          % (len(results), kinds["script"], kinds["autopilot"], losses, kept[0], kept[1], kept[2], kept[3],
             states, ended, seed))
    if len(results) < args.trials:
        print("%d of the %d trials did not run" % (args.trials - len(results), args.trials))
        return 1
    return 1 if losses else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--play", action="store_true",
                    help="kill the game itself while it plays: garage, bonus stars and missions")
    ap.add_argument("--play-script", default=None,
                    help="with --play: the scripted run (default tests/data/crash_trial/play.json)")
    ap.add_argument("--play-seconds", type=float, default=6.0,
                    help="with --play: longest autopilot run before the kill, in wall seconds")
    ap.add_argument("--script-seconds", type=float, default=None,
                    help="with --play: longest scripted run before the kill (default: how long a whole run takes)")
    ap.add_argument("--career", type=int, default=12,
                    help="with --play: trials before a lane starts again from a fresh install")
    ap.add_argument("--jobs", type=int, default=4, help="with --play: trials run side by side")
    ap.add_argument("--game", required=True)
    ap.add_argument("--writer", default=None)
    ap.add_argument("--trials", type=int, default=100)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--dir", default=None, help="data directory (default: a fresh temporary one)")
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    base = args.dir or tempfile.mkdtemp(prefix="rc-crash-trial-")
    data_dir = os.path.join(base, "data")
    shutil.rmtree(data_dir, ignore_errors=True)
    os.makedirs(data_dir)
    dump = os.path.join(base, "state.json")
    if args.play:
        args.base = base
        if not args.play_script:
            args.play_script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                                            "crash_trial", "play.json")
        if args.script_seconds is None:
            args.script_seconds = calibrate(args, base)
        status = play_trials(args, seed)
        if not args.dir:
            shutil.rmtree(base, ignore_errors=True)
        return status
    if not args.writer:
        ap.error("--writer is needed unless --play")

    seen_keys = set()
    losses = 0
    saves = 0
    acked_before = 0
    for trial in range(1, args.trials + 1):
        acked, err = one_trial(args.writer, data_dir, rng)
        if err:
            print("trial %d: writer said: %s" % (trial, err))
        prefs, log = dump_prefs(args.game, data_dir, dump)
        acked = max(acked, acked_before)  # a kill before "ready" reported nothing new
        losses += report(trial, check(prefs, acked, seen_keys), data_dir, log)
        saves += max(0, acked - acked_before)
        acked_before = max(acked_before, max([v for k, v in prefs.items() if k.startswith("seq.") and isinstance(v, int)], default=0))
        seen_keys |= set(prefs)
    print("crash trial: %d trials, %d losses, %d saves reported before the kills, seed %d"
          % (args.trials, losses, saves, seed))
    if not args.dir:
        shutil.rmtree(base, ignore_errors=True)
    return 1 if losses else 0


if __name__ == "__main__":
    sys.exit(main())
