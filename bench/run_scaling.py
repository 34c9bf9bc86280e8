#!/usr/bin/env python3
"""Scaling benchmark of velquorin on generated hostile files: cost must grow linearly.

For each shape and size it builds a temporary git repository with a base revision (branch
main) and a head revision (branch feature), runs `velquorin main..feature` a few times and
reports the median wall time, CPU time (user and system, steadier than wall time on a busy
machine) and peak memory, and the growth of each per doubling of the input (linear growth keeps
each ratio near 2):

  chain     one file holding one chain of method calls, a.m0().m1()...m<N-1>(), added at the
            head next to a changed function
  functions one file with N functions, every other one changed at the head
  calls     one file with N functions, each calling a changed function of another file once
            (every call is a hit whose enclosing function must be found)
  import_calls
            one file that imports a dotted module about 6N bytes long twice, as an alias and
            with a from-import of a name as long, then calls through each N/2 times (every
            call is bound to the long module), added at the head next to a changed function
  long_caller
            one class whose name is about 5N bytes long, with one method holding N calls to a
            changed function of another file (every call is a hit of that long caller)
  long_path one file whose path is about 5N bytes long (stored in the commit only, since no
            file system takes such a path), added at the head with N/2 calls to a changed
            function of another file and a class whose method makes N/2 self-calls of another
  long_class
            one class whose name is about 5N bytes long with N/10 methods, every other one
            changed at the head (every method's qualified name holds the long name)
  reexports N packages, each __init__.py re-exporting the changed function from the next one
            (from .next import target), and a file calling it N times through the first
  subclasses
            one file with a chain of N classes, each a subclass of the one before, each with a
            method calling self.m() and super().m() of the changed method of the first
  call_chain
            one file with N functions, each calling the next and the last the changed function,
            and a test calling the first (with --test-reach transitive, a chain N calls long)
  fan_in    N functions each calling the changed function, and a test file with N tests, each
            calling one of them (with --test-reach transitive, N chained tests)

Usage: bench/run_scaling.py [--runs N] [--binary PATH] [--previous PATH]
                            [--shapes chain,functions,calls,import_calls,long_caller,long_path,
                                      long_class,reexports,subclasses,call_chain,fan_in]
                            [--max-size N] [--timeout S] [--resolution names|project]
                            [--test-reach direct|transitive]

--previous runs an earlier executable on the same repositories, side by side; --max-size
leaves out the sizes above N for it (an earlier, quadratic build may need minutes and
gigabytes there) and --timeout stops any run that takes longer.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SHAPES = {
    "chain": [5_000, 10_000, 20_000, 40_000],
    "functions": [12_500, 25_000, 50_000, 100_000],
    "calls": [25_000, 50_000, 100_000],
    "import_calls": [5_000, 10_000, 20_000, 40_000],
    "long_caller": [5_000, 10_000, 20_000, 40_000],
    "long_path": [5_000, 10_000, 20_000, 40_000],
    "long_class": [5_000, 10_000, 20_000, 40_000],
    "reexports": [1_000, 2_000, 4_000, 8_000],
    "subclasses": [5_000, 10_000, 20_000, 40_000],
    "call_chain": [5_000, 10_000, 20_000, 40_000],
    "fan_in": [5_000, 10_000, 20_000, 40_000],
}

# Paths longer than this are put in the index and the commit without a file in the working tree.
MAX_WORKTREE_PATH = 200


def git(repo, *args):
    subprocess.run(["git", *args], cwd=repo, check=True, stdout=subprocess.DEVNULL)


def write(repo, rel, text):
    path = os.path.join(repo, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def target_source(version):
    return "def target(value):\n    return value + %d\n" % version


def base_and_head(shape, n):
    """The files of the base and of the head revision, as {path: text}."""
    if shape == "chain":
        chain = "a" + "".join(".m%d()" % i for i in range(n))
        base = {"pkg/util.py": target_source(1)}
        head = {"pkg/util.py": target_source(2), "pkg/chain.py": "x = %s\n" % chain}
        return base, head
    if shape == "functions":
        def functions(changed):
            return "".join(
                "def f%d(value):\n    return value + %d\n\n\n" % (i, i + (changed and i % 2))
                for i in range(n))
        return {"pkg/many.py": functions(False)}, {"pkg/many.py": functions(True)}
    if shape == "calls":
        calls = "from pkg.util import target\n\n\n" + "".join(
            "def c%d(value):\n    return target(value)\n\n\n" % i for i in range(n))
        base = {"pkg/util.py": target_source(1), "pkg/calls.py": calls}
        head = {"pkg/util.py": target_source(2), "pkg/calls.py": calls}
        return base, head
    if shape == "import_calls":
        module = ".".join("p%d" % i for i in range(n))
        calls = "import %s as m\nfrom %s import %s as g\n" % (module, module, "n" * len(module))
        calls += "m.f()\ng()\n" * (n // 2)
        base = {"pkg/util.py": target_source(1)}
        head = {"pkg/util.py": target_source(2), "pkg/imports.py": calls}
        return base, head
    if shape == "long_caller":
        caller = "from pkg.util import target\n\n\nclass K%s:\n    def m(self):\n" % ("x" * 5 * n)
        caller += "        target(1)\n" * n
        base = {"pkg/util.py": target_source(1), "pkg/caller.py": caller}
        head = {"pkg/util.py": target_source(2), "pkg/caller.py": caller}
        return base, head
    if shape == "long_path":
        text = ("from pkg.util import target\n\n\nclass K:\n    def m(self):\n        return 1\n\n"
                "    def c(self):\n" + "        self.m()\n" * (n // 2) + "\n\n" +
                "target(1)\n" * (n // 2))
        base = {"pkg/util.py": target_source(1)}
        head = {"pkg/util.py": target_source(2), "p" * (5 * n) + ".py": text}
        return base, head
    if shape == "long_class":
        def long_class(changed):
            return "class K%s:\n" % ("x" * 5 * n) + "".join(
                "    def m%d(self, value):\n        return value + %d\n\n" %
                (i, i + (changed and i % 2)) for i in range(n // 10))
        return {"pkg/long.py": long_class(False)}, {"pkg/long.py": long_class(True)}
    if shape == "reexports":
        base = {"pkg/util.py": target_source(1)}
        head = {"pkg/util.py": target_source(2)}
        for i in range(n):
            source = "from .p%d import target\n" % (i + 1) if i + 1 < n else \
                "from pkg.util import target\n"
            head["pkg/p%d/__init__.py" % i] = source
        head["pkg/use.py"] = "from pkg.p0 import target\n\n\n" + "target(1)\n" * n
        return base, head
    if shape == "subclasses":
        def classes(version):
            text = "class C0:\n    def m(self):\n        return %d\n\n\n" % version
            text += "".join(
                "class C%d(C%d):\n    def g%d(self):\n        self.m()\n"
                "        return super().m()\n\n\n" % (i, i - 1, i) for i in range(1, n))
            return text
        return {"pkg/tree.py": classes(1)}, {"pkg/tree.py": classes(2)}
    if shape == "call_chain":
        chain = "from pkg.util import target\n\n\n" + "".join(
            "def f%d(value):\n    return f%d(value)\n\n\n" % (i, i + 1) for i in range(n - 1))
        chain += "def f%d(value):\n    return target(value)\n" % (n - 1)
        test = "from pkg.chain import f0\n\n\ndef test_chain():\n    assert f0(1)\n"
        files = {"pkg/chain.py": chain, "tests/test_chain.py": test}
        return ({**files, "pkg/util.py": target_source(1)},
                {**files, "pkg/util.py": target_source(2)})
    if shape == "fan_in":
        callers = "from pkg.util import target\n\n\n" + "".join(
            "def c%d(value):\n    return target(value)\n\n\n" % i for i in range(n))
        tests = "from pkg import callers\n\n\n" + "".join(
            "def test_c%d():\n    assert callers.c%d(1)\n\n\n" % (i, i) for i in range(n))
        files = {"pkg/callers.py": callers, "tests/test_callers.py": tests}
        return ({**files, "pkg/util.py": target_source(1)},
                {**files, "pkg/util.py": target_source(2)})
    raise ValueError(shape)


def add_files(repo, files):
    """Writes and stages `files`; a path too long for the file system is staged alone."""
    for rel, text in files.items():
        if len(rel) <= MAX_WORKTREE_PATH:
            write(repo, rel, text)
    git(repo, "add", "-A")
    for rel, text in files.items():
        if len(rel) > MAX_WORKTREE_PATH:
            blob = subprocess.run(["git", "hash-object", "-w", "--stdin"], cwd=repo,
                                  input=text.encode(), capture_output=True, check=True)
            # On standard input: a path this long would not fit in one argument.
            subprocess.run(["git", "update-index", "--add", "--index-info"], cwd=repo,
                           input=("100644 %s\t%s\n" % (blob.stdout.decode().strip(),
                                                         rel)).encode(), check=True)


def build_repo(repo, shape, n):
    base, head = base_and_head(shape, n)
    os.makedirs(repo)
    git(repo, "init", "-q", "-b", "main")
    git(repo, "config", "user.name", "bench")
    git(repo, "config", "user.email", "bench@example.com")
    add_files(repo, base)
    git(repo, "commit", "-q", "-m", "base")
    git(repo, "checkout", "-q", "-b", "feature")
    add_files(repo, head)
    git(repo, "commit", "-q", "-m", "head")
    return sum(len(t) for t in head.values())


def measure(command, cwd, runs, timeout):
    """Median wall seconds, CPU seconds (user and system) and peak MB over `runs`, or None
    when a run exceeded the timeout."""
    times, cpus, peaks = [], [], []
    for _ in range(runs):
        start = time.perf_counter()
        # Every run parses everything: the record cache would only measure itself.
        proc = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL,
                                env={**os.environ, "VELQUORIN_CACHE": "off"})
        deadline = start + timeout
        while True:
            pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.perf_counter() > deadline:
                proc.kill()
                os.wait4(proc.pid, 0)
                return None
            time.sleep(0.01)
        elapsed = time.perf_counter() - start
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            sys.exit("benchmark command failed (status %d): %s" % (proc.returncode,
                                                                   " ".join(command)))
        times.append(elapsed)
        cpus.append(usage.ru_utime + usage.ru_stime)
        peaks.append(usage.ru_maxrss / 1024.0)
    return statistics.median(times), statistics.median(cpus), statistics.median(peaks)


def ratio(now, before):
    return "%5.2fx" % (now / before) if before else "     -"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "velquorin"))
    parser.add_argument("--previous", help="an earlier velquorin executable to compare with")
    parser.add_argument("--max-size", type=int, default=None,
                        help="largest size to run --previous on")
    parser.add_argument("--timeout", type=float, default=600.0, help="seconds per run")
    parser.add_argument("--shapes", default=",".join(SHAPES))
    parser.add_argument("--resolution", default="names", choices=("names", "project"))
    parser.add_argument("--test-reach", default="direct", choices=("direct", "transitive"))
    args = parser.parse_args()

    binaries = [("current", args.binary)]
    if args.previous:
        binaries.append(("previous", args.previous))
    workdir = tempfile.mkdtemp(prefix="velquorin-scaling-")
    try:
        header = "%-10s %8s %9s" % ("shape", "size", "bytes")
        for label, _ in binaries:
            header += " | %-8s %8s %6s %8s %6s %9s %6s" % (label, "wall s", "x", "cpu s", "x",
                                                          "peak MB", "x")
        print(header)
        for shape in args.shapes.split(","):
            last = {label: None for label, _ in binaries}
            for n in SHAPES[shape]:
                repo = os.path.join(workdir, "%s-%d" % (shape, n))
                size = build_repo(repo, shape, n)
                row = "%-10s %8d %9d" % (shape, n, size)
                for label, binary in binaries:
                    result = None
                    if label == "current" or args.max_size is None or n <= args.max_size:
                        result = measure(
                            [binary, "--allow-parse-errors", "main..feature"] +
                            (["--resolution", args.resolution]
                             if args.resolution != "names" else []) +
                            (["--test-reach", args.test_reach]
                             if args.test_reach != "direct" else []),
                            repo, args.runs, args.timeout)
                    if result is None:
                        row += " | %-8s %8s %6s %8s %6s %9s %6s" % ("", "-", "", "-", "", "-", "")
                        last[label] = None
                        continue
                    seconds, cpu, peak = result
                    before = last[label]
                    row += " | %-8s %8.3f %6s %8.3f %6s %9.1f %6s" % (
                        "", seconds, ratio(seconds, before and before[0]),
                        cpu, ratio(cpu, before and before[1]),
                        peak, ratio(peak, before and before[2]))
                    last[label] = result
                print(row, flush=True)
                shutil.rmtree(repo, ignore_errors=True)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
