#!/usr/bin/env python3
"""scripts/check-on-slurm on a Slurm cluster of this machine alone.

    tests/slurm/check-on-slurm-test.py [BUILD_DIR]   (default: build/)

Starts munged (with a key of its own), slurmctld and slurmd, each in the
foreground as a child of this script, from a slurm.conf in a temporary
folder: this machine is the only node, with the cores this process may use.
Then, with BUILD_DIR/bin/pbr-host:

  1. a generated library of 300 scene files (some damaged) in 8 shards with
     --wait: the merged report equals the report of `check --jobs 8` on this
     machine (times and memory aside), and so does the exit code;
  2. a small library in 3 shards with --preview: the joined library page
     equals the page of one run, but for the shard folder in its links, and
     every link leads to a file;
  3. the 300 files in 8 shards again, one file of shard 3 hanging: `scancel`
     of that array task makes the merge name shard 3/8 as missing, exit 2,
     and leave no merged JSON report.

Every daemon is stopped by its process id when the test ends, passes or not.
When the daemons cannot start here (no node comes up), the test says why and
is skipped (exit 0, "skipped" in the last line). The last line sums up.
"""
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-on-slurm")
SHARDS = 8


class Skip(Exception):
    pass


class Failure(Exception):
    pass


def expect(condition, text):
    if not condition:
        raise Failure(text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """munged, slurmctld and slurmd of a cluster in `folder`."""

    def __init__(self, folder):
        self.folder = folder
        self.daemons = []  # (name, Popen)
        self.env = dict(os.environ, SLURM_CONF=os.path.join(folder, "slurm.conf"))
        self.submitted = []  # job ids
        self.waiting = []  # check-on-slurm processes

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def start_daemon(self, name, command):
        log = open(self.path("log", name + ".log"), "wb")
        self.daemons.append((name, subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                                    stdin=subprocess.DEVNULL, env=self.env)))
        log.close()

    def log_tail(self, name, lines=15):
        try:
            with open(self.path("log", name + ".log"), encoding="utf-8", errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def start(self):
        for name in ("munge", "state", "spool", "log"):
            os.makedirs(self.path(name), exist_ok=True)
        # munged wants the folder of its socket open to everyone to enter.
        os.chmod(self.path("munge"), 0o711)
        key = self.path("munge", "munge.key")
        with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
            f.write(os.urandom(1024))
        socket_path = self.path("munge", "munge.socket")
        self.start_daemon("munged", ["munged", "--foreground", "--force", "--key-file=" + key,
                                     "--socket=" + socket_path, "--pid-file=" + self.path("munge", "munged.pid"),
                                     "--log-file=" + self.path("log", "munged-own.log"),
                                     "--seed-file=" + self.path("munge", "munged.seed")])
        self.wait_until(lambda: os.path.exists(socket_path), 20, "munged", "munged made no socket")

        host = socket.gethostname().split(".")[0]
        user = pwd.getpwuid(os.getuid()).pw_name
        cores = len(os.sched_getaffinity(0))
        with open(self.path("plugstack.conf"), "w"):
            pass
        conf = [
            "ClusterName=pbrtest",
            "SlurmctldHost=%s(127.0.0.1)" % host,
            "SlurmctldPort=%d" % free_port(),
            "SlurmdPort=%d" % free_port(),
            "AuthType=auth/munge",
            "AuthInfo=socket=" + socket_path,
            "CredType=cred/munge",
            "SlurmUser=" + user,
            "SlurmdUser=" + user,
            "StateSaveLocation=" + self.path("state"),
            "SlurmdSpoolDir=" + self.path("spool"),
            "SlurmctldPidFile=" + self.path("slurmctld.pid"),
            "SlurmdPidFile=" + self.path("slurmd.pid"),
            "PlugStackConfig=" + self.path("plugstack.conf"),
            "ProctrackType=proctrack/linuxproc",
            "TaskPlugin=task/none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "JobCompType=jobcomp/none",
            "MpiDefault=none",
            "SwitchType=switch/none",
            "MailProg=/bin/true",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_CPU",
            "SlurmdParameters=config_overrides",
            "ReturnToService=2",
            "KillWait=5",
            "MinJobAge=600",
            "NodeName=%s NodeAddr=127.0.0.1 CPUs=%d State=UNKNOWN" % (host, cores),
            "PartitionName=test Nodes=ALL Default=YES MaxTime=INFINITE State=UP",
        ]
        with open(self.env["SLURM_CONF"], "w") as f:
            f.write("\n".join(conf) + "\n")
        self.start_daemon("slurmctld", ["slurmctld", "-D", "-f", self.env["SLURM_CONF"]])
        self.start_daemon("slurmd", ["slurmd", "-D", "-f", self.env["SLURM_CONF"], "-N", host])

        def node_idle():
            done = subprocess.run(["sinfo", "--noheader", "--format=%T"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True)
            return done.stdout.split() == ["idle"]

        self.wait_until(node_idle, 60, "slurmd", "the node did not come up")
        return host, cores

    def wait_until(self, ready, seconds, log_name, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for name, daemon in self.daemons:
                if daemon.poll() is not None:
                    raise Skip("%s ended at start (exit %d):\n%s" % (name, daemon.returncode, self.log_tail(name)))
            if ready():
                return
            time.sleep(0.2)
        raise Skip("%s within %d s:\n%s" % (what, seconds, self.log_tail(log_name)))

    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              **kwargs)

    def stop(self):
        # The waiting submissions, the jobs (their steps are not children of
        # this script), then the daemons, newest first, each by its process id.
        for process in self.waiting:
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.submitted and any(d.poll() is None for n, d in self.daemons if n == "slurmctld"):
            self.run(["scancel"] + self.submitted)
            end = time.monotonic() + 20
            while time.monotonic() < end and self.run(["squeue", "--noheader"]).stdout.strip():
                time.sleep(0.5)
        for name, daemon in reversed(self.daemons):
            if daemon.poll() is None:
                daemon.send_signal(signal.SIGTERM)
                try:
                    daemon.wait(20)
                except subprocess.TimeoutExpired:
                    daemon.kill()
                    daemon.wait()


def report_without_times(path):
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    for file in report["files"]:
        del file["seconds"], file["peakMemoryKB"]
    return report


class Submission:
    """check-on-slurm ARGUMENTS --wait, running; its job ids once it has printed them."""

    def __init__(self, cluster, arguments, env=None):
        self.out_path = os.path.join(cluster.folder, "submission-%d.out" % len(cluster.submitted))
        self.err_path = self.out_path[:-4] + ".err"
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.process = subprocess.Popen([sys.executable, SCRIPT, "--wait"] + arguments, env=env or cluster.env,
                                            stdout=out, stderr=err, stdin=subprocess.DEVNULL)
        cluster.waiting.append(self.process)
        self.ids = {}
        end = time.monotonic() + 60
        while "merge" not in self.ids:
            ended = self.process.poll() is not None
            self.ids = dict(re.findall(r"^(shards|merge) job: ([0-9]+)", self.read(self.out_path), re.M))
            if ended or time.monotonic() > end:
                break
            time.sleep(0.1)
        cluster.submitted += self.ids.values()
        expect(set(self.ids) == {"shards", "merge"}, "check-on-slurm printed no job ids:\n" + self.read(self.err_path))

    @staticmethod
    def read(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def finish(self, seconds=300):
        """Exit code, stdout and stderr of check-on-slurm."""
        self.process.wait(seconds)
        return self.process.returncode, self.read(self.out_path), self.read(self.err_path)


def test_merged_equals_single(cluster, host, work, library, content):
    single = os.path.join(work, "single.json")
    start = time.monotonic()
    with open(single, "w") as out:
        single_code = subprocess.run([host, "check", library, "--content", content, "--jobs", str(SHARDS),
                                      "--json"], stdout=out).returncode
    single_seconds = time.monotonic() - start
    run = os.path.join(work, "run-8")
    start = time.monotonic()
    code, out, err = Submission(cluster, [library, "--content", content, "--shards", str(SHARDS), "--out", run,
                                          "--pbr-host", host]).finish()
    slurm_seconds = time.monotonic() - start
    expect(code == single_code, "check-on-slurm exited %d, check %d:\n%s" % (code, single_code, err))
    merged, expected = report_without_times(os.path.join(run, "report.json")), report_without_times(single)
    expect(len(expected["files"]) == 300, "the single run checked %d files" % len(expected["files"]))
    expect(merged == expected, "the merged report differs from the single run's (%s, %s)" %
           (os.path.join(run, "report.json"), single))
    readable = open(os.path.join(run, "report.txt"), encoding="utf-8").read()
    expect(readable and readable in out, "the readable report is not what --wait printed")
    expect(open(os.path.join(run, "exit-code")).read().strip() == str(code), "exit-code differs from the exit")
    return single_seconds, slurm_seconds


def test_library_page(cluster, host, work):
    library = os.path.join(work, "small")
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make-check-library.py"), library, "--files", "12",
                    "--min-kb", "2", "--max-kb", "8"], check=True, stdout=subprocess.DEVNULL)
    scenes, content = os.path.join(library, "scenes"), os.path.join(library, "content")
    view = ["--size", "24", "--samples", "1"]
    one = os.path.join(work, "page-one")
    subprocess.run([host, "check", scenes, "--content", content, "--preview", one] + view,
                   stdout=subprocess.DEVNULL)
    joined = os.path.join(work, "page-shards")
    code, _, err = Submission(cluster, [scenes, "--content", content, "--shards", "3", "--out",
                                        os.path.join(work, "run-page"), "--preview", joined, "--pbr-host", host,
                                        "--"] + view).finish()
    expect(code == 1, "check-on-slurm --preview exited %d:\n%s" % (code, err))
    page = open(os.path.join(joined, "index.html"), encoding="utf-8").read()
    links = re.findall(r'(?:src|href)="([^"]*)"', page)
    expect(len(links) > 12, "the joined page holds %d links" % len(links))
    for link in links:
        expect(os.path.isfile(os.path.join(joined, urllib.parse.unquote(link))),
               "the joined page links to a missing %s" % link)
    expect(re.sub(r'((?:src|href)=")shard-[0-2]-of-3/', r"\1", page) ==
           open(os.path.join(one, "index.html"), encoding="utf-8").read(),
           "the joined library page differs from one run's (%s, %s)" % (joined, one))


def test_cancelled_shard(cluster, host, work, library, content):
    # A file of shard 3 hangs, so its task is still running when it is cancelled.
    files = [f["path"] for f in json.load(open(os.path.join(work, "single.json"), encoding="utf-8"))["files"]]
    env = dict(cluster.env, PBR_HOST_CHECK_FAULT="hang:" + files[3])
    run = os.path.join(work, "run-cancel")
    submission = Submission(cluster, [library, "--content", content, "--shards", str(SHARDS), "--out", run,
                                      "--pbr-host", host, "--", "--timeout", "600"], env)
    task = submission.ids["shards"] + "_3"
    log = os.path.join(run, "logs", "shard-3.log")
    end = time.monotonic() + 120
    while not (os.path.exists(log) and "shard 3/8 on" in open(log, encoding="utf-8").read()):
        expect(time.monotonic() < end and submission.process.poll() is None, "shard 3 did not start")
        time.sleep(0.2)
    time.sleep(1)
    cancelled = cluster.run(["scancel", task])
    expect(cancelled.returncode == 0, "scancel %s: %s" % (task, cancelled.stderr))
    code, _, err = submission.finish()
    expect(code == 2, "check-on-slurm exited %d after the cancel, not 2:\n%s" % (code, err))
    expect("shard 3/8 are missing" in err, "the merge did not name shard 3/8:\n" + err)
    readable = open(os.path.join(run, "report.txt"), encoding="utf-8").read()
    expect("shard 3/8 are missing" in readable and "logs/shard-3.log" in readable,
           "report.txt does not name shard 3/8 and its log:\n" + readable)
    expect(not os.path.exists(os.path.join(run, "report.json")), "a merged report.json was left")
    expect(not os.path.exists(os.path.join(run, "shards", "shard-3.json")), "the cancelled shard left a report")
    others = [k for k in range(SHARDS) if os.path.exists(os.path.join(run, "shards", "shard-%d.json" % k))]
    expect(others == [0, 1, 2, 4, 5, 6, 7], "shards with a report: %s" % others)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    host = os.path.join(build, "bin", "pbr-host")
    if not os.access(host, os.X_OK):
        print("FAILED: no %s" % host)
        return 1
    missing = [d for d in ("munged", "slurmctld", "slurmd", "sbatch") if not shutil.which(d)]
    if missing:
        print("FAILED: not installed: %s (the packages munge and slurm-wlm)" % " ".join(missing))
        return 1
    work = tempfile.mkdtemp(prefix="pbr-slurm-test.")
    cluster = Cluster(os.path.join(work, "cluster"))
    # A stop of the test still stops the daemons.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    passed = False
    try:
        node, cores = cluster.start()
        print("cluster up: node %s with %d cores, in %s" % (node, cores, cluster.folder), flush=True)
        library = os.path.join(work, "library")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make-check-library.py"), library,
                        "--files", "300", "--min-kb", "2", "--max-kb", "40"], check=True, stdout=subprocess.DEVNULL)
        scenes, content = os.path.join(library, "scenes"), os.path.join(library, "content")
        single_seconds, slurm_seconds = test_merged_equals_single(cluster, host, work, scenes, content)
        print("ok: 300 files in 8 shards, merged report equals check --jobs 8 "
              "(wall %.1f s on Slurm, %.1f s for check --jobs 8)" % (slurm_seconds, single_seconds), flush=True)
        test_library_page(cluster, host, work)
        print("ok: the library page joined from 3 shards equals one run's", flush=True)
        test_cancelled_shard(cluster, host, work, scenes, content)
        print("ok: scancel of task 3 makes the merge name shard 3/8 and exit 2", flush=True)
        passed = True
    except Skip as e:
        print("the Slurm daemons cannot start on this machine: %s" % e)
        print("skipped: the Slurm daemons cannot start here (see above)")
        return 0
    except Failure as e:
        print("FAILED: %s" % e)
    finally:
        cluster.stop()
        if passed:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("(the test's files stay in %s)" % work)
    if not passed:
        return 1
    print("3 Slurm tests passed: 8-shard merge equals one run (%.1f s against %.1f s), joined library page, "
          "cancelled shard named" % (slurm_seconds, single_seconds))
    return 0


if __name__ == "__main__":
    sys.exit(main())
