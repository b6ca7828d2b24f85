#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the page's first paint,
and peak memory of the whole process tree (UI + web + network processes),
for qinghe and for a bare WebKitGTK window showing the same page from disk, side by side
in one run under a private Xvfb. Goal: ours / bare <= 1.1 for both.

    python3 bench/startup/startup_bench.py [--build build/test] [--runs 10]

Needs the test build (cmake -DQINGHE_AUTOMATION=ON): its bridge trace
reports the first paint. Time: spawn (CLOCK_MONOTONIC) to the "paint" mark
the page sends after the second animation frame following DOMContentLoaded.
Memory: after the paint and a settling second, the sum over the tree of each
process's peak resident size (VmHWM), and the sum of proportional set sizes
(Pss) for reference; read once per run, so sampling never slows the timing."""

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
            for line in read_text(trace).splitlines():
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
        }
    finally:
        end_tree(process)


def summary(runs, key):
    values = [run[key] for run in runs]
    return {"median": statistics.median(values), "min": min(values), "max": max(values)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build", "test"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds between the paint and the memory read")
    parser.add_argument("--json", help="also write the figures to this file")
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
    if options.json:
        with open(options.json, "w") as out:
            json.dump({"runs": results, "figures": figures}, out, indent=2)


if __name__ == "__main__":
    main()
