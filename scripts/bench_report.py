#!/usr/bin/env python3
"""Runs the measured benchmark suite and prints its results as one table against the targets.

Frame costs and allocations come from the Google Benchmark programs frame_bench, growth_bench and
world_bench; start-up, resident memory and render frame rates from the real game binary, which
prints a one-line frame report at exit when RIDGECRAWL_FRAME_REPORT is set. Everything measured
lands in the output folder: the programs' JSON, growth.csv, growth.png (with gnuplot) and
results.md, the table printed at the end.

Usage: scripts/bench_report.py [--build build] [--out build/bench-results] [--quick]
"""
import argparse
import json
import os
import shutil
import sqlite3
import statistics
import struct
import subprocess
import sys
import tempfile
import time

# A street of the town, mid-block south of the centre, the car facing the centre (+z).
TOWN_STREET = (200.0, 21.0, 170.0)
# The game's own quality levels: what the pause dialog's slider stores.
QUALITIES = [(-1, "low"), (0, "normal"), (1, "high")]


def run_gbench(binary, out_dir, extra=()):
    name = os.path.basename(binary)
    out = os.path.join(out_dir, name + ".json")
    print(f"== {name}", flush=True)
    subprocess.run([binary, "--benchmark_out=" + out, "--benchmark_out_format=json", *extra], check=True)
    with open(out) as f:
        return {b["name"]: b for b in json.load(f)["benchmarks"]}


def frame_report(cmd, env_extra=None, timeout=300):
    """Runs the game; returns its frame report and the launcher-side wall time."""
    env = dict(os.environ)
    env.update(env_extra or {})
    launched = time.monotonic()
    env["RIDGECRAWL_FRAME_REPORT"] = repr(launched)
    p = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=timeout)
    wall = time.monotonic() - launched
    for line in p.stderr.splitlines():
        if line.startswith('{"frame_report"'):
            r = json.loads(line)["frame_report"]
            r["wall_s"] = wall
            return r
    raise RuntimeError(f"no frame report from {' '.join(cmd)} (status {p.returncode}):\n{p.stderr[-2000:]}")


def set_prefs(data_dir, ints=None, floats=None):
    """Writes keys into the game's preference store (made by a first run) the way the game stores them."""
    db = sqlite3.connect(os.path.join(data_dir, "prefs.sqlite"))
    for k, v in (ints or {}).items():
        db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, 0, ?)", (k.encode(), int(v)))
    for k, v in (floats or {}).items():
        bits = struct.unpack("<I", struct.pack("<f", v))[0]
        db.execute("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, 1, ?)", (k.encode(), bits))
    db.commit()
    db.close()


def fresh_town_dir(game, quality):
    d = tempfile.mkdtemp(prefix="rc-bench-")
    subprocess.run([game, "--headless", "--data-dir", d, "--frames", "1"], check=True, capture_output=True)
    set_prefs(d, ints={"quality": quality, "tutorial": 0},
              floats={"lastposX": TOWN_STREET[0], "lastposY": TOWN_STREET[1], "lastposZ": TOWN_STREET[2]})
    return d


def app_runs(game, runs):
    """Start-up to the first menu frame, straight into the world, and resident memory (headless)."""
    res = {}
    with tempfile.TemporaryDirectory(prefix="rc-bench-") as d:
        frame_report([game, "--headless", "--data-dir", d, "--frames", "1"])  # first run makes the store
        menu = [frame_report([game, "--headless", "--data-dir", d, "--frames", "1"]) for _ in range(runs)]
        world = [frame_report([game, "--headless", "--data-dir", d, "--scene", "FreeFlight", "--frames", "1"])
                 for _ in range(runs)]
        res["menu_start_s"] = statistics.median(r["first_frame_since_launch_s"] for r in menu)
        res["world_start_s"] = statistics.median(r["first_frame_since_launch_s"] for r in world)
        # Memory after the scenes have run a while (10 s of game time at the headless 1/30 s).
        m = frame_report([game, "--headless", "--data-dir", d, "--frames", "300"])
        w = frame_report([game, "--headless", "--data-dir", d, "--scene", "FreeFlight", "--frames", "300"])
        res["menu_rss_mb"], res["menu_hwm_mb"] = m["vmrss_kb"] / 1024, m["vmhwm_kb"] / 1024
        res["world_rss_mb"], res["world_hwm_mb"] = w["vmrss_kb"] / 1024, w["vmhwm_kb"] / 1024
    return res


def render_runs(game, seconds, window_env):
    """Frames in the town at 1280x720 through the front end under Xvfb (Mesa's llvmpipe)."""
    if not shutil.which("xvfb-run"):
        print("bench: xvfb-run missing, render frame rates skipped", file=sys.stderr)
        return []
    rows = []
    for threads in (None, 2):
        for q, qname in QUALITIES:
            d = fresh_town_dir(game, q)
            env = dict(window_env)
            if threads:
                env["LP_NUM_THREADS"] = str(threads)
            cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", game, "--data-dir", d, "--scene", "FreeFlight",
                   "--screen", "1280x720", "--seconds", str(seconds)]
            r = frame_report(cmd, env, timeout=seconds * 10 + 120)
            shutil.rmtree(d, ignore_errors=True)
            r["quality"], r["threads"] = qname, threads or os.cpu_count()
            r["fps_shown"] = r["frames"] / r["run_s"] if r["run_s"] else 0
            r["fps_p50"] = 1000 / r["work_ms_p50"] if r["work_ms_p50"] else 0
            r["fps_mean"] = 1000 / r["work_ms_mean"] if r["work_ms_mean"] else 0
            rows.append(r)
            print(f"render {qname:6} threads={r['threads']:>2}: {r['fps_p50']:.1f} fps at the median frame "
                  f"({r['work_ms_p50']:.2f} ms, p99 {r['work_ms_p99']:.2f} ms), {r['fps_shown']:.1f} shown, "
                  f"{r.get('draw_calls_p50', 0)} draw calls, {r.get('triangles_p50', 0)} triangles, "
                  f"{r.get('visible_objects_p50', 0)} objects, resident {r['vmrss_kb'] / 1024:.0f} MB", flush=True)
    return rows


def growth_csv_and_plot(growth, out_dir):
    series = {"traffic": ("BM_GrowthTraffic/", "traffic cars"), "ai": ("BM_GrowthAI/", "AI cars"),
              "scenery": ("BM_GrowthScenery/", "scenery objects")}
    csv = os.path.join(out_dir, "growth.csv")
    with open(csv, "w") as f:
        f.write("series,count,frame_p50_ms,frame_p99_ms,physics_p50_ms,logic_p50_ms,gui_p50_ms,render_p50_ms,"
                "x_first\n")
        for key, (prefix, _) in series.items():
            for name, b in growth.items():
                if name.startswith(prefix):
                    n = int(name[len(prefix):].split("/")[0])
                    f.write(f"{key},{n},{b['frame_p50_ms']:.4f},{b['frame_p99_ms']:.4f},{b['physics_p50_ms']:.4f},"
                            f"{b['logic_p50_ms']:.4f},{b['gui_p50_ms']:.4f},{b['render_p50_ms']:.4f},"
                            f"{b['frame_p50_x_first']:.3f}\n")
    png = os.path.join(out_dir, "growth.png")
    if shutil.which("gnuplot"):
        gp = f"""
set terminal pngcairo size 1500,450 font ',10'
set output '{png}'
set datafile separator ','
set multiplot layout 1,3 title 'Headless frame cost of the open world (median and 99th percentile, ms)'
set grid
set key left top
set ylabel 'ms per frame'
"""
        for key, (prefix, label) in series.items():
            counts = [int(k[len(prefix):].split("/")[0]) for k in growth if k.startswith(prefix)]
            if not counts:
                continue
            logx = "set logscale xy" if key == "scenery" else "unset logscale xy"
            lo, hi = min(counts), max(counts)
            xr = f"[{lo / 2}:{hi * 2}]" if key == "scenery" else f"[0:{hi + lo}]"
            yr = "[0.05:*]" if key == "scenery" else "[0:*]"
            gp += f"""{logx}
set xrange {xr}
set yrange {yr}
set xlabel '{label}'
plot '{csv}' using 2:(strcol(1) eq '{key}' ? $3 : 1/0) with linespoints title 'median', \\
     '' using 2:(strcol(1) eq '{key}' ? $4 : 1/0) with linespoints title 'p99', \\
     '' using 2:(strcol(1) eq '{key}' ? $5 : 1/0) with linespoints title 'physics (median)', \\
     '' using 2:(strcol(1) eq '{key}' ? $6 : 1/0) with linespoints title 'logic (median)', \\
     '' using 2:(strcol(1) eq '{key}' ? $7 : 1/0) with linespoints title 'GUI (median)'
"""
        gp += "unset multiplot\n"
        subprocess.run(["gnuplot"], input=gp, text=True, check=True)
    else:
        png = None
    return csv, png


def verdict(value, target, less=True):
    if value is None:
        return "not measured"
    return "met" if (value < target if less else value >= target) else "MISSED"


def table(frames, growth, world, app, render, csv, png, loads):
    lines = ["| Measure | Figure | Baseline ratio | Target | Result |", "|---|---|---|---|---|"]

    def row(measure, figure, ratio, target, result):
        lines.append(f"| {measure} | {figure} | {ratio} | {target} | {result} |")

    scenes = [("BM_FrameTown", "town, 15 traffic cars"), ("BM_FrameRace", "race of mission 7, 3 AI cars"),
              ("BM_FrameCountry", "free roam outside the town")]
    for key, label in scenes:
        b = next((v for k, v in frames.items() if k.startswith(key)), None)
        if not b:
            continue
        row(f"Frame, {label}: median / p99",
            f"{b['frame_p50_ms']:.3f} / {b['frame_p99_ms']:.3f} ms",
            f"{b['frame_p50_x_bare']:.1f}x / {b['frame_p99_x_bare']:.1f}x bare physics step ({b['bare_step_ms']:.3f} ms)",
            "p99 < 4 ms", verdict(b["frame_p99_ms"], 4))
        row(f"  physics / logic / GUI / render (median; p99)",
            f"{b['physics_p50_ms']:.3f} / {b['logic_p50_ms']:.3f} / {b['gui_p50_ms']:.3f} / {b['render_p50_ms']:.3f} ms; "
            f"{b['physics_p99_ms']:.3f} / {b['logic_p99_ms']:.3f} / {b['gui_p99_ms']:.3f} / {b['render_p99_ms']:.3f} ms",
            f"logic {b['logic_p50_x_bare']:.1f}x bare physics step", "logic < 0.5 ms",
            f"{verdict(b['logic_p50_ms'], 0.5)} (median), {verdict(b['logic_p99_ms'], 0.5)} (p99)")
        row(f"  allocations per frame", f"{b['allocs_per_frame']:.2f} (fewest {b['allocs_fewest_in_a_frame']:.0f}, "
            f"most {b['allocs_most_in_a_frame']:.0f}; {b['frames_allocating']:.0f} of {b['iterations']} frames)",
            f"physics library {b['lib_allocs_per_frame']:.3f}", "0", verdict(b["allocs_per_frame"], 1e-9))
        row(f"  what ran", f"traffic {b['traffic']:.0f}, AI cars {b['ai_cars']:.0f} at {b['ai_kmh']:.0f} km/h, "
            f"player {b['player_kmh']:.0f} km/h, {b['from_town_m']:.0f} m from the centre", "", "", "")
    load = next((v for k, v in world.items() if k.startswith("BM_LoadFreeFlight")), None)
    if app:
        row("Start-up to the first menu frame (launch to end of frame 1, median of runs)",
            f"{app['menu_start_s']:.3f} s", "", "< 0.5 s", verdict(app["menu_start_s"], 0.5))
        row("World load: launch straight into FreeFlight to its first frame",
            f"{app['world_start_s']:.3f} s",
            f"scene load alone in-process {load['real_time'] / 1000:.3f} s" if load else "", "< 1.5 s",
            verdict(app["world_start_s"], 1.5))
        row("Resident memory at the menu (headless, after 10 s)", f"{app['menu_rss_mb']:.0f} MB (peak {app['menu_hwm_mb']:.0f})",
            "", "< 150 MB", verdict(app["menu_rss_mb"], 150))
        row("Resident memory in the world (headless, after 10 s)",
            f"{app['world_rss_mb']:.0f} MB (peak {app['world_hwm_mb']:.0f})", "", "< 300 MB",
            verdict(app["world_rss_mb"], 300))
    front = next((r for r in render if r["quality"] == "normal" and r["threads"] != 2), None)
    if front:
        row("Resident memory in the world with the front end (Xvfb, normal quality)",
            f"{front['vmrss_kb'] / 1024:.0f} MB (peak {front['vmhwm_kb'] / 1024:.0f})", "", "< 300 MB",
            verdict(front["vmrss_kb"] / 1024, 300))
    for r in render:
        target = (60 if r["threads"] != 2 else 32) if r["quality"] == "normal" else None
        row(f"Render in town 1280x720, quality {r['quality']}, {r['threads']} llvmpipe threads",
            f"{r['fps_p50']:.1f} fps (median frame {r['work_ms_p50']:.2f} ms, p99 {r['work_ms_p99']:.2f} ms); "
            f"{r['fps_shown']:.1f} fps shown (the game holds 30); per frame {r.get('draw_calls_p50', 0)} draw calls, "
            f"{r.get('triangles_p50', 0)} triangles, {r.get('visible_objects_p50', 0)} objects (medians)",
            f"resident {r['vmrss_kb'] / 1024:.0f} MB", f">= {target} fps" if target else "",
            verdict(r["fps_p50"], target, less=False) if target else "")
    if growth:
        def first_last(prefix):
            pts = sorted(((int(k[len(prefix):].split("/")[0]), v) for k, v in growth.items() if k.startswith(prefix)))
            return pts
        for prefix, label in (("BM_GrowthTraffic/", "traffic cars"), ("BM_GrowthAI/", "AI cars"),
                              ("BM_GrowthScenery/", "scenery objects")):
            pts = first_last(prefix)
            if pts:
                figs = ", ".join(f"{n}: {v['frame_p50_ms']:.2f}" for n, v in pts)
                row(f"Growth with {label} (median ms)", figs,
                    f"{pts[-1][1]['frame_p50_x_first']:.1f}x the first point", "", "see growth.png")
    lines.append("")
    lines.append(f"Machine: {os.cpu_count()} CPUs; load average (1 min) {loads[0]:.1f} at the start, {loads[1]:.1f} at "
                 "the end. Other work on the machine shows in the 99th percentiles and the frame rates first.")
    lines.append(f"Growth data: {csv}" + (f", plot: {png}" if png else " (no gnuplot: no plot)"))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--out", default=os.path.join("build", "bench-results"))
    ap.add_argument("--quick", action="store_true", help="fewer runs and shorter render runs")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    bench = os.path.join(a.build, "bench")
    game = os.path.join(a.build, "src", "app", "ridgecrawl")

    load_start = os.getloadavg()[0]
    frames = run_gbench(os.path.join(bench, "frame_bench"), a.out)
    world = run_gbench(os.path.join(bench, "world_bench"), a.out, ["--benchmark_filter=BM_LoadFreeFlight"])
    growth = run_gbench(os.path.join(bench, "growth_bench"), a.out)
    csv, png = growth_csv_and_plot(growth, a.out)
    print("== ridgecrawl start-up and memory", flush=True)
    app = app_runs(game, 3 if a.quick else 7)
    print("== ridgecrawl render frame rates under Xvfb", flush=True)
    render = render_runs(game, 8 if a.quick else 20, {})
    with open(os.path.join(a.out, "app.json"), "w") as f:
        json.dump({"app": app, "render": render}, f, indent=1)
    t = table(frames, growth, world, app, render, csv, png, (load_start, os.getloadavg()[0]))
    with open(os.path.join(a.out, "results.md"), "w") as f:
        f.write(t + "\n")
    print()
    print(t)


if __name__ == "__main__":
    main()
