#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the page's first paint,
and peak memory of the whole process tree (UI + web + network processes),
for qinghe and for a bare WebKitGTK window showing the same page from disk, side by side
in one run under a private Xvfb. Goal: ours / bare <= 1.1 for both.

    python3 bench/startup/startup_bench.py [--build build/test] [--runs 10]

Needs the test build (cmake -DQINGHE_AUTOMATION=ON): its bridge trace
reports the first paint. Time: spawn (CLOCK_MONOTONIC) to the "paint" mark
the page sends after the second animation frame following DOMContentLoaded
(for ours, following the answers to the page's start-up commands when they
come later). Memory: after the paint and a settling second, the sum over the
tree of each process's peak resident size (VmHWM), and the sum of
proportional set sizes (Pss) for reference; read once per run, so sampling
never slows the timing.

--steps also prints the median time from spawn to each start-up step that
the two programs mark in the trace ("mark STEP NS"): where ours spends the
time the bare window does not."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "shell"))
from window_harness import (Xvfb, descendants, end_tree, program_environment, read_text, scratch_dir,  # noqa: E402
                            status_kib)


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def step_times(trace_text, started):
    """{step: ms from spawn} from the trace's "mark" lines; a step marked more
    than once (each stored file served, each command) gives its first and its
    last time as "STEP (first)" and "STEP (last)"."""
    times = {}
    for line in trace_text.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[0] == "mark":
            times.setdefault(parts[1], []).append((int(parts[2]) - started) / 1e6)
    steps = {}
    for step, marks in times.items():
        if len(marks) == 1:
            steps[step] = marks[0]
        else:
            steps[f"{step} (first)"], steps[f"{step} (last)"] = marks[0], marks[-1]
    return steps


def one_run(command, display, scratch, workspace, settle):
    trace = os.path.join(scratch, "trace")
    if os.path.exists(trace):
        os.remove(trace)
    env = program_environment(display, scratch, QINGHE_WORKSPACE=workspace, QINGHE_TEST_TRACE=trace)
    started = time.monotonic_ns()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 60
        paint = None
        while paint is None:
            text = read_text(trace)
            for line in text.splitlines():
                if line.startswith("paint "):
                    paint = int(line.split()[1])
            if paint is None:
                if time.monotonic() > deadline or process.poll() is not None:
                    raise RuntimeError(f"{command[0]} did not report a first paint")
                time.sleep(0.005)
        time.sleep(settle)
        tree = [process.pid] + descendants(process.pid)
        return {
            "paint_ms": (paint - started) / 1e6,
            "peak_rss_mib": sum(status_kib(pid, "VmHWM") for pid in tree) / 1024,
            "pss_mib": sum(pss_kib(pid) for pid in tree) / 1024,
            "processes": len(tree),
            "steps": step_times(text, started),
        }
    finally:
        end_tree(process)


def summary(runs, key):
    values = [run[key] for run in runs]
    return {"median": statistics.median(values), "min": min(values), "max": max(values)}


def print_steps(results):
    """Median ms from spawn to each step, ours and the bare window's side by
    side, in the order of ours; a step one of them does not mark is blank."""
    medians = {}
    for name, runs in results.items():
        marked = {}
        for run in runs:
            for step, ms in run["steps"].items():
                marked.setdefault(step, []).append(ms)
        medians[name] = {step: statistics.median(times) for step, times in marked.items()}
    order = sorted(set(medians["qinghe"]) | set(medians["bare"]),
                   key=lambda step: medians["qinghe"].get(step, medians["bare"].get(step)))
    print(f"\nstart-up steps, median ms from spawn\n{'':28} {'qinghe':>8} {'bare':>8}")
    for step in order + ["paint"]:
        cells = []
        for name in ("qinghe", "bare"):
            if step == "paint":
                cells.append(f"{statistics.median(run['paint_ms'] for run in results[name]):8.0f}")
            else:
                cells.append(f"{medians[name][step]:8.0f}" if step in medians[name] else f"{'':8}")
        print(f"{step:28} {cells[0]} {cells[1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build", "test"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds between the paint and the memory read")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--steps", action="store_true", help="also print the median time to each start-up step")
    options = parser.parse_args()
    # Both windows show the same page: ours from the executable through the
    # shell, the bare one from disk, so the figures compare the shells.
    page = os.path.abspath(os.path.join(HERE, "..", "..", "ui", "index.html"))
    programs = {
        "qinghe": [os.path.abspath(os.path.join(options.build, "qinghe"))],
        "bare": [os.path.abspath(os.path.join(options.build, "qinghe-bench-bare-window")), page],
    }
    for name, command in programs.items():
        path = command[0]
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the test build (-DQINGHE_AUTOMATION=ON) first")

    results = {name: [] for name in programs}
    with scratch_dir() as scratch, Xvfb() as xvfb:
        workspace = os.path.join(scratch, "workspace")
        for name, path in programs.items():  # warm the file cache; the workspace exists from here on
            one_run(path, xvfb.display, scratch, workspace, 0.2)
        for index in range(options.runs):
            order = list(programs.items()) if index % 2 == 0 else list(reversed(programs.items()))
            for name, path in order:
                results[name].append(one_run(path, xvfb.display, scratch, workspace, options.settle))

    figures = {name: {key: summary(runs, key) for key in ("paint_ms", "peak_rss_mib", "pss_mib")}
               for name, runs in results.items()}
    figures["ratio"] = {key: figures["qinghe"][key]["median"] / figures["bare"][key]["median"]
                        for key in ("paint_ms", "peak_rss_mib", "pss_mib")}
    print(f"start-up, {options.runs} runs each, medians (min–max)")
    print(f"{'':8} {'first paint ms':>24} {'peak tree RSS MiB':>24} {'tree PSS MiB':>24}")
    for name in programs:
        cells = [f"{f['median']:.0f} ({f['min']:.0f}–{f['max']:.0f})"
                 for f in (figures[name][key] for key in ("paint_ms", "peak_rss_mib", "pss_mib"))]
        print(f"{name:8} {cells[0]:>24} {cells[1]:>24} {cells[2]:>24}")
    ratio = figures["ratio"]
    print(f"{'ratio':8} {ratio['paint_ms']:>24.3f} {ratio['peak_rss_mib']:>24.3f} {ratio['pss_mib']:>24.3f}")
    goal_met = ratio["paint_ms"] <= 1.1 and ratio["peak_rss_mib"] <= 1.1
    print("goal (ours / bare <= 1.1 for time and peak memory):", "met" if goal_met else "NOT met")
    print("load average (1, 5, 15 min): {:.2f} {:.2f} {:.2f}".format(*os.getloadavg()))
    if options.steps:
        print_steps(results)
    if options.json:
        with open(options.json, "w") as out:
            json.dump({"runs": results, "figures": figures}, out, indent=2)


if __name__ == "__main__":
    main()
