#!/usr/bin/env python3
"""The lighting model's cost table from shader_bench runs.

    shader_bench --benchmark_filter='BM_(Plain|Module|Lanes)Lighting' \\
        --benchmark_repetitions=5 --benchmark_format=json > run.json
    bench/lighting_table.py [LABEL=]run.json ...

Files with the same label are pooled. For each label and each timed kind
(plain: the anchor; module: the lane path the module chose at load; lanes4,
lanes8: each path forced), the medians over all repetitions give:
  fixed cost per call           the time with no light
  ... from 16 and 64 lights     the one-lobe times extrapolated to no light
                                (what a call with lights pays besides them)
  each light, one lobe          (t(64 lights) - t(16 lights)) / 48, one lobe
  each light, two lobes         the same with two lobes, per lobe (/ 96)
  a call with 1, 2, 4 lights    the whole call, one and two lobes
  per light and lobe, share     t / (lights x lobes) against the plain
                                anchor's of the same label, at 16 and 64
                                lights and one and two lobes, and pooled
                                over those four (geometric mean)
"""
import json
import math
import statistics
import sys
from collections import defaultdict

UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
KINDS = ["plain", "module", "lanes4", "lanes8"]
SHARES = [(16, 1), (64, 1), (16, 2), (64, 2)]


def read(files):
    """label -> kind -> (lights, lobes) -> [ns per call]"""
    times = defaultdict(lambda: defaultdict(lambda: defaultdict(list)))
    for arg in files:
        label, _, path = arg.rpartition("=")
        with open(path) as f:
            doc = json.load(f)
        for b in doc["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name, *args = b["name"].split("/")
            params = dict(a.split(":") for a in args if ":" in a)
            kind = {"BM_PlainLighting": "plain", "BM_ModuleLighting": "module"}.get(name)
            if name == "BM_LanesLighting":
                kind = "lanes" + params["lanes"]
            if not kind:
                continue
            key = (int(params["lights"]), int(params["lobes"]))
            times[label or path][kind][key].append(b["cpu_time"] * UNIT[b["time_unit"]])
    return times


def rows(t):
    """(title, value or None, is a share) for one kind's medians t, and the plain medians p."""
    def get(key):
        return t.get(key)

    def f(fn, *keys):
        return fn(*[get(k) for k in keys]) if all(get(k) is not None for k in keys) else None

    out = [
        ("fixed cost per call (no light)", f(lambda a: a, (0, 1))),
        ("fixed cost per call, from 16 and 64 lights", f(lambda a, b: (4 * a - b) / 3, (16, 1), (64, 1))),
        ("each light, one lobe", f(lambda a, b: (b - a) / 48, (16, 1), (64, 1))),
        ("each light, two lobes (per lobe)", f(lambda a, b: (b - a) / 96, (16, 2), (64, 2))),
    ]
    for lobes in (1, 2):
        for n in (1, 2, 4):
            out.append((f"a call with {n} light{'s' if n > 1 else ''}, {lobes} lobe{'s' if lobes > 1 else ''}",
                        f(lambda a: a, (n, lobes))))
    return out


def main(files):
    if not files:
        sys.exit(__doc__)
    times = read(files)
    columns = [(label, kind) for label in times for kind in KINDS if times[label].get(kind)]
    med = {(l, k): {key: statistics.median(v) for key, v in times[l][k].items()} for l, k in columns}
    print("| |" + "|".join(f" {l} {k} " for l, k in columns) + "|")
    print("|---" * (1 + len(columns)) + "|")
    table = {c: rows(med[c]) for c in columns}
    for r, (title, _) in enumerate(table[columns[0]]):
        cells = [f"{table[c][r][1]:.1f} ns" if table[c][r][1] is not None else "" for c in columns]
        print(f"| {title} | " + " | ".join(cells) + " |")
    for key in SHARES + ["pooled"]:
        title = "share of plain, per light and lobe, " + (f"{key[0]} lights, {key[1]} lobe{'s' if key[1] > 1 else ''}"
                                                          if key != "pooled" else "pooled (geometric mean)")
        cells = []
        for l, k in columns:
            plain = med.get((l, "plain"))
            if not plain:
                cells.append("")
                continue
            shares = [med[(l, k)][s] / plain[s] for s in SHARES if s in med[(l, k)] and s in plain]
            if key == "pooled":
                cells.append(f"{math.exp(sum(map(math.log, shares)) / len(shares)):.3f}" if len(shares) == 4 else "")
            else:
                cells.append(f"{med[(l, k)][key] / plain[key]:.3f}" if key in med[(l, k)] and key in plain else "")
        print(f"| {title} | " + " | ".join(cells) + " |")
    counts = {l: min(len(v) for k in times[l].values() for v in k.values()) for l in times}
    print("\nrepetitions per case: " + ", ".join(f"{l}: {n}" for l, n in counts.items()))


if __name__ == "__main__":
    main(sys.argv[1:])
