#!/usr/bin/env python3
"""Start-up benchmark: time from process start to the page's first paint,
and peak memory of the whole process tree (UI + web + network processes),
for three windows side by side in one run under a private Xvfb: qinghe; a
bare WebKitGTK window showing the same page from disk ("bare page": what the
shell costs); and the same bare window on its small built-in static page
("bare static": what a window costs at all, so that the page's own cost
shows). Goals: ours / bare page <= 1.1 for time and peak memory; first paint
ours / bare static <= 1.25. Each ratio is printed twice, median to median
and min to min: on a loaded machine the medians move far more than the
fastest runs.

    python3 bench/startup/startup_bench.py [--build build/test] [--runs 10] [--program OTHER/qinghe]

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
from window_harness import (SessionBus, Xvfb, descendants, end_tree, program_environment, read_text, scratch_dir,  # noqa: E402
                            status_kib)


PROGRAMS = ("qinghe", "bare page", "bare static")
FIGURES = ("paint_ms", "peak_rss_mib", "pss_mib")
SHELL_GOAL = 1.1        # ours / bare page, first paint and peak memory
STATIC_TARGET = 1.25    # ours / bare static, first paint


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
    # Every window starts on a session bus of its own, as on a desktop: without
    # one, GLib spends the start looking for a bus to launch.
    with SessionBus() as bus:
        env = program_environment(display, scratch, bus, QINGHE_WORKSPACE=workspace, QINGHE_TEST_TRACE=trace)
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
    """Median ms from spawn to each step, the three windows side by side, in
    the order of ours; a step a window does not mark is blank."""
    medians = {}
    for name, runs in results.items():
        marked = {}
        for run in runs:
            for step, ms in run["steps"].items():
                marked.setdefault(step, []).append(ms)
        medians[name] = {step: statistics.median(times) for step, times in marked.items()}
    steps = set().union(*(medians[name] for name in PROGRAMS))
    order = sorted(steps, key=lambda step: next(medians[name][step] for name in PROGRAMS if step in medians[name]))
    print(f"\nstart-up steps, median ms from spawn\n{'':28}" + "".join(f" {name:>12}" for name in PROGRAMS))
    for step in order + ["paint"]:
        cells = []
        for name in PROGRAMS:
            if step == "paint":
                cells.append(f"{statistics.median(run['paint_ms'] for run in results[name]):12.0f}")
            else:
                cells.append(f"{medians[name][step]:12.0f}" if step in medians[name] else f"{'':12}")
        print(f"{step:28} " + " ".join(cells))


def ratios(figures, ours, base, key):
    """Ours over `base` for `key`, median to median and min to min."""
    return {kind: figures[ours][key][kind] / figures[base][key][kind] for kind in ("median", "min")}


def verdict(value, bound):
    return "met" if value <= bound else "missed"


def print_figures(figures, runs, load_before):
    print(f"start-up, {runs} runs each, medians (min–max)")
    print(f"{'':12} {'first paint ms':>24} {'peak tree RSS MiB':>24} {'tree PSS MiB':>24}")
    for name in PROGRAMS:
        cells = [f"{f['median']:.0f} ({f['min']:.0f}–{f['max']:.0f})" for f in (figures[name][key] for key in FIGURES)]
        print(f"{name:12} {cells[0]:>24} {cells[1]:>24} {cells[2]:>24}")
    print(f"\nratios, median to median / min to min\n{'':24} {'first paint':>15} {'peak tree RSS':>15} "
          f"{'tree PSS':>15}")
    for base in PROGRAMS[1:]:
        cells = [ratios(figures, "qinghe", base, key) for key in FIGURES]
        print(f"{'qinghe / ' + base:24} " + " ".join(f"{c['median']:>7.3f}/{c['min']:<7.3f}" for c in cells))
    print()
    for key, label in (("paint_ms", "first paint"), ("peak_rss_mib", "peak memory")):
        shell = ratios(figures, "qinghe", "bare page", key)
        print(f"goal, {label} qinghe / bare page <= {SHELL_GOAL}: "
              f"median to median {shell['median']:.3f} {verdict(shell['median'], SHELL_GOAL)}, "
              f"min to min {shell['min']:.3f} {verdict(shell['min'], SHELL_GOAL)}")
    static = ratios(figures, "qinghe", "bare static", "paint_ms")
    print(f"target, first paint qinghe / bare static <= {STATIC_TARGET}: "
          f"median to median {static['median']:.3f} {verdict(static['median'], STATIC_TARGET)}, "
          f"min to min {static['min']:.3f} {verdict(static['min'], STATIC_TARGET)}")
    load_after = os.getloadavg()
    print("load average (1, 5, 15 min): before {:.2f} {:.2f} {:.2f}, after {:.2f} {:.2f} {:.2f}".format(
        *load_before, *load_after))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "..", "build", "test"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=1.0, help="seconds between the paint and the memory read")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--steps", action="store_true", help="also print the median time to each start-up step")
    parser.add_argument("--program", help="measure this qinghe (another build's, of the test build's kind) "
                                          "beside this build's bare window")
    options = parser.parse_args()
    # The bare page window shows the same page as ours (ours from the
    # executable through the shell, the bare one from disk), so that pair
    # compares the shells; the bare window's own static page is the floor.
    page = os.path.abspath(os.path.join(HERE, "..", "..", "ui", "index.html"))
    bare = os.path.abspath(os.path.join(options.build, "qinghe-bench-bare-window"))
    programs = {
        "qinghe": [os.path.abspath(options.program or os.path.join(options.build, "qinghe"))],
        "bare page": [bare, page],
        "bare static": [bare],
    }
    for name, command in programs.items():
        path = command[0]
        if not os.access(path, os.X_OK):
            sys.exit(f"missing {path}: build the test build (-DQINGHE_AUTOMATION=ON) first")

    load_before = os.getloadavg()
    results = {name: [] for name in programs}
    with scratch_dir() as scratch, Xvfb() as xvfb:
        workspace = os.path.join(scratch, "workspace")
        for name, path in programs.items():  # warm the file cache; the workspace exists from here on
            one_run(path, xvfb.display, scratch, workspace, 0.2)
        names = list(programs)
        for index in range(options.runs):
            # Each program goes first, second and third in turn.
            for name in names[index % 3:] + names[:index % 3]:
                results[name].append(one_run(programs[name], xvfb.display, scratch, workspace, options.settle))

    figures = {name: {key: summary(runs, key) for key in FIGURES} for name, runs in results.items()}
    figures["ratio"] = {base: {key: ratios(figures, "qinghe", base, key) for key in FIGURES} for base in PROGRAMS[1:]}
    print_figures(figures, options.runs, load_before)
    if options.steps:
        print_steps(results)
    if options.json:
        with open(options.json, "w") as out:
            json.dump({"runs": results, "figures": figures}, out, indent=2)


if __name__ == "__main__":
    main()
