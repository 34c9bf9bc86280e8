#!/usr/bin/env python3
"""Benchmark of velquorin on a corpus made from the standard library of this machine's python3.

Builds a temporary git repository whose base revision (branch main) holds the standard
library's Python files (site-packages left out, files that are not UTF-8 left out) and whose
head revision (branch feature, also checked out in the working tree) renames some files, edits
bodies and signatures, adds and deletes functions and touches some tests. Then it reports the
median wall time and peak memory of:

  commit         velquorin main..feature, record cache off
  commit-cold    the same with an empty record cache (filled by the run)
  commit-warm    the same with a warm record cache (every file version cached)
  project        velquorin main..feature --resolution project, record cache off
  project-cold   the same with an empty record cache
  transitive     velquorin main..feature --test-reach transitive (project resolution and the
                 chains to the tests), record cache off
  transitive-cold
                 the same with an empty record cache
  worktree       velquorin main (the working tree holds the head revision), cache off
  worktree-cold  the same with an empty record cache
  worktree-warm  the same with a warm record cache
  worktree-edit  a warm record cache, after editing one more file in the working tree
  commit-ci      commit mode with an empty local cache and a warm remote tier (a redis-server
                 on a Unix socket, started by the script): a fresh CI runner
  commit-down    commit mode with an empty local cache and a remote tier that is down
  floor          one `git cat-file --batch` read of every Python blob of both revisions plus a
                 parse of every distinct blob on all cores (build/velquorin_floor)
  previous       the given earlier executable on main..feature (--previous PATH), if any

Besides wall time, the CPU time (user plus system) of each run is given: on a machine shared
with other work it is the steadier figure. Each round runs every row once, one after the other, so that all rows meet the same load on
a shared machine; medians are taken over the rounds. The size of the warm cache on disk is
reported too, and the remote tier's round-trips and bytes moved in one commit-ci run. The
objects are packed (git gc), as in a cloned repository.

Usage: bench/run_benchmark.py [--runs N] [--binary PATH] [--floor PATH] [--previous PATH]
                              [--keep DIR] [--rows commit,commit-cold,project,...]
"""
import argparse
import contextlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import sysconfig
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def git(repo, *args):
    subprocess.run(["git", *args], cwd=repo, check=True, stdout=subprocess.DEVNULL)


def is_test(rel):
    parts = rel.split("/")
    name = parts[-1]
    return ("test" in parts or "tests" in parts or name.startswith("test_")
            or name.endswith("_test.py"))


def collect_stdlib():
    stdlib = sysconfig.get_paths()["stdlib"]
    files = {}
    for dirpath, dirnames, filenames in os.walk(stdlib):
        dirnames[:] = sorted(d for d in dirnames if d != "site-packages")
        for name in sorted(filenames):
            if not name.endswith(".py"):
                continue
            full = os.path.join(dirpath, name)
            data = open(full, "rb").read()
            try:
                data.decode("utf-8")
            except UnicodeDecodeError:
                continue
            files[os.path.relpath(full, stdlib)] = data.decode("utf-8")
    return files


DEF_RE = re.compile(r"^( *)def (\w+)\(([^()*]*)\):[ \t]*$")


def compiles(text):
    try:
        compile(text, "<bench>", "exec")
        return True
    except (SyntaxError, ValueError):
        return False


def edit_body(text, rng):
    lines = text.split("\n")
    spots = [i for i, line in enumerate(lines) if DEF_RE.match(line)]
    if not spots:
        return None
    i = rng.choice(spots)
    indent = len(DEF_RE.match(lines[i]).group(1)) + 4
    lines.insert(i + 1, " " * indent + "_bench_probe = len(str(%d))" % i)
    return "\n".join(lines)


def edit_signature(text, rng):
    lines = text.split("\n")
    spots = [i for i, line in enumerate(lines) if DEF_RE.match(line)]
    if not spots:
        return None
    i = rng.choice(spots)
    m = DEF_RE.match(lines[i])
    params = m.group(3).strip()
    params = params + ", bench_flag=None" if params else "bench_flag=None"
    lines[i] = "%sdef %s(%s):" % (m.group(1), m.group(2), params)
    return "\n".join(lines)


def add_function(text, rng):
    n = rng.randrange(1_000_000)
    return text + "\n\ndef bench_added_%d(value):\n    if value:\n        return value + %d\n    return None\n" % (n, n)


def delete_function(text, rng):
    lines = text.split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith("def ")]
    if not starts:
        return None
    i = rng.choice(starts)
    j = i + 1
    while j < len(lines) and (lines[j] == "" or lines[j][0] in " \t#"):
        j += 1
    return "\n".join(lines[:i] + lines[j:])


def touch_test(text, rng):
    return text + "\n\ndef test_bench_probe():\n    assert True\n"


def build_corpus(repo, rng):
    files = collect_stdlib()
    for rel, text in files.items():
        path = os.path.join(repo, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
    git(repo, "init", "-q", "-b", "main")
    git(repo, "config", "user.name", "bench")
    git(repo, "config", "user.email", "bench@example.com")
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", "base")
    git(repo, "checkout", "-q", "-b", "feature")

    sources = sorted(r for r in files if not is_test(r))
    tests = sorted(r for r in files if is_test(r))
    edits = {"body": 0, "signature": 0, "added": 0, "deleted": 0, "tests": 0, "renamed": 0}
    chosen = rng.sample(sources, min(len(sources), 240))
    plan = [("body", edit_body)] * 100 + [("signature", edit_signature)] * 60 + \
        [("added", add_function)] * 40 + [("deleted", delete_function)] * 40
    for rel, (label, edit) in zip(chosen, plan):
        path = os.path.join(repo, rel)
        text = open(path, encoding="utf-8").read()
        new = edit(text, rng)
        if new is None or not compiles(new):
            continue
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(new)
        edits[label] += 1
    for rel in rng.sample(tests, min(len(tests), 30)):
        path = os.path.join(repo, rel)
        with open(path, "a", encoding="utf-8") as f:
            f.write(touch_test("", rng))
        edits["tests"] += 1
    untouched = [r for r in sources if r not in set(chosen)]
    for rel in rng.sample(untouched, min(len(untouched), 20)):
        new = rel[:-3] + "_moved.py"
        git(repo, "mv", rel, new)
        edits["renamed"] += 1
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", "head")
    # Pack the objects, as in a cloned repository.
    git(repo, "gc", "-q")
    return len(files), sum(len(t.encode()) for t in files.values()), edits


def run_once(command, cwd, env, errors=None):
    """Wall seconds, CPU seconds (user and system) and peak memory (MB) of one run; its
    standard error is appended to the list `errors` if given."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("benchmark command failed: %s\n%s" % (" ".join(command), err))
    if errors is not None:
        errors.append(err)
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def cache_env(directory, remote=None):
    env = dict(os.environ)
    for name in ("VELQUORIN_REMOTE_CACHE", "VELQUORIN_REMOTE_CACHE_KEY",
                 "VELQUORIN_REMOTE_CACHE_MODE", "VELQUORIN_REMOTE_CACHE_VERBOSE"):
        env.pop(name, None)
    if directory is None:
        env["VELQUORIN_CACHE"] = "off"
    else:
        env.pop("VELQUORIN_CACHE", None)
        env["VELQUORIN_CACHE_DIR"] = directory
    if remote is not None:
        env["VELQUORIN_REMOTE_CACHE"] = remote
        env["VELQUORIN_REMOTE_CACHE_KEY"] = "bench-secret"
    return env


@contextlib.contextmanager
def redis_server(folder):
    """A redis-server on a Unix socket in `folder`, or None when redis-server is missing;
    stopped on leaving."""
    if shutil.which("redis-server") is None:
        yield None
        return
    os.makedirs(folder, exist_ok=True)
    sock = os.path.join(folder, "redis.sock")
    proc = subprocess.Popen(["redis-server", "--port", "0", "--unixsocket", sock, "--save", "",
                             "--appendonly", "no", "--dir", folder, "--logfile",
                             os.path.join(folder, "log")])
    try:
        for _ in range(500):
            if os.path.exists(sock):
                break
            time.sleep(0.01)
        yield "redis+unix://" + sock
    finally:
        proc.kill()
        proc.wait()


def folder_size(directory):
    total = 0
    for dirpath, _, filenames in os.walk(directory):
        for name in filenames:
            total += os.path.getsize(os.path.join(dirpath, name))
    return total

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "velquorin"))
    parser.add_argument("--floor", default=os.path.join(ROOT, "build", "velquorin_floor"))
    parser.add_argument("--previous", help="an earlier velquorin executable to compare with")
    parser.add_argument("--keep", help="build the corpus in this folder and keep it")
    parser.add_argument("--rows", help="run only these rows (comma-separated names)")
    args = parser.parse_args()

    workdir = args.keep or tempfile.mkdtemp(prefix="velquorin-bench-")
    repo = os.path.join(workdir, "repo")
    if os.path.exists(repo):
        shutil.rmtree(repo)
    os.makedirs(repo)
    try:
        count, size, edits = build_corpus(repo, random.Random(20261217))
        print("corpus: %d files, %.1f MB; head edits: %s" % (
            count, size / 1e6,
            ", ".join("%s %d" % kv for kv in edits.items())))
        edited = os.path.join(repo, sorted(r for r in collect_stdlib() if not is_test(r)
                                           and os.path.exists(os.path.join(repo, r)))[0])
        original = open(edited, "rb").read()
        caches = os.path.join(workdir, "caches")
        cold = os.path.join(caches, "cold")
        warm = os.path.join(caches, "warm")
        commit = [args.binary, "--allow-parse-errors", "main..feature"]
        worktree = [args.binary, "--allow-parse-errors", "main"]
        edits_done = [0]

        def fresh_cold():
            shutil.rmtree(cold, ignore_errors=True)

        def edit_one_file():
            # A new edit every round, so its records are never in the cache yet.
            edits_done[0] += 1
            with open(edited, "wb") as f:
                f.write(original + b"\n_bench_edit = %d\n" % edits_done[0])

        def restore_edited():
            with open(edited, "wb") as f:
                f.write(original)

        with redis_server(os.path.join(workdir, "redis")) as remote:
            measure(args, repo, commit, worktree, caches, cold, warm, remote, fresh_cold,
                    edit_one_file, restore_edited)
    finally:
        if not args.keep:
            shutil.rmtree(workdir, ignore_errors=True)


def measure(args, repo, commit, worktree, caches, cold, warm, remote, fresh_cold, edit_one_file,
            restore_edited):
    # name, command, cache folder (None: off), preparation before each run, remote tier
    rows = [
        ("commit", commit, None, None, None),
        ("commit-cold", commit, cold, fresh_cold, None),
        ("commit-warm", commit, warm, None, None),
        ("project", commit + ["--resolution", "project"], None, None, None),
        ("project-cold", commit + ["--resolution", "project"], cold, fresh_cold, None),
        ("transitive", commit + ["--test-reach", "transitive"], None, None, None),
        ("transitive-cold", commit + ["--test-reach", "transitive"], cold, fresh_cold, None),
        ("worktree", worktree, None, None, None),
        ("worktree-cold", worktree, cold, fresh_cold, None),
        ("worktree-warm", worktree, warm, None, None),
        ("worktree-edit", worktree, warm, edit_one_file, None),
    ]
    if remote is not None:
        down = "redis+unix://" + os.path.join(caches, "nothing-listens.sock")
        rows.append(("commit-ci", commit, cold, fresh_cold, remote))
        rows.append(("commit-down", commit, cold, fresh_cold, down))
    if os.path.exists(args.floor):
        rows.append(("floor", [args.floor, "main", "feature"], None, None, None))
    if args.previous:
        rows.append(("previous", [args.previous, "--allow-parse-errors", "main..feature"],
                     None, None, None))
    if args.rows:
        wanted = args.rows.split(",")
        rows = [row for row in rows if row[0] in wanted]
    # Warm the cache with both modes once, and the remote tier from an empty local cache.
    shutil.rmtree(caches, ignore_errors=True)
    for command in (commit, worktree):
        run_once(command, repo, cache_env(warm))
    if remote is not None:
        fresh_cold()
        run_once(commit, repo, cache_env(cold, remote))
        fresh_cold()
        env = cache_env(cold, remote)
        env["VELQUORIN_REMOTE_CACHE_VERBOSE"] = "1"
        errors = []
        run_once(commit, repo, env, errors)
        print("remote tier, one commit-ci run: " + errors[-1].strip().replace(
            "velquorin: remote cache: ", ""))
    samples = {name: ([], [], []) for name, _, _, _, _ in rows}
    for _ in range(args.runs):
        for name, command, cache, prepare, tier in rows:
            if prepare:
                prepare()
            seconds, cpu, peak = run_once(command, repo, cache_env(cache, tier))
            if name == "worktree-edit":
                restore_edited()
            samples[name][0].append(seconds)
            samples[name][1].append(cpu)
            samples[name][2].append(peak)
    print("%-14s %10s %10s %12s" % ("run", "median s", "cpu s", "peak MB"))
    results = {}
    for name, _, _, _, _ in rows:
        seconds = statistics.median(samples[name][0])
        results[name] = seconds
        print("%-14s %10.3f %10.3f %12.1f" % (name, seconds, statistics.median(samples[name][1]),
                                              statistics.median(samples[name][2])))
    print("warm cache on disk: %.1f MB" % (folder_size(warm) / 1e6))

    def ratio(label, a, b):
        if a in results and b in results:
            print("%-28s %.2fx" % (label, results[a] / results[b]))

    ratio("commit / floor:", "commit", "floor")
    ratio("commit / commit-warm:", "commit", "commit-warm")
    ratio("floor / commit-warm:", "floor", "commit-warm")
    ratio("commit-cold / commit:", "commit-cold", "commit")
    ratio("worktree-cold / worktree:", "worktree-cold", "worktree")
    ratio("worktree / worktree-warm:", "worktree", "worktree-warm")
    ratio("worktree-edit / -warm:", "worktree-edit", "worktree-warm")
    ratio("previous / commit:", "previous", "commit")
    ratio("commit-cold / commit-ci:", "commit-cold", "commit-ci")
    ratio("commit-ci / commit-warm:", "commit-ci", "commit-warm")
    ratio("commit-down / commit-cold:", "commit-down", "commit-cold")
    ratio("project / commit:", "project", "commit")
    ratio("project-cold / commit-cold:", "project-cold", "commit-cold")
    ratio("transitive / project:", "transitive", "project")
    ratio("transitive-cold / project-cold:", "transitive-cold", "project-cold")


if __name__ == "__main__":
    main()
