#!/usr/bin/env python3
"""The lighting model's cost table from shader_bench runs.

    shader_bench --benchmark_filter='BM_(Plain|Module)Lighting' \\
        --benchmark_repetitions=5 --benchmark_format=json > run.json
    bench/lighting_table.py [LABEL=]run.json ...

For each label (files with the same label are pooled), the medians over all
repetitions of BM_PlainLighting and BM_ModuleLighting give:
  fixed cost per call           the time with no light
  ... from 16 and 64 lights     the one-lobe times extrapolated to no light
                                (what a call with lights pays besides them)
  each light, one lobe          (t(64 lights) - t(16 lights)) / 48, one lobe
  each light, two lobes         the same with two lobes, per lobe (/ 96)
and the module's cost as a share of the plain anchor's.
"""
import json
import statistics
import sys
from collections import defaultdict

ROWS = [
    ("fixed cost per call (no light)", lambda t: t[(0, 1)]),
    ("fixed cost per call, from 16 and 64 lights", lambda t: (4 * t[(16, 1)] - t[(64, 1)]) / 3),
    ("each light, one lobe", lambda t: (t[(64, 1)] - t[(16, 1)]) / 48),
    ("each light, two lobes (per lobe)", lambda t: (t[(64, 2)] - t[(16, 2)]) / 96),
]
UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read(files):
    """label -> kind ('plain' or 'module') -> (lights, lobes) -> [ns per call]"""
    times = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
    for arg in files:
        label, _, path = arg.rpartition("=")
        with open(path) as f:
            doc = json.load(f)
        for b in doc["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name, *args = b["name"].split("/")
            kind = {"BM_PlainLighting": "plain", "BM_ModuleLighting": "module"}.get(name)
            if not kind:
                continue
            params = dict(a.split(":") for a in args)
            key = (int(params["lights"]), int(params["lobes"]))
            times[label or path][kind][key].append(b["cpu_time"] * UNIT[b["time_unit"]])
    return times


def main(files):
    if not files:
        sys.exit(__doc__)
    times = read(files)
    labels = list(times)
    header = "| |" + "|".join(f" {l} plain | {l} module | {l} module/plain " for l in labels) + "|"
    print(header)
    print("|---" * (1 + 3 * len(labels)) + "|")
    for title, row in ROWS:
        cells = []
        for label in labels:
            medians = {k: {key: statistics.median(v) for key, v in times[label][k].items()} for k in ("plain", "module")}
            plain, module = row(medians["plain"]), row(medians["module"])
            cells += [f"{plain:.1f} ns", f"{module:.1f} ns", f"{module / plain:.2f}"]
        print(f"| {title} | " + " | ".join(cells) + " |")
    counts = {label: min(len(v) for k in times[label].values() for v in k.values()) for label in labels}
    print("\nrepetitions per case: " + ", ".join(f"{l}: {n}" for l, n in counts.items()))


if __name__ == "__main__":
    main(sys.argv[1:])
