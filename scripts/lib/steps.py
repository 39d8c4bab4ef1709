#!/usr/bin/env python3
"""The bookkeeping and the test runs of scripts/test, which only calls it.

    steps.py begin                     a new run: forgets the steps recorded
    steps.py ctest PRESET [ARGS...]    runs the preset's tests (ctest -j PBR_JOBS), their
                                       output in build-logs/; the step's result is the count
    steps.py windows-cases             after `ctest windows`: the distinct test cases that
                                       passed under wine against those of asan; they, not
                                       the executables, count
    steps.py wine-prefix               makes the wine prefix ($WINEPREFIX; a new one if the
                                       first start fails) and starts the one server the
                                       Windows tests share
    steps.py fuzz SECONDS              every target of build-fuzz/fuzz-targets.txt on its
                                       seeds for SECONDS
    steps.py done NAME SECONDS [RESULT [TESTS]]
                                       records step NAME: its time, its result (else what
                                       the last ctest, windows-cases or fuzz said, else
                                       "ok") and the tests it passed
    steps.py summary SECONDS           one line per step, the total, and
                                       "tests: N passed, 0 failed"

A failure prints what failed (the output of the failing tests, the fuzzer's
last lines) and exits 1. The records are in build-logs/steps.json.
"""
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOGS = os.path.join(ROOT, "build-logs")
LEDGER = os.path.join(LOGS, "steps.json")
JOBS = os.environ.get("PBR_JOBS") or str(os.cpu_count() or 1)


def load():
    try:
        with open(LEDGER, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {"steps": [], "pending": None}


def save(ledger):
    os.makedirs(LOGS, exist_ok=True)
    with open(LEDGER, "w", encoding="utf-8") as f:
        json.dump(ledger, f, indent=1)


def note(text):
    print(f"-- {text}", flush=True)


def die(text):
    print(f"ERROR: {text}", file=sys.stderr, flush=True)
    sys.exit(1)


def relative(path):
    return os.path.relpath(path, ROOT)


def preset_dir(preset):
    return os.path.join(ROOT, "build" if preset == "default" else f"build-{preset}")


def elapsed(seconds):
    seconds = int(seconds)
    return f"{seconds // 60}m{seconds % 60:02d}s"


def set_pending(result, tests):
    ledger = load()
    ledger["pending"] = {"result": result, "tests": tests}
    save(ledger)


def passed_cases(preset):
    """The GoogleTest cases the preset's last run passed, once each, sorted."""
    try:
        with open(os.path.join(LOGS, f"ctest-{preset}-output.log"), encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    return sorted(set(re.findall(r"^\[       OK \] (\S+) \(", text, re.MULTILINE)))


def run_ctest(preset, extra):
    listed = subprocess.run(["ctest", "--preset", preset, "-N"], cwd=ROOT, capture_output=True, text=True).stdout
    count = re.search(r"^Total Tests: (\d+)", listed, re.MULTILINE)
    if not count or count.group(1) == "0":
        die(f"preset '{preset}' runs no test")
    log = os.path.join(LOGS, f"ctest-{preset}.log")
    os.makedirs(LOGS, exist_ok=True)
    with open(log, "w", encoding="utf-8") as out:
        done = subprocess.run(["ctest", "--preset", preset, "-j", JOBS, "--no-tests=error", *extra], cwd=ROOT,
                              stdout=out, stderr=subprocess.STDOUT)
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if done.returncode != 0:
        # Everything but the lines of tests that started or passed.
        kept = [line for line in text.split("\n")
                if not re.match(r"^ *\d+/\d+ Test +#\d+: .* Passed|^ +Start +\d+: ", line)]
        print(re.sub(r"\n{3,}", "\n\n", "\n".join(kept)))
        die(f"tests of preset {preset} failed (see {relative(log)})")
    # Every test's own output, for the test cases it ran.
    shutil.copy(os.path.join(preset_dir(preset), "Testing", "Temporary", "LastTest.log"),
                os.path.join(LOGS, f"ctest-{preset}-output.log"))
    found = re.findall(r"^100% tests passed, 0 tests failed out of (\d+)$", text, re.MULTILINE)
    passed = int(found[-1]) if found else 0
    result = f"{found[-1] if found else '?'} tests passed"
    note(result)
    set_pending(result, passed)


def windows_cases():
    """ctest counts executables under wine; their own reports count the cases.
    Cases not built for Windows make the difference to Linux."""
    ledger = load()
    pending = ledger.get("pending") or {"result": "? tests passed", "tests": 0}
    windows, linux = passed_cases("windows"), passed_cases("asan")
    only_linux = sorted(set(linux) - set(windows))
    only_windows = sorted(set(windows) - set(linux))
    said = f"{len(windows)} distinct test cases passed under wine, {len(linux)} on Linux"
    if only_linux:
        said += "; built for POSIX systems only: " + ", ".join(only_linux)
    if only_windows:
        said += "; only on Windows: " + ", ".join(only_windows)
    note(said)
    result = pending["result"].replace("tests passed", "test executables passed") + f" ({said})"
    set_pending(result, len(windows))


def wine_prefix():
    """The prefix and one persistent server for every Windows test run."""
    import time

    start = time.monotonic()
    prefix = os.environ.get("WINEPREFIX") or die("wine-prefix: WINEPREFIX is not set")
    log_path = os.path.join(preset_dir("windows"), "wineboot.log")

    def init():
        # The first start under root in a container can take minutes.
        try:
            with open(log_path, "w") as log:
                if subprocess.run(["wineboot", "--init"], stdin=subprocess.DEVNULL, stdout=log,
                                  stderr=subprocess.STDOUT, timeout=900).returncode:
                    return False
            return subprocess.run(["wineserver", "-w"], timeout=300).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    if not init():
        note(f"wineboot failed (see {relative(log_path)}); retrying with a new prefix")
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)
        if not init():
            with open(log_path, errors="replace") as log:
                print(log.read())
            die("wine prefix set-up failed")
    # One server for all test runs instead of one per executable. Its helper
    # processes (services.exe and friends) start now, with no terminal or
    # pipe: started by a test they would hold ctest's output pipe open until
    # the server exits.
    subprocess.run(["wineserver", "-p"], check=True)
    try:
        started = subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 timeout=300).returncode == 0
    except subprocess.TimeoutExpired:
        started = False
    if not started:
        die("wine does not start")
    note(f"wine prefix ready in {elapsed(time.monotonic() - start)}")


def fuzz(seconds):
    listing = os.path.join(ROOT, "build-fuzz", "fuzz-targets.txt")
    try:
        with open(listing, encoding="utf-8") as f:
            targets = [line.rstrip("\n") for line in f if line.strip()]
    except OSError:
        targets = []
    if not targets:
        die("fuzz/ is built but has no fuzz target")
    results = []
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1", UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    for line in targets:
        # Tab-separated: executable, dictionary (or -), seed folders.
        fields = line.split("\t")
        exe, dictionary = fields[0], (fields[1] if len(fields) > 1 and fields[1] else "-")
        name = os.path.basename(exe)
        work = os.path.join(ROOT, "build-fuzz", "corpus-work", name)
        artifacts = os.path.join(ROOT, "build-fuzz", "artifacts", name) + os.sep
        for folder in (work, artifacts):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        seeds = [folder for folder in fields[2:] if os.path.isdir(folder)]
        options = [f"-dict={dictionary}"] if dictionary != "-" else []
        with_dict = f" with {os.path.basename(dictionary)}" if dictionary != "-" else ""
        note(f"{name}: {seconds}s on {' '.join(seeds) or 'an empty corpus'}{with_dict}")
        log = os.path.join(ROOT, "build-fuzz", f"{name}.log")
        # New inputs go to the work folder; the seed corpus stays as committed.
        with open(log, "w", encoding="utf-8") as out:
            done = subprocess.run([exe, f"-max_total_time={seconds}", "-timeout=10", "-rss_limit_mb=2048",
                                   "-print_final_stats=1", f"-artifact_prefix={artifacts}", *options, work, *seeds],
                                  cwd=ROOT, env=env, stdout=out, stderr=subprocess.STDOUT)
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        if done.returncode != 0:
            print("\n".join(text.split("\n")[-60:]))
            die(f"fuzz target {name} failed; reproducer in {relative(artifacts)}")
        runs = re.findall(r"^stat::number_of_executed_units: *(\d+)", text, re.MULTILINE)
        findings = sum(len(files) for _, _, files in os.walk(artifacts))
        note(f"{name}: {runs[-1] if runs else '?'} executions, {findings} findings")
        results.append(f"{name} {runs[-1] if runs else '?'} runs, {findings} findings")
    set_pending("; ".join(results), 0)


def done(name, seconds, result=None, tests=None):
    ledger = load()
    pending = ledger.get("pending") or {}
    ledger["steps"].append({
        "name": name,
        "seconds": int(seconds),
        "result": result if result else pending.get("result") or "ok",
        "tests": int(tests) if tests not in (None, "") else int(pending.get("tests") or 0),
    })
    ledger["pending"] = None
    save(ledger)


def summary(seconds):
    steps = load()["steps"]
    for step in steps:
        print(f"{step['name']:<16} {elapsed(step['seconds']):>7}   {step['result']}")
    print(f"{'total':<16} {elapsed(seconds):>7}")
    print("All checks passed.")
    print(f"tests: {sum(step['tests'] for step in steps)} passed, 0 failed")


def main(argv):
    if not argv:
        die(__doc__)
    command, args = argv[0], argv[1:]
    if command == "begin":
        save({"steps": [], "pending": None})
    elif command == "ctest" and args:
        run_ctest(args[0], args[1:])
    elif command == "windows-cases":
        windows_cases()
    elif command == "wine-prefix":
        wine_prefix()
    elif command == "fuzz" and args:
        fuzz(args[0])
    elif command == "done" and len(args) >= 2:
        done(*args[:4])
    elif command == "summary" and args:
        summary(args[0])
    else:
        die(f"steps.py: unknown call {' '.join(argv)}\n{__doc__}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
