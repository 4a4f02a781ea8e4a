#!/usr/bin/env python3
"""Turns the benchmark suite's measurements into one table and the shapes chart.

    report.py RESULTS_DIR CHART.svg
    report.py --merge OUT.json IN.json...    (one command's runs from several hyperfine calls)

Each timing shows its minimum, median and maximum over the runs; ratios are of medians.
A row with a target says whether this run met it, and the closing lines list any missed.
"""
import json
import os
import subprocess
import sys

# What each ratio must stay within.
TARGETS = {
    ("hello", "vorn / floor"): 1.10,
    ("print", "vorn / floor"): 1.10,
    ("front", "vorn / wc -l"): 4.0,
}
# Peak memory in bytes per source byte: (workload, what it measures) and the target.
MEMORY = {
    "front": ("front, no output: MiB at most, whatever its size", 16 * 1024 * 1024),
    "literal": ("a 100 MB literal, printed: bytes per source byte", 1.2),
    "debug": ("front with --debug: bytes per source byte", 1.5),
}
SHAPE_TIME_TARGET = 2.3
SHAPE_MEMORY_TARGET = 2.2
RUN_ERRORS_MIB = 16
CHECK_BYTES_PER_BYTE = 3.0


def load(results, name):
    with open(os.path.join(results, name + ".json")) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.2f} s"


def spread(r):
    return f"{ms(r['min'])} / {ms(r['median'])} / {ms(r['max'])}"


class Table:
    def __init__(self):
        self.rows = []
        self.missed = []

    def add(self, workload, measure, figure, ratio=None, target=None):
        verdict = ""
        if target is not None and ratio is not None:
            met = ratio <= target
            verdict = f"≤ {target}: {'met' if met else 'MISSED'}"
            if not met:
                self.missed.append(f"{workload}: {measure} is {ratio:.2f}, target {target}")
        shown = "" if ratio is None else f"{ratio:.2f}"
        self.rows.append((workload, measure, figure, shown, verdict))

    def compare(self, workload, results, base="vorn"):
        own = results[base]
        self.add(workload, base, spread(own))
        for peer, r in results.items():
            if peer != base:
                measure = f"{base} / {peer}"
                ratio = own["median"] / r["median"]
                self.add(workload, measure, spread(r), ratio, TARGETS.get((workload, measure)))


def merge(out, inputs):
    """Pools the runs of one command timed by several hyperfine calls into one result."""
    runs = [json.load(open(path))["results"][0] for path in inputs]
    times = sorted(t for r in runs for t in r["times"])
    middle = len(times) // 2
    median = times[middle] if len(times) % 2 else (times[middle - 1] + times[middle]) / 2
    pooled = dict(runs[0], times=times, min=times[0], max=times[-1], median=median,
                  mean=sum(times) / len(times))
    with open(out, "w") as f:
        json.dump({"results": [pooled]}, f)


def main():
    if sys.argv[1] == "--merge":
        merge(sys.argv[2], sys.argv[3:])
        return
    results, chart = sys.argv[1], sys.argv[2]
    table = Table()

    table.compare("hello", load(results, "hello"))

    printed = load(results, "print")
    writes = dict(line.split() for line in open(os.path.join(results, "print-writes.txt")) if len(line.split()) == 2)
    table.compare("print", printed)
    table.rows.append(("print", "write calls per 10,000 lines", ", ".join(f"{k} {v}" for k, v in writes.items()), "", ""))

    table.compare("front", load(results, "front"))
    # The same without print, exit or any word of p or e: the splitter's shortcut everywhere.
    if os.path.exists(os.path.join(results, "front-plain.json")):
        table.compare("front-plain", load(results, "front-plain"))
    for line in open(os.path.join(results, "memory.txt")):
        name, source, peak_kb = line.split()
        measure, target = MEMORY[name]
        peak = int(peak_kb) * 1024
        if name == "front":
            # A bound in bytes, whatever the program's size: shown and judged in MiB.
            table.add("memory", measure, f"{peak_kb} KB", peak / 2**20, target / 2**20)
        else:
            table.add("memory", measure, f"{peak_kb} KB", peak / int(source), target)

    check_memory = os.path.join(results, "check-memory.txt")
    if os.path.exists(check_memory):
        for line in open(check_memory):
            name, form, source, peak_kb = line.split()
            table.add("vorn-check", f"{name}, {form}: bytes per source byte", f"{peak_kb} KB",
                      int(peak_kb) * 1024 / int(source), CHECK_BYTES_PER_BYTE)

    shapes = {}
    for line in open(os.path.join(results, "shapes.txt")):
        shape, factor, size, peak = line.split()
        timing = load(results, f"shape-{shape}-{factor}")[shape]
        shapes.setdefault(shape, {})[float(factor)] = (int(size), timing["median"], timing["min"], int(peak))
    for shape, points in shapes.items():
        size, t1, fastest1, m1 = points[1.0]
        _, t2, fastest2, m2 = points[2.0]
        table.add("shapes", f"{shape}: time 2S / S", f"{ms(t1)} at {size / 1e6:.0f} MB", t2 / t1, SHAPE_TIME_TARGET)
        # The fastest runs show the work itself, where a busy machine slows some runs of a size.
        table.add("shapes", f"{shape}: time 2S / S of the fastest runs", f"{ms(fastest1)} at S", fastest2 / fastest1)
        table.add("shapes", f"{shape}: memory 2S / S", f"{m1 // 1024} MB at S", m2 / m1, SHAPE_MEMORY_TARGET)
        table.add("shapes", f"{shape}: memory per source byte", "", m1 * 1024 / size)

    # Every tool at S and 2S, for two sizes S.
    tools_path = os.path.join(results, "tools.txt")
    if os.path.exists(tools_path):
        points = {}
        for line in open(tools_path):
            tool, size, source, median, peak = line.split()
            base, factor = size.split("-x")
            points.setdefault((tool, int(base)), {})[int(factor)] = (int(source), float(median), int(peak))
        for (tool, base), at in points.items():
            if 1 not in at or 2 not in at:
                continue
            (source, t1, m1), (_, t2, m2) = at[1], at[2]
            label = f"{tool} at {base:,}"
            table.add("tools", f"{label}: time 2S / S", f"{ms(t1)} at {source / 1e6:.1f} MB", t2 / t1, SHAPE_TIME_TARGET)
            table.add("tools", f"{label}: memory 2S / S", f"{m1} KB at S", m2 / m1, SHAPE_MEMORY_TARGET)
            if tool == "run-errors":
                # The erring run's memory is bounded whatever the program's size: judged in MiB.
                table.add("tools", f"{label}: peak MiB at 2S", f"{m2} KB", m2 / 1024, RUN_ERRORS_MIB)

    with open(os.path.join(results, "micro.json")) as f:
        for bench in json.load(f)["benchmarks"]:
            rate = bench.get("bytes_per_second", 0) / 1e6
            table.rows.append(("micro", bench["name"], f"{rate:.0f} MB/s", "", ""))

    server = os.path.join(results, "server.json")
    if os.path.exists(server):
        with open(server) as f:
            runs = json.load(f)["benchmarks"]
        medians = {b["run_name"]: b for b in runs if b.get("aggregate_name") == "median"}
        documents = {"0": "typical", "1": "dense"}
        for name, bench in medians.items():
            what, argument = name.split("/")
            label = f"{what}, {documents.get(argument, argument)} 10 MB document"
            seconds = bench["real_time"] / 1000
            rate = bench.get("bytes_per_second", 0) / 1e6
            if what == "analyse":
                # A rate to reach: judged as seconds a 10 MB document may take at that rate.
                table.add("server", label, f"{ms(seconds)} ({rate:.0f} MB/s)", 150 / rate if rate else None, 1.0)
                continue
            # A character typed is answered in milliseconds: the analysis resumes where it can.
            target = {"didChangeToPublish": 1.0, "oneCharacterToPublish": 0.01}.get(what)
            shown = f"{ms(seconds)} ({rate:.0f} MB/s)" if rate else ms(seconds)
            table.add("server", label, shown, seconds if target else None, target)

    for name in ("machine", "sizes"):
        path = os.path.join(results, name + ".txt")
        if os.path.exists(path):
            for line in open(path):
                print(f"{name}: {line.strip()}  ")
    print()
    print("| workload | measure | min / median / max | ratio | target |")
    print("| --- | --- | --- | --- | --- |")
    for row in table.rows:
        print("| " + " | ".join(row) + " |")
    print()
    if table.missed:
        print("Targets missed in this run:")
        for line in table.missed:
            print(f"- {line}")
    else:
        print("Every target was met in this run.")

    data = os.path.join(results, "shapes.dat")
    with open(data, "w") as f:
        for shape, points in shapes.items():
            f.write(f'"{shape}"\n')
            for factor in sorted(points):
                size, median, _, _ = points[factor]
                f.write(f"{size / 1e6:.1f} {median * 1000:.1f}\n")
            f.write("\n\n")
    # An opaque background, so the chart reads the same on light and dark pages.
    script = f"""
set terminal svg size 720,440 dynamic font "sans,11" background rgb "white"
set output "{chart}"
set title "vorn: median time against input size"
set xlabel "input size (MB)"
set ylabel "time (ms)"
set key left top
set grid
plot for [i=0:{len(shapes) - 1}] "{data}" index i using 1:2 with linespoints title columnheader(1)
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
