"""The three runs of scripts/check-bench and their figures.

  check_bench.py HOST LIST CONTENT SCENES REPORT JOBS FILES

LIST holds the scene files, each ended by a NUL. Each run is timed once by
wall clock and by the CPU time of its process tree (from wait4, which
counts every child that was waited for).
"""
import json
import os
import subprocess
import sys
import time


def measure(argv, stdin=None, stdout=subprocess.DEVNULL):
    """(wall, cpu) seconds of one run; its exit status is not a failure."""
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    child.returncode = 0  # reaped above
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def main(host, listing, content, scenes, report, jobs, files):
    jobs, files = int(jobs), int(files)
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    with open(listing, "rb") as f:
        paths = [p for p in f.read().split(b"\0") if p]

    print("==== sequential single-file imports ====", flush=True)
    script = 'while IFS= read -r -d "" f; do "$0" import-scene "$f" --content "$1" --json >/dev/null 2>&1 || true; done'
    with open(listing, "rb") as f:
        sequential = measure(["bash", "-c", script, host, content], stdin=f)

    print(f"==== xargs -P {jobs} single-file imports ====", flush=True)
    with open(listing, "rb") as f:
        xargs = measure(["xargs", "-0", "-n", "1", "-P", str(jobs), host, "import-scene",
                         "--content", content, "--json"], stdin=f)

    print(f"==== check --jobs {jobs} ====", flush=True)
    with open(report, "wb") as out:
        check = measure([host, "check", scenes, "--content", content, "--jobs", str(jobs), "--json"],
                        stdout=out)

    summary = json.load(open(report))["summary"]
    if summary["files"] != files or len(paths) != files:
        sys.exit(f"check-bench: the report holds {summary['files']} files of {files}")

    print("==== result ====")
    print(f"machine: {os.cpu_count()} cores, load average before the run {load} (1, 5, 15 min)")
    print(f"library: {summary['files']} files; report: {summary['ok']} ok, {summary['failed']} failed, "
          f"{summary['crashed']} crashed, {summary['timeout']} timeout")
    print(f"| {'run':<36} | {'wall (s)':>9} | {'CPU (s)':>9} | speed-up |")
    print(f"|{'-' * 38}|{'-' * 11}|{'-' * 11}|{'-' * 10}|")
    rows = [("sequential single-file imports", sequential, "1"),
            (f"xargs -P {jobs} single-file imports", xargs, f"{sequential[0] / xargs[0]:.2f}"),
            (f"check --jobs {jobs}", check, f"{sequential[0] / check[0]:.2f}")]
    for name, (wall, cpu), speed in rows:
        print(f"| {name:<36} | {wall:9.2f} | {cpu:9.2f} | {speed} |")
    print(f"parallel efficiency of check: {sequential[0] / (check[0] * jobs):.3f} "
          f"(sequential / (check x {jobs}); at least 0.7 wanted)")
    print(f"check against xargs: {xargs[0] / check[0]:.3f} (xargs time / check time; at least 1 wanted)")


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__.strip())
    main(*sys.argv[1:])
