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
import subprocess
import sys
import tempfile
import threading
import time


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


def check_play(prefs, before):
    """Problems after killing the game itself mid-play: a mission's saved stars never go down and
    are always a whole 0..3, and the money ("stars") never goes down (the autopilot buys nothing)."""
    problems = []
    for key, value in prefs.items():
        if key.startswith("mission_") and not (isinstance(value, int) and 0 <= value <= 3):
            problems.append("%s holds %r, not 0..3 stars" % (key, value))
    for key, old in before.items():
        if not (key.startswith("mission_") or key == "stars"):
            continue
        new = prefs.get(key)
        if not isinstance(new, int) or new < old:
            problems.append("%s went from %r to %r" % (key, old, new))
    return problems


def play_trials(args, rng, data_dir, dump):
    """Kills the real game at random moments while the autopilot plays the missions (each win is
    saved as the game saves it), then checks the saved progress through the game's own dump."""
    losses = 0
    before = {}
    wins = 0
    for trial in range(1, args.trials + 1):
        # --autopilot plays the missions not won yet, so the trials work through the whole story.
        proc = subprocess.Popen([args.game, "--headless", "--autopilot", "--data-dir", data_dir,
                                 "--report", os.path.join(data_dir, "..", "report")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.05, args.play_seconds))
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        prefs, log = dump_prefs(args.game, data_dir, dump)
        losses += report(trial, check_play(prefs, before), data_dir, log)
        won = sum(1 for k, v in prefs.items() if k.startswith("mission_") and isinstance(v, int) and v > 0)
        wins = max(wins, won)
        before = {k: v for k, v in prefs.items() if (k.startswith("mission_") or k == "stars") and isinstance(v, int)}
    print("crash trial (play): %d trials, %d losses, %d missions won and kept, seed %d"
          % (args.trials, losses, wins, args.seed_used))
    return 1 if losses else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--play", action="store_true",
                    help="kill the game itself while the autopilot plays and saves its wins")
    ap.add_argument("--play-seconds", type=float, default=12.0,
                    help="with --play: longest run before the kill, in wall seconds")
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
        args.seed_used = seed
        status = play_trials(args, rng, data_dir, dump)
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
