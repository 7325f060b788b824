#!/usr/bin/env python3
"""Turns the benchmark programs' JSON results into the table of figures.

    make_table.py [--smoke] RESULTS_DIR

Reads RESULTS_DIR/*.json (Google Benchmark output, and map_peak.json from
the map benchmark's peak-memory run), prints the tables in Markdown, and
writes RESULTS_DIR/benchmarks.csv, RESULTS_DIR/benchmarks.md and, when
gnuplot is there, RESULTS_DIR/portal_scaling.png. With --smoke (one run of
each benchmark on its smallest size) no goal is judged. Every figure is a ratio
of two medians measured side by side in one run, except the start-up
time, whose goal is absolute.
"""

import csv
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys

UNIT_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def load_results(directory):
    """name -> {"real": ms, "cpu": ms, counters...}, medians over repetitions."""
    runs = {}
    medians = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        if os.path.basename(path) == "map_peak.json":
            continue
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("error_occurred"):
                raise SystemExit(f"{b['name']}: {b.get('error_message', 'failed')}")
            scale = UNIT_MS[b.get("time_unit", "ns")]
            name = b.get("run_name", b["name"])
            name = re.sub(r"/iterations:\d+|/manual_time", "", name)
            entry = {"real": b["real_time"] * scale, "cpu": b["cpu_time"] * scale}
            for key, value in b.items():
                if key not in entry and isinstance(value, (int, float)) and not isinstance(value, bool):
                    entry[key] = value
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[name] = entry
            else:
                runs.setdefault(name, []).append(entry)
    results = {}
    for name, entries in runs.items():
        if name in medians:
            results[name] = medians[name]
        else:
            results[name] = {k: statistics.median(e[k] for e in entries) for k in entries[0]}
    for name, entry in medians.items():
        results.setdefault(name, entry)
    return results


def find(results, pattern):
    """Entries whose names match, keyed by the pattern's first group."""
    found = {}
    for name, entry in results.items():
        m = re.fullmatch(pattern, name)
        if m:
            found[m.group(1)] = entry
    return found


def ms(value):
    return f"{value:.3g} ms" if value >= 0.1 else f"{value * 1000:.3g} us"


def times(value):
    return f"{value:.3g}x"


class Table:
    def __init__(self, judged=True):
        self.rows = []
        self.judged = judged

    def add(self, part, figure, measured, goal, met):
        if not self.judged:
            met = None
        self.rows.append([part, figure, measured, goal, {True: "met", False: "NOT met", None: "-"}[met]])

    def add_row(self, *cells):
        self.rows.append(list(cells))

    def markdown(self, header):
        lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
        lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in self.rows]
        return "\n".join(lines)


def main():
    args = sys.argv[1:]
    smoke = "--smoke" in args
    args = [a for a in args if a != "--smoke"]
    if len(args) != 1:
        raise SystemExit(__doc__)
    directory = args[0]
    results = load_results(directory)
    goals = Table(judged=not smoke)
    out = ["(smoke run: smallest sizes, one run each; no goal is judged)", ""] if smoke else []

    # 1 and 2: portal culling and the walk.
    portal = {int(k): v for k, v in find(results, r"portal_frame/(\d+)").items()}
    plain = {int(k): v for k, v in find(results, r"plain_frame/(\d+)").items()}
    walk = {int(k): v for k, v in find(results, r"portal_walk/(\d+)").items()}
    sizes = sorted(set(portal) & set(plain))
    scaling = Table()
    for n in sizes:
        p, q = portal[n], plain[n]
        scaling.add_row(f"{n} x {n}", f"{int(p['areas'])} areas, {int(p['surfaces'])} surfaces",
                        f"{ms(p['real'])} / {ms(q['real'])}: {times(q['real'] / p['real'])}",
                        f"{ms(p['cpu'])} / {ms(q['cpu'])}: {times(q['cpu'] / p['cpu'])}",
                        f"{int(p['areas_drawn'])} / {int(p['surfaces_drawn'])} / {int(p['draw_calls'])} vs "
                        f"{int(q['areas_drawn'])} / {int(q['surfaces_drawn'])} / {int(q['draw_calls'])}")
    if sizes:
        big = 20 if 20 in sizes else sizes[-1]
        ratio = plain[big]["real"] / portal[big]["real"]
        goals.add(1, f"plain / portal frame time, {big} x {big} rooms", times(ratio), ">= 20x", ratio >= 20)
        cpu_ratio = plain[big]["cpu"] / portal[big]["cpu"]
        goals.add(1, f"plain / portal frame, program thread's CPU time, {big} x {big}", times(cpu_ratio), "-", None)
        if len(sizes) > 1:
            lo, hi = sizes[0], sizes[-1]
            growth = portal[hi]["real"] / portal[lo]["real"]
            goals.add(1, f"portal frame time, {hi} x {hi} / {lo} x {lo} rooms", times(growth),
                      "roughly flat (<= 1.5x)", growth <= 1.5)
            goals.add(1, f"plain frame time, {hi} x {hi} / {lo} x {lo} rooms",
                      times(plain[hi]["real"] / plain[lo]["real"]), "grows with the map", None)
        unreached = sum(int(portal[n].get("unreached_surfaces_drawn", 0)) for n in sizes)
        goals.add(1, "surfaces of areas no portal chain reaches, drawn by the portal render (every size)",
                  str(unreached), "0", unreached == 0)
        if big in walk:
            share = walk[big]["real"] / portal[big]["real"]
            goals.add(2, f"walk (find_area, portal tests, projections) / portal frame, {big} x {big}",
                      f"{share * 100:.3g} %", "<= 2 %", share <= 0.02)

    # 3: map load.
    load = find(results, r"map_load/(\S+)")
    bare = find(results, r"map_bare_pass/(\S+)")
    bare_own = find(results, r"map_bare_pass_text_number/(\S+)")
    for shape in sorted(set(load) & set(bare)):
        l, b = load[shape], bare[shape]
        ratio = l["real"] / b["real"]
        goals.add(3, f"map load / bare pass (tokens, numbers by strtod_l), {l['file_mb']:.3g} MB map",
                  f"{ms(l['real'])} / {ms(b['real'])} = {times(ratio)}", "<= 2x", ratio <= 2)
    for shape in sorted(set(load) & set(bare_own)):
        l, b = load[shape], bare_own[shape]
        goals.add(3, f"map load / bare pass (tokens, numbers by the reader's text_to_float), "
                  f"{l['file_mb']:.3g} MB map",
                  f"{ms(l['real'])} / {ms(b['real'])} = {times(l['real'] / b['real'])}", "-", None)
    peak_path = os.path.join(directory, "map_peak.json")
    if os.path.exists(peak_path):
        with open(peak_path) as f:
            peak = json.load(f)
        mb = 1e6
        grown = peak["peak_resident"] - peak["resident_before"]
        goals.add(3, "peak resident memory of the load / file size",
                  f"{grown / mb:.3g} MB (process peak {peak['peak_resident'] / mb:.3g} MB) / "
                  f"{peak['file_bytes'] / mb:.3g} MB = {times(grown / peak['file_bytes'])}", "-", None)

    # 4: start-up.
    startup = find(results, r"startup/program/(\S+)")
    bare_window = results.get("startup/bare_window")
    phases = Table()
    for config, s in sorted(startup.items()):
        measured = ms(s["real"])
        if bare_window:
            measured += f" (bare window {ms(bare_window['real'])}: {times(s['real'] / bare_window['real'])})"
        goals.add(4, f"start-up to the first presented frame, {config}", measured, "< 1 s", s["real"] < 1000)
        phases.add_row(config, f"{s['to_main_ms']:.3g}", f"{s['window_ms']:.3g}", f"{s['renderer_ms']:.3g}",
                       f"{s['scene_ms']:.3g}", f"{s['first_frame_ms']:.3g}")
    if bare_window:
        phases.add_row("bare window", f"{bare_window['to_main_ms']:.3g}", f"{bare_window['window_ms']:.3g}", "-",
                       "-", f"{bare_window['first_frame_ms']:.3g}")

    # 5: image decode.
    reader = find(results, r"tga_reader/(\S+)")
    stb = find(results, r"stb_image/(\S+)")
    copy = find(results, r"allocate_copy/(\S+)")
    def kind_and_side(name):
        kind, _, side = name.partition("/")
        return kind, int(side) if side.isdigit() else 0

    for name in sorted(set(reader) & set(stb), key=kind_and_side):
        kind, side = kind_and_side(name)
        r = reader[name]["real"]
        ratio = r / stb[name]["real"]
        measured = f"{ms(r)} / {ms(stb[name]['real'])} = {times(ratio)}"
        if name in copy:
            measured += f" (/ allocate and copy: {times(r / copy[name]['real'])})"
        goals.add(5, f"TGA reader / stb_image, {kind}, {side} x {side}", measured, "<= 1x", ratio <= 1)

    out.append(goals.markdown(["part", "figure", "measured (medians)", "goal", "met"]))
    if scaling.rows:
        out.append("")
        out.append(scaling.markdown(["rooms", "map", "frame time: portal / plain",
                                     "program thread CPU: portal / plain",
                                     "drawn areas / surfaces / calls: portal vs plain"]))
    if phases.rows:
        out.append("")
        out.append(phases.markdown(["start-up phases, ms", "process start to main", "window open",
                                    "renderer and cleared frame", "scene load and start", "first frame"]))
    text = "\n".join(out)
    print(text)
    with open(os.path.join(directory, "benchmarks.md"), "w") as f:
        f.write(text + "\n")
    with open(os.path.join(directory, "benchmarks.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["part", "figure", "measured", "goal", "met"])
        writer.writerows(goals.rows)
        writer.writerow([])
        writer.writerow(["rooms", "areas", "portal_ms", "plain_ms", "portal_cpu_ms", "plain_cpu_ms",
                         "portal_areas_drawn", "portal_surfaces_drawn", "portal_draw_calls",
                         "plain_areas_drawn", "plain_surfaces_drawn", "plain_draw_calls"])
        for n in sizes:
            p, q = portal[n], plain[n]
            writer.writerow([n, int(p["areas"]), f"{p['real']:.4f}", f"{q['real']:.4f}", f"{p['cpu']:.4f}",
                             f"{q['cpu']:.4f}", int(p["areas_drawn"]), int(p["surfaces_drawn"]),
                             int(p["draw_calls"]), int(q["areas_drawn"]), int(q["surfaces_drawn"]),
                             int(q["draw_calls"])])
    plot(directory, sizes, portal, plain)


def plot(directory, sizes, portal, plain):
    if len(sizes) < 2 or not shutil.which("gnuplot"):
        return
    data = os.path.join(directory, "portal_scaling.dat")
    with open(data, "w") as f:
        for n in sizes:
            f.write(f"{n} {portal[n]['real']} {plain[n]['real']} {portal[n]['cpu']} {plain[n]['cpu']}\n")
    png = os.path.join(directory, "portal_scaling.png")
    script = f"""
set terminal pngcairo size 800,560 font ",11"
set output "{png}"
set title "Frame time against the grid's size (N x N rooms, camera in the first room looking along a row)"
set xlabel "N"
set ylabel "milliseconds per frame (median)"
set logscale x 2
set xtics ({", ".join(str(n) for n in sizes)})
set key below
set grid
set yrange [0:*]
plot "{data}" using 1:3 with linespoints lw 2 title "plain render, frame", \\
     "{data}" using 1:2 with linespoints lw 2 title "portal render, frame", \\
     "{data}" using 1:5 with linespoints dt 2 title "plain render, program thread CPU", \\
     "{data}" using 1:4 with linespoints dt 2 title "portal render, program thread CPU"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
