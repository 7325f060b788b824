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
    frames = frame_figures(results, goals)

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
    for table in frames.tables:
        out.append("")
        out.append(table)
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
        writer.writerows(frames.csv_rows)
    plot(directory, frames)


POSE_ORDER = ["across_rows", "doorway", "corner"]


class Frame_figures:
    """The frame benchmark's entries and the tables made from them."""

    def __init__(self, results):
        # (render, rooms, pose) -> entry, render "portal" or "plain".
        self.frames = {}
        self.programs = {}
        # (rooms, pose) -> entry.
        self.walks = {}
        for name, entry in results.items():
            m = re.fullmatch(r"(portal|plain)_frame/(\d+)/(\w+)(?:/real_time)?", name)
            if m:
                self.frames[(m.group(1), int(m.group(2)), m.group(3))] = entry
            m = re.fullmatch(r"program_frame/(\d+)/(\w+)/(portal|plain)", name)
            if m:
                self.programs[(m.group(3), int(m.group(1)), m.group(2))] = entry
            m = re.fullmatch(r"portal_walk/(\d+)/(\w+)", name)
            if m:
                self.walks[(int(m.group(1)), m.group(2))] = entry
        self.poses = {}
        for render, n, pose in self.frames:
            if ("portal", n, pose) in self.frames and ("plain", n, pose) in self.frames:
                self.poses.setdefault(n, set()).add(pose)
        for n in self.poses:
            self.poses[n] = sorted(self.poses[n],
                                   key=lambda p: (POSE_ORDER.index(p) if p in POSE_ORDER else len(POSE_ORDER), p))
        self.sizes = sorted(self.poses)
        self.tables = []
        self.csv_rows = []

    def mean(self, table, render, n, key):
        """The mean over the views of one size; None when a view lacks it."""
        values = [table.get((render, n, pose), {}).get(key) for pose in self.poses[n]]
        return None if None in values else statistics.mean(values)

    def has_programs(self, n):
        return all((r, n, pose) in self.programs for r in ("portal", "plain") for pose in self.poses[n])


def count(value):
    return f"{value:.0f}" if value >= 100 else f"{value:.3g}"


def faults(plain, portal):
    return f"(page faults per frame, plain / portal: {plain:.0f} / {portal:.0f})"


def frame_figures(results, goals):
    f = Frame_figures(results)
    if not f.sizes:
        return f
    sizes = f.sizes
    # The headline sizes; a smoke run has only its smallest.
    headline = [n for n in (20, 40) if n in sizes] or sizes[-1:]

    def views(n):
        return f"{n} x {n} rooms, mean of {len(f.poses[n])} views"

    for n in headline:
        for key, what in (("surfaces_drawn", "surfaces drawn"), ("draw_calls", "draw calls"),
                          ("triangles", "triangles drawn")):
            p, q = f.mean(f.frames, "portal", n, key), f.mean(f.frames, "plain", n, key)
            goals.add(1, f"plain / portal {what} per frame, {views(n)}",
                      f"{count(q)} / {count(p)} = {times(q / p)}", "-", None)
        if f.has_programs(n):
            p, q = f.mean(f.programs, "portal", n, "thread_cpu_ms"), f.mean(f.programs, "plain", n, "thread_cpu_ms")
            pf, qf = f.mean(f.programs, "portal", n, "faults"), f.mean(f.programs, "plain", n, "faults")
            goals.add(1, f"plain / portal program thread CPU time per frame, the program itself, {views(n)}",
                      f"{ms(q)} / {ms(p)} = {times(q / p)} {faults(qf, pf)}", "-", None)
        # The benchmark process's own frames, for comparison.
        p, q = f.mean(f.frames, "portal", n, "cpu"), f.mean(f.frames, "plain", n, "cpu")
        pf, qf = f.mean(f.frames, "portal", n, "faults"), f.mean(f.frames, "plain", n, "faults")
        goals.add(1, f"the same in the benchmark process, {views(n)}",
                  f"{ms(q)} / {ms(p)} = {times(q / p)} {faults(qf, pf)}", "-", None)
    def drawn_per_visible(n, pose):
        e = f.frames[("portal", n, pose)]
        return e["areas_drawn"] / max(1, e["areas_visible"])

    for n in sizes:
        worst = max(f.poses[n], key=lambda pose: drawn_per_visible(n, pose))
        e = f.frames[("portal", n, worst)]
        ratio = drawn_per_visible(n, worst)
        goals.add(1, f"rooms the portal render draws / rooms visible, {n} x {n}, worst of {len(f.poses[n])} views "
                  f"({worst})", f"{int(e['areas_drawn'])} / {int(e['areas_visible'])} = {times(ratio)}",
                  "<= 1.5x", ratio <= 1.5)
    missed = sum(int(f.frames[("portal", n, pose)]["visible_areas_not_drawn"])
                 for n in sizes for pose in f.poses[n])
    goals.add(1, "visible rooms the portal render does not draw (every size and view)", str(missed), "0", missed == 0)
    for n in headline:
        p, q = f.mean(f.frames, "portal", n, "real"), f.mean(f.frames, "plain", n, "real")
        goals.add(1, f"plain / portal frame time, {views(n)}", f"{ms(q)} / {ms(p)} = {times(q / p)}",
                  "- (fragment-bound)", None)
    if len(sizes) > 1:
        lo, hi = sizes[0], sizes[-1]
        for render, goal in (("portal", "roughly flat (<= 1.5x)"), ("plain", "grows with the map")):
            growth = f.mean(f.frames, render, hi, "real") / f.mean(f.frames, render, lo, "real")
            goals.add(1, f"{render} frame time, {hi} x {hi} / {lo} x {lo} rooms, mean of the views", times(growth),
                      goal, growth <= 1.5 if render == "portal" else None)
    big = 20 if 20 in sizes else sizes[-1]
    if all((big, pose) in f.walks for pose in f.poses[big]):
        walk = statistics.mean(f.walks[(big, pose)]["real"] for pose in f.poses[big])
        share = walk / f.mean(f.frames, "portal", big, "real")
        goals.add(2, f"walk (find_area, portal tests, projections) / portal frame, {views(big)}",
                  f"{share * 100:.3g} %", "<= 2 %", share <= 0.02)

    culling = Table()
    timing = Table()
    f.csv_rows.append(["rooms", "view", "areas", "areas_visible", "portal_areas", "plain_areas", "portal_surfaces",
                       "plain_surfaces", "portal_draw_calls", "plain_draw_calls", "portal_triangles",
                       "plain_triangles", "portal_ms", "plain_ms", "portal_cpu_ms", "plain_cpu_ms",
                       "program_portal_ms", "program_plain_ms", "program_portal_cpu_ms", "program_plain_cpu_ms",
                       "program_portal_faults", "program_plain_faults"])
    for n in sizes:
        for pose in f.poses[n]:
            p, q = f.frames[("portal", n, pose)], f.frames[("plain", n, pose)]
            culling.add_row(f"{n} x {n}", pose, int(p["areas_visible"]),
                            f"{int(p['areas_drawn'])} / {int(q['areas_drawn'])}",
                            f"{int(p['surfaces_drawn'])} / {int(q['surfaces_drawn'])} of {int(p['surfaces'])}",
                            f"{int(p['draw_calls'])} / {int(q['draw_calls'])}",
                            f"{int(p['triangles'])} / {int(q['triangles'])}")
            pp, pq = f.programs.get(("portal", n, pose)), f.programs.get(("plain", n, pose))
            program = ["-", "-", "-"]
            if pp and pq:
                program = [f"{ms(pp['real'])} / {ms(pq['real'])}",
                           f"{ms(pp['thread_cpu_ms'])} / {ms(pq['thread_cpu_ms'])}",
                           f"{pp['faults']:.0f} / {pq['faults']:.0f}"]
            timing.add_row(f"{n} x {n}", pose, f"{ms(p['real'])} / {ms(q['real'])}",
                           f"{ms(p['cpu'])} / {ms(q['cpu'])}", *program)
            f.csv_rows.append([n, pose, int(p["areas"]), int(p["areas_visible"]), int(p["areas_drawn"]),
                               int(q["areas_drawn"]), int(p["surfaces_drawn"]), int(q["surfaces_drawn"]),
                               int(p["draw_calls"]), int(q["draw_calls"]), int(p["triangles"]), int(q["triangles"]),
                               f"{p['real']:.4f}", f"{q['real']:.4f}", f"{p['cpu']:.4f}", f"{q['cpu']:.4f}"] +
                              ([f"{pp['real']:.4f}", f"{pq['real']:.4f}", f"{pp['thread_cpu_ms']:.4f}",
                                f"{pq['thread_cpu_ms']:.4f}", f"{pp['faults']:.0f}", f"{pq['faults']:.0f}"]
                               if pp and pq else [""] * 6))
    f.tables.append(culling.markdown(["rooms", "view", "rooms visible", "rooms drawn: portal / plain",
                                      "surfaces drawn: portal / plain", "draw calls: portal / plain",
                                      "triangles: portal / plain"]))
    f.tables.append(timing.markdown(["rooms", "view", "frame time, benchmark process: portal / plain",
                                     "program thread CPU, benchmark process: portal / plain",
                                     "the program: frame time, portal / plain",
                                     "the program: its thread's CPU, portal / plain",
                                     "the program: page faults per frame, portal / plain"]))
    return f


def plot(directory, frames):
    sizes = frames.sizes
    if len(sizes) < 2 or not shutil.which("gnuplot"):
        return
    data = os.path.join(directory, "portal_scaling.dat")
    with open(data, "w") as out:
        for n in sizes:
            values = [frames.mean(frames.frames, r, n, k) for k in ("real", "cpu") for r in ("portal", "plain")]
            values += [frames.mean(frames.programs, r, n, "thread_cpu_ms") if frames.has_programs(n) else None
                       for r in ("portal", "plain")]
            out.write(f"{n} " + " ".join("NaN" if v is None else str(v) for v in values) + "\n")
    png = os.path.join(directory, "portal_scaling.png")
    script = f"""
set terminal pngcairo size 800,560 font ",11"
set output "{png}"
set title "Frames against the grid's size (N x N rooms, mean of the camera views)"
set xlabel "N"
set ylabel "milliseconds per frame (median)"
set logscale x 2
set xtics ({", ".join(str(n) for n in sizes)})
set key below
set grid
set yrange [0:*]
plot "{data}" using 1:3 with linespoints lw 2 title "plain render, frame", \\
     "{data}" using 1:2 with linespoints lw 2 title "portal render, frame", \\
     "{data}" using 1:5 with linespoints dt 2 title "plain render, program thread CPU (benchmark process)", \\
     "{data}" using 1:4 with linespoints dt 2 title "portal render, program thread CPU (benchmark process)", \\
     "{data}" using 1:7 with points pt 7 ps 1.5 title "plain render, program thread CPU (the program)", \\
     "{data}" using 1:6 with points pt 5 ps 1.5 title "portal render, program thread CPU (the program)"
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


if __name__ == "__main__":
    main()
