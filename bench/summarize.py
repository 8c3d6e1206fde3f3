#!/usr/bin/env python3
"""Prints the results of compare_code.sh and compare_tab.sh: each group's table, and each figure
the project is held to as "measured / target met" (or "missed"), gathered into one table at the end.

Times are hyperfine's medians and every ratio is a ratio of medians; CPU time (user + sys) is
hyperfine's mean, the only figure of it hyperfine keeps, except in `scaling`, which reads the CPU
time of every run from /usr/bin/time.

  summarize.py table TITLE INPUT_BYTES HYPERFINE.json MEMORY.tsv
  summarize.py ratio ROWS GROUP LABEL HYPERFINE.json OP TARGET [--cpu] NAME DENOMINATOR...
  summarize.py peak ROWS GROUP LABEL MEMORY.tsv OP TARGET [--per-input BYTES] NAME...
  summarize.py scaling ROWS GROUP TITLE HYPERFINE.json RUNS_PATTERN INPUT_PATTERN BASE_N TOP_N OP TARGET
  summarize.py summary ROWS TITLE
  summarize.py merge OUT.json ROUND.json...

MEMORY.tsv holds lines "name<TAB>peak KiB" in the order of the hyperfine commands. ROWS is a file
of JSON lines, one per figure held to a target, that `summary` lays out as a row per GROUP and a
column per LABEL. `ratio` divides NAME's median by the smallest median of the DENOMINATORs (with
--cpu, its mean CPU time, user + sys, by the smallest of theirs); `peak`
takes the largest peak of the NAMEs, in MiB or, with --per-input, as a multiple of the input size.
`scaling` reads a hyperfine run over the parameter n; RUNS_PATTERN names, with {n}, the file of
"user sys peak-KiB" lines that /usr/bin/time appended at each run (the first, the warm-up, skipped).
`merge` joins hyperfine runs of the same commands, one round each, into one result as hyperfine
writes it: every round's times, their median, and the mean CPU time over the rounds.
"""

import argparse
import json
import math
import statistics
import sys

MIB = 1024 * 1024


def met(value, op, target):
    return value <= target if op == "<=" else value < target


def shown(op):
    return "≤" if op == "<=" else "<"


def verdict(row):
    """'measured / target met', as every figure held to a target is printed."""
    words = row.get("words", ["met", "missed"])
    word = words[0] if met(row["value"], row["op"], row["target"]) else words[1]
    text = f"{row['value']:.{row.get('digits', 2)}f} / {shown(row['op'])} {row['target']:g} {word}"
    return text + (f" ({row['note']})" if row.get("note") else "")


def record(rows, row):
    """Prints the figure under its group's table and keeps it for the summary."""
    print(f"- {row['label']}: {verdict(row)}")
    with open(rows, "a") as f:
        f.write(json.dumps(row, ensure_ascii=False) + "\n")


def load_results(path):
    with open(path) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def load_peaks(path):
    peaks = {}
    with open(path) as f:
        for line in f:
            name, kib = line.rstrip("\n").split("\t")
            peaks[name] = int(kib) if kib.isdigit() else None
    return peaks


def pick(table, name, what):
    if name not in table:
        sys.exit(f"summarize.py: no {what} for {name!r}; there are {sorted(table)}")
    return table[name]


def table(args):
    runs = load_results(args.results)
    peaks = load_peaks(args.memory)
    first = next(iter(runs.values()))["median"]
    size = args.input_bytes / 1e6
    print(f"\n### {args.title} ({size:.1f} MB input)\n")
    print("| command | median s | min – max s | MB/s | CPU s (user + sys, mean) | peak MiB | median ÷ first row's |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, r in runs.items():
        peak = peaks.get(name)
        peak_text = f"{peak / 1024:.1f}" if peak is not None else "?"
        print(f"| {name} | {r['median']:.3f} | {r['min']:.3f} – {r['max']:.3f} | {size / r['median']:.0f} | "
              f"{r['user'] + r['system']:.3f} | {peak_text} | {r['median'] / first:.2f} |")
    print()


def ratio(args):
    runs = load_results(args.results)

    def figure(name):
        r = pick(runs, name, "hyperfine result")
        return r["user"] + r["system"] if args.cpu else r["median"]

    fastest = min(args.denominators, key=figure)
    note = f"{fastest}, {figure(fastest):.3f} s" if len(args.denominators) > 1 else ""
    record(args.rows, {"group": args.group, "label": args.label, "value": figure(args.name) / figure(fastest),
                       "op": args.op, "target": args.target, "note": note})


def peak(args):
    peaks = load_peaks(args.memory)
    kib = [pick(peaks, name, "peak memory") for name in args.names]
    if None in kib:
        sys.exit(f"summarize.py: /usr/bin/time gave no peak for one of {args.names}")
    largest = max(kib) * 1024
    if args.per_input:
        row = {"value": largest / args.per_input, "note": f"{largest / MIB:.1f} MiB"}
    else:
        row = {"value": largest / MIB, "digits": 1}
    record(args.rows, {"group": args.group, "label": args.label, "op": args.op, "target": args.target, **row})


def scaling(args):
    """CPU time per line, relative to the same at BASE_N: flat when the work grows with the lines."""
    with open(args.results) as f:
        results = json.load(f)["results"]
    points = []
    for r in results:
        n = r["parameters"]["n"]
        with open(args.runs_pattern.replace("{n}", n)) as f:
            runs = [line.split() for line in f if line.strip()][1:]  # the warm-up left out
        cpu = statistics.median(float(user) + float(system) for user, system, _ in runs)
        peak_bytes = max(int(kib) for _, _, kib in runs) * 1024
        with open(args.input_pattern.replace("{n}", n), "rb") as f:
            input_bytes = f.seek(0, 2)
        points.append((int(n), r["median"], cpu, peak_bytes, input_bytes))
    points.sort()
    per_line = {n: cpu / n for n, _, cpu, _, _ in points}
    base = per_line[args.base_n]
    print(f"\n### {args.title}\n")
    print("| lines | median s | CPU s (user + sys, median) | CPU µs per line | "
          f"CPU per line ÷ at {args.base_n} | wall ÷ (n log n), ÷ at {args.base_n} | peak MiB | peak ÷ input |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    wall_base = next(t for n, t, *_ in points if n == args.base_n) / (args.base_n * math.log2(args.base_n))
    for n, wall, cpu, peak_bytes, input_bytes in points:
        print(f"| {n} | {wall:.3f} | {cpu:.2f} | {cpu / n * 1e6:.3f} | {per_line[n] / base:.2f} | "
              f"{wall / (n * math.log2(n)) / wall_base:.2f} | {peak_bytes / MIB:.1f} | {peak_bytes / input_bytes:.2f} |")
    print()
    record(args.rows, {"group": args.group, "label": f"CPU per line at {args.top_n} ÷ at {args.base_n}",
                       "value": per_line[args.top_n] / base, "op": args.op, "target": args.target,
                       "words": ["flat", "not flat"]})


def summary(args):
    with open(args.rows) as f:
        rows = [json.loads(line) for line in f if line.strip()]
    groups = list(dict.fromkeys(row["group"] for row in rows))
    labels = list(dict.fromkeys(row["label"] for row in rows))
    cells = {(row["group"], row["label"]): row for row in rows}
    print(f"\n## {args.title}\n")
    print("| | " + " | ".join(labels) + " |")
    print("|---|" + "---:|" * len(labels))
    for group in groups:
        print(f"| {group} | " + " | ".join(verdict(cells[group, label]) if (group, label) in cells else "—"
                                           for label in labels) + " |")
    held = sum(met(row["value"], row["op"], row["target"]) for row in rows)
    print(f"\n{held} of {len(rows)} figures within their targets.")


def merge(args):
    merged = {}
    for path in args.rounds:
        for name, r in load_results(path).items():
            m = merged.setdefault(name, {"command": name, "times": [], "user": [], "system": []})
            m["times"] += r["times"]
            m["user"] += [r["user"]] * len(r["times"])
            m["system"] += [r["system"]] * len(r["times"])
    results = []
    for m in merged.values():
        times = m["times"]
        results.append({
            "command": m["command"],
            "mean": statistics.mean(times),
            "stddev": statistics.stdev(times) if len(times) > 1 else 0.0,
            "median": statistics.median(times),
            "user": statistics.mean(m["user"]),
            "system": statistics.mean(m["system"]),
            "min": min(times),
            "max": max(times),
            "times": times,
        })
    with open(args.out, "w") as f:
        json.dump({"results": results}, f)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("table")
    p.add_argument("title")
    p.add_argument("input_bytes", type=int)
    p.add_argument("results")
    p.add_argument("memory")
    p.set_defaults(run=table)

    def held(p):
        p.add_argument("rows")
        p.add_argument("group")

    def target(p):
        p.add_argument("op", choices=["<=", "<"])
        p.add_argument("target", type=float)

    p = sub.add_parser("ratio")
    held(p)
    p.add_argument("label")
    p.add_argument("results")
    target(p)
    p.add_argument("--cpu", action="store_true")
    p.add_argument("name")
    p.add_argument("denominators", nargs="+")
    p.set_defaults(run=ratio)

    p = sub.add_parser("peak")
    held(p)
    p.add_argument("label")
    p.add_argument("memory")
    target(p)
    p.add_argument("--per-input", type=int)
    p.add_argument("names", nargs="+")
    p.set_defaults(run=peak)

    p = sub.add_parser("scaling")
    held(p)
    p.add_argument("title")
    p.add_argument("results")
    p.add_argument("runs_pattern")
    p.add_argument("input_pattern")
    p.add_argument("base_n", type=int)
    p.add_argument("top_n", type=int)
    target(p)
    p.set_defaults(run=scaling)

    p = sub.add_parser("summary")
    p.add_argument("rows")
    p.add_argument("title")
    p.set_defaults(run=summary)

    p = sub.add_parser("merge")
    p.add_argument("out")
    p.add_argument("rounds", nargs="+")
    p.set_defaults(run=merge)

    args = parser.parse_args()
    args.run(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
