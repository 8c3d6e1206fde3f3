#!/usr/bin/env python3
"""Prints one benchmark group of compare_tab.sh / compare_code.sh as a table: mean time, MB/s of
the input, peak memory, and each peer's time as a multiple of karvo-cli's.

  python3 bench/summarize.py TITLE INPUT_BYTES HYPERFINE.json MEMORY.tsv
  python3 bench/summarize.py --scaling TITLE HYPERFINE.json     # runs over a parameter "n" (lines)
MEMORY.tsv holds lines "name<TAB>peak KiB" in the order of the hyperfine commands.
"""

import json
import math
import sys


def scaling(title, results):
    """Time per n log n, relative to the smallest n: flat when the work grows as n log n."""
    with open(results) as f:
        runs = json.load(f)["results"]
    points = sorted((int(r["parameters"]["n"]), r["mean"]) for r in runs)
    n0, t0 = points[0]
    print(f"\n### {title}\n")
    print("| lines | mean s | s per million lines | (t / n log n) ÷ (same at %d) |" % n0)
    print("|---:|---:|---:|---:|")
    for n, t in points:
        ratio = (t / (n * math.log2(n))) / (t0 / (n0 * math.log2(n0)))
        print(f"| {n} | {t:.3f} | {t / n * 1e6:.3f} | {ratio:.2f} |")
    return 0


def main():
    if sys.argv[1] == "--scaling":
        return scaling(sys.argv[2], sys.argv[3])
    title, input_bytes, results, memory = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    with open(results) as f:
        runs = json.load(f)["results"]
    peaks = {}
    with open(memory) as f:
        for line in f:
            name, kib = line.rstrip("\n").split("\t")
            peaks[name] = int(kib) if kib.isdigit() else None
    base = next((r["mean"] for r in runs if r["command"].startswith("karvo")), runs[0]["mean"])
    print(f"\n### {title} ({input_bytes / 1e6:.1f} MB input)\n")
    print("| command | mean s | ± s | MB/s | CPU s (user + sys) | peak MiB | time ÷ karvo-cli's |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for r in runs:
        peak = peaks.get(r["command"])
        peak_text = f"{peak / 1024:.0f}" if peak is not None else "?"
        print(f"| {r['command']} | {r['mean']:.3f} | {r['stddev'] or 0:.3f} | {input_bytes / 1e6 / r['mean']:.0f} | "
              f"{r['user'] + r['system']:.3f} | {peak_text} | {r['mean'] / base:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
