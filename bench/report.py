#!/usr/bin/env python3
"""Turns the benchmark suite's measurements into one table of ratios and the shapes chart.

    report.py RESULTS_DIR CHART.svg
"""
import json
import os
import subprocess
import sys


def load(results, name):
    with open(os.path.join(results, name + ".json")) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def ms(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 10 else f"{seconds:.2f} s"


def main():
    results, chart = sys.argv[1], sys.argv[2]
    rows = []

    hello = load(results, "hello")
    vorn = hello["vorn"]["mean"]
    rows.append(("hello", "vorn", ms(vorn), ""))
    for peer, r in hello.items():
        if peer != "vorn":
            rows.append(("hello", f"vorn / {peer}", ms(r["mean"]), f"{vorn / r['mean']:.2f}"))

    printed = load(results, "print")
    writes = dict(line.split() for line in open(os.path.join(results, "print-writes.txt")) if len(line.split()) == 2)
    vorn = printed["vorn"]["mean"]
    rows.append(("print", f"vorn ({writes.get('vorn', '?')} writes / 10k lines)", ms(vorn), ""))
    for peer, r in printed.items():
        if peer != "vorn":
            rows.append(("print", f"vorn / {peer} ({writes.get(peer, '?')} writes / 10k lines)",
                         ms(r["mean"]), f"{vorn / r['mean']:.2f}"))

    front = load(results, "front")
    vorn = front["vorn"]["mean"]
    rows.append(("front", "vorn", ms(vorn), ""))
    rows.append(("front", "vorn / wc -w", ms(front["wc -w"]["mean"]), f"{vorn / front['wc -w']['mean']:.2f}"))
    source, peak_kb = map(int, open(os.path.join(results, "front-memory.txt")).read().split())
    rows.append(("front", "peak memory, bytes per source byte", f"{peak_kb} KB", f"{peak_kb * 1024 / source:.2f}"))

    shapes = {}
    for line in open(os.path.join(results, "shapes.txt")):
        shape, factor, size, peak = line.split()
        mean = load(results, f"shape-{shape}-{factor}")[shape]["mean"]
        shapes.setdefault(shape, {})[float(factor)] = (int(size), mean, int(peak))
    for shape, points in shapes.items():
        size, t1, m1 = points[1.0]
        _, t2, m2 = points[2.0]
        rows.append(("shapes", f"{shape}: time 2S / S", f"{ms(t1)} at {size / 1e6:.0f} MB", f"{t2 / t1:.2f}"))
        rows.append(("shapes", f"{shape}: memory 2S / S", f"{m1 // 1024} MB at S", f"{m2 / m1:.2f}"))
        rows.append(("shapes", f"{shape}: memory per source byte", "", f"{m1 * 1024 / size:.2f}"))

    with open(os.path.join(results, "micro.json")) as f:
        for bench in json.load(f)["benchmarks"]:
            rate = bench.get("bytes_per_second", 0) / 1e6
            rows.append(("micro", bench["name"], f"{rate:.0f} MB/s", ""))

    print("| workload | measure | time or size | ratio |")
    print("| --- | --- | --- | --- |")
    for row in rows:
        print("| " + " | ".join(row) + " |")

    data = os.path.join(results, "shapes.dat")
    with open(data, "w") as f:
        for shape, points in shapes.items():
            f.write(f'"{shape}"\n')
            for factor in sorted(points):
                size, mean, _ = points[factor]
                f.write(f"{size / 1e6:.1f} {mean * 1000:.1f}\n")
            f.write("\n\n")
    script = f"""
set terminal svg size 720,440 dynamic font "sans,11"
set output "{chart}"
set title "vorn: time against input size"
set xlabel "input size (MB)"
set ylabel "time (ms)"
set key left top
set grid
plot for [i=0:{len(shapes) - 1}] "{data}" index i using 1:2 with linespoints title columnheader(1)
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
