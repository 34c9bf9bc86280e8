#!/usr/bin/python3
"""Test selection of velquorin judged by coverage: which tests really execute a changed function.

For each project snapshot it runs the project's test suite once under coverage with one context
per test (pytest -q -p no:cacheprovider --cov=PACKAGE --cov-context=test, inside a fresh network
namespace that has only the loopback device, so no test reaches another machine), and keeps the
coverage data and the outcomes per commit, so that a rerun skips the suite. Tests that fail or
error in this environment are left out (of the truth, of the selections and of the suite size).

Then, for every function and method of the package (nested functions count for themselves) that
at least one test executes, it inserts one no-op statement as the function's first body
statement (after a docstring), asks velquorin for the tests to run on that working tree
(HEAD against the working tree), restores the file, and compares the selection with the tests
whose coverage context executed a body line of the function (its `def` line runs at import time
and does not count). Node ids are compared without parameters.

  safe      share of functions whose executing tests are all selected
  recall    selected executing tests / executing tests, averaged over functions
  selected  selected tests / tests of the suite, averaged over functions
  executing executing tests / tests of the suite, averaged over functions

Modes: `transitive` runs `velquorin --format pytest --test-reach transitive HEAD`; `direct` (the
selection of today's report) runs `velquorin --json --detail full --limit all --resolution project
HEAD` and takes the tests listed for the changed symbols. The tool runs with its record cache warm
(the first run fills it), in one worktree per worker.

`bound` runs no velquorin: it runs the suite once more (isolated, kept per commit) with a
profiler that records every call one function of the project makes to another
(bench/call_edges_plugin.py), and selects for each function the tests that execute it or any
function from which a chain of those recorded calls leads to it. That is what a reach along a
call graph selects when the graph holds exactly the calls that ran and nothing more, without
knowing which branch a test takes: a floor for the selected share of any safe selection of that
kind, to read the other modes' shares against.

Usage:
  bench/eval_tests.py [--binary PATH] [--mode direct|transitive|bound] [--jobs N] [--misses PREFIX]
                      [--work DIR] REPO[@REV]:PACKAGE[:PYTHONPATH] [...]
  bench/eval_tests.py --shared     click release/head and requests coverage/head of the bundles
                                   in ../shared/eval (cloned into /tmp/velquorin-eval once)
"""
import argparse
import ast
import fcntl
import hashlib
import json
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

from eval_callers import ROOT, git, shared_clone

WORK = "/tmp/velquorin-eval-tests"
PROBE = "_probe = 0"

# (bundle, revision, package folder, PYTHONPATH) of the snapshots whose suites run on Debian 12.
SHARED_TARGETS = [
    ("click", "origin/release/head", "src/click", "src"),
    ("requests", "origin/coverage/head", "requests", "."),
]


def node_id(context):
    """The test node id of a coverage context or a pytest report line, without parameters and
    without the `|run`, `|setup` or `|teardown` phase."""
    head, bar, phase = context.rpartition("|")
    if bar and phase in ("run", "setup", "teardown"):
        context = head
    bracket = context.find("[")
    return context[:bracket] if bracket >= 0 else context


def python_command():
    """Debian's interpreter, which has the packages the suites need."""
    return "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def isolated(command):
    """`command` run in a new network namespace with only the loopback device up."""
    prefix = ["unshare", "--net"]
    if os.geteuid() != 0:
        prefix.append("--map-root-user")
    return prefix + ["sh", "-c", 'ip link set lo up && exec "$@"', "sh"] + command


def run_suite(top, package, pythonpath, out_dir):
    """Runs the suite of `top` under coverage; writes out_dir/.coverage and out_dir/outcomes.json
    (the passing and the failing node ids, without parameters)."""
    env = dict(os.environ, PYTHONPATH=os.path.join(top, pythonpath), PYTHONDONTWRITEBYTECODE="1",
               COVERAGE_FILE=os.path.join(out_dir, ".coverage"))
    command = [python_command(), "-m", "pytest", "-q", "-rA", "-p", "no:cacheprovider",
               "--cov=" + package, "--cov-context=test", "--cov-report="]
    if os.path.isdir(os.path.join(top, "tests")):
        command.append("tests")
    print("running the suite of %s (once per commit)" % top, file=sys.stderr)
    run = subprocess.run(isolated(command), cwd=top, env=env, capture_output=True, text=True)
    if run.returncode not in (0, 1):
        raise SystemExit("the suite did not run in %s (exit %d):\n%s%s" % (
            top, run.returncode, run.stdout[-3000:], run.stderr[-3000:]))
    passed, failed = set(), set()
    for line in run.stdout.splitlines():
        word, _, rest = line.partition(" ")
        nodeid = rest.split(" - ", 1)[0].strip()
        if "::" not in nodeid:
            continue
        if word in ("PASSED", "XFAIL", "XPASS"):
            passed.add(node_id(nodeid))
        elif word in ("FAILED", "ERROR"):
            failed.add(node_id(nodeid))
    with open(os.path.join(out_dir, "outcomes.json"), "w") as out:
        json.dump({"top": top, "passed": sorted(passed), "failed": sorted(failed)}, out)


def kept_dir(top, package, pythonpath):
    """The folder that keeps what the suite of `top`'s commit gave, for this package."""
    commit = git(top, "rev-parse", "HEAD").strip()
    key = hashlib.sha256(("%s|%s|%s" % (commit, package, pythonpath)).encode()).hexdigest()[:16]
    return os.path.join(WORK, "coverage", key)


def suite_data(top, package, pythonpath):
    """(suite node ids, {path: {line: set of node ids}}) for the commit checked out in `top`,
    from the cache of earlier runs or from one run of the suite."""
    out_dir = kept_dir(top, package, pythonpath)
    if not os.path.exists(os.path.join(out_dir, "outcomes.json")):
        os.makedirs(out_dir, exist_ok=True)
        run_suite(top, package, pythonpath, out_dir)
    outcomes = json.load(open(os.path.join(out_dir, "outcomes.json")))
    failed = set(outcomes["failed"])
    suite = set(outcomes["passed"]) - failed
    import coverage
    data = coverage.CoverageData(os.path.join(out_dir, ".coverage"))
    data.read()
    lines = {}
    for measured in data.measured_files():
        rel = os.path.relpath(measured, outcomes["top"])
        by_line = {}
        for number, contexts in data.contexts_by_lineno(measured).items():
            ids = {node_id(c) for c in contexts if c} & suite
            if ids:
                by_line[number] = ids
        lines[rel] = by_line
    return suite, lines


def kind_of(node, in_class, in_function):
    """A coarse kind of a function definition, for summing up where a selection misses."""
    decorators = [ast.unparse(d) for d in node.decorator_list]
    if in_function:
        return "nested function"
    if any(d.endswith(("property", ".setter", ".getter")) for d in decorators):
        return "property"
    if node.name in ("__init__", "__new__", "__post_init__"):
        return "constructor"
    if node.name.startswith("__") and node.name.endswith("__"):
        return "special method"
    if decorators:
        return "decorated " + ("method" if in_class else "function")
    return "method" if in_class else "function"


def functions(source):
    """(qualified name, body lines, insertion line, indentation, kind) of every function in
    `source`; the body lines leave out the header and the bodies of nested functions."""
    try:
        tree = ast.parse(source)
    except (SyntaxError, ValueError):
        return []
    text = source.splitlines()
    found = []

    def body_span(node):
        return set(range(node.body[0].lineno, node.end_lineno + 1))

    def walk(body, prefix, inside, in_class=False, in_function=False):
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                qual = prefix + node.name
                span = body_span(node) - {node.lineno}
                nested = []
                walk(node.body, qual + ".", nested, in_function=True)
                for child in nested:
                    span -= body_span(child)
                inside.append(node)
                first = node.body[0]
                docstring = (isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant)
                             and isinstance(first.value.value, str))
                if docstring and len(node.body) > 1:
                    anchor, line = node.body[1], node.body[1].lineno
                elif docstring:
                    anchor, line = first, first.end_lineno + 1
                else:
                    anchor, line = first, first.lineno
                header = text[anchor.lineno - 1]
                indent = header[:len(header) - len(header.lstrip())]
                # The statement must open its line, or the new line would split another.
                if anchor.lineno > node.lineno and indent and len(indent) == anchor.col_offset:
                    found.append((qual, span, line, indent,
                                  kind_of(node, in_class, in_function)))
            elif isinstance(node, ast.ClassDef):
                walk(node.body, prefix + node.name + ".", inside, True, in_function)
            else:
                for field in ("body", "orelse", "finalbody", "handlers", "cases"):
                    child = getattr(node, field, None)
                    if isinstance(child, list):
                        walk(child, prefix, inside, in_class, in_function)

    walk(tree.body, "", [])
    return found


def call_edges(top, package, pythonpath):
    """The recorded calls between the functions of `top`'s commit, as (caller, callee) pairs of
    (path, qualified name, first line), from the kept run or from one run of the suite."""
    out_dir = kept_dir(top, package, pythonpath)
    out = os.path.join(out_dir, "call-edges.json")
    if not os.path.exists(out):
        os.makedirs(out_dir, exist_ok=True)
        here = os.path.dirname(os.path.abspath(__file__))
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1",
                   PYTHONPATH=os.pathsep.join([os.path.join(top, pythonpath), here]),
                   CALL_EDGES_ROOT=os.path.join(os.path.abspath(top), ""),
                   CALL_EDGES_OUT=out + ".part")
        command = [python_command(), "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p",
                   "call_edges_plugin"]
        if os.path.isdir(os.path.join(top, "tests")):
            command.append("tests")
        print("tracing the calls of the suite of %s (once per commit)" % top, file=sys.stderr)
        run = subprocess.run(isolated(command), cwd=top, env=env, capture_output=True, text=True)
        if run.returncode not in (0, 1) or not os.path.exists(out + ".part"):
            raise SystemExit("the traced suite did not run in %s (exit %d):\n%s%s" % (
                top, run.returncode, run.stdout[-3000:], run.stderr[-3000:]))
        os.replace(out + ".part", out)
    return [(tuple(caller), tuple(callee)) for caller, callee in json.load(open(out))]


def bound_selections(todo, edges, package):
    """For each probe of `todo`, the tests that execute it or a function from which recorded
    calls between the package's functions lead to it."""
    # A recorded function is the probe of the same path and name whose body starts first after
    # its first line (a property's getter and setter share a name).
    starts = {}
    for index, (rel, qual, line, _, _, _) in enumerate(todo):
        starts.setdefault((rel, qual), []).append((line, index))
    for found in starts.values():
        found.sort()

    def probe_of(node):
        for line, index in starts.get((node[0], node[1]), []):
            if line > node[2]:
                return index
        return None

    inside = os.path.join(os.path.normpath(package), "")
    callers = {}
    for caller, callee in edges:
        # Calls from or into the tests are left out: a test's own callback that the package
        # runs is reached from the test, not from every caller of the package's runner.
        if caller[0].startswith(inside) and callee[0].startswith(inside):
            callers.setdefault(callee, set()).add(caller)
    nodes = {}
    for node in set(callers) | {c for found in callers.values() for c in found}:
        index = probe_of(node)
        if index is not None:
            nodes.setdefault(index, []).append(node)
    out = []
    for index, probe in enumerate(todo):
        selected = set(probe[5])
        seen = set(nodes.get(index, []))
        stack = list(seen)
        while stack:
            for caller in callers.get(stack.pop(), ()):
                if caller not in seen:
                    seen.add(caller)
                    stack.append(caller)
        for node in seen:
            found = probe_of(node)
            if found is not None:
                selected |= todo[found][5]
        out.append((selected, set(), 0.0))
    return out


def probes(top, package, lines):
    """(path, qualified name, insertion line, indentation, kind, executing tests) of every
    function of the package that some test executes."""
    out = []
    for folder, _, names in os.walk(os.path.join(top, package)):
        for name in sorted(names):
            if not name.endswith(".py"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), top)
            covered = lines.get(rel, {})
            source = open(os.path.join(top, rel), encoding="utf-8").read()
            for qual, span, line, indent, kind in functions(source):
                executing = set()
                for number in span:
                    executing |= covered.get(number, set())
                if executing:
                    out.append((rel, qual, line, indent, kind, executing))
    return sorted(out, key=lambda p: (p[0], p[2]))


def selection(binary, tree, mode, suite):
    """(selected node ids, unknown node ids, tool seconds) for the working tree of `tree`."""
    if mode == "transitive":
        command = [binary, "--format", "pytest", "--test-reach", "transitive", "HEAD"]
    else:
        command = [binary, "--json", "--detail", "full", "--limit", "all", "--resolution",
                   "project", "HEAD"]
    start = time.monotonic()
    run = subprocess.run(command, cwd=tree, capture_output=True, text=True)
    seconds = time.monotonic() - start
    if run.returncode not in (0, 1):
        raise SystemExit("velquorin failed in %s (exit %d): %s" % (tree, run.returncode,
                                                                    run.stderr))
    if mode == "transitive":
        ids = {node_id(line.strip()) for line in run.stdout.splitlines() if line.strip()}
    else:
        ids = set()
        try:
            report = json.loads(run.stdout)
        except ValueError:
            raise SystemExit("velquorin printed no JSON report in %s: %s" % (tree, run.stderr))
        for item in report.get("inspect", []):
            for key in ("changed_tests", "unchanged_tests"):
                entries = item.get(key)
                for entry in entries if isinstance(entries, list) else []:
                    label = entry.rpartition(" (")[0] or entry
                    path, _, qualified = label.partition("::")
                    ids.add(path + "::" + qualified.replace(".", "::"))
    return ids & suite, ids - suite, seconds


def worktrees(top, rev, count):
    """`count` detached worktrees of `top` at `rev`, cleaned."""
    trees = []
    for i in range(count):
        tree = os.path.join(WORK, "trees", "%s-%s-%d" % (
            os.path.basename(top), hashlib.sha256(top.encode()).hexdigest()[:8], i))
        if not os.path.isdir(tree):
            os.makedirs(os.path.dirname(tree), exist_ok=True)
            git(top, "worktree", "prune")
            git(top, "worktree", "add", "-q", "-f", "--detach", tree, rev)
        git(tree, "checkout", "-q", "-f", "--detach", rev)
        git(tree, "clean", "-q", "-f", "-d", "-x")
        trees.append(tree)
    return trees


def evaluate(binary, top, rev, package, pythonpath, mode, jobs, misses):
    # One evaluation at a time may edit a project's worktrees: a second one waits here.
    os.makedirs(WORK, exist_ok=True)
    with open(os.path.join(WORK, "%s.lock" % hashlib.sha256(top.encode()).hexdigest()[:8]),
              "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return evaluate_locked(binary, top, rev, package, pythonpath, mode, jobs, misses)


def evaluate_locked(binary, top, rev, package, pythonpath, mode, jobs, misses):
    trees = worktrees(top, rev, max(1, jobs))
    suite, lines = suite_data(trees[0], package, pythonpath)
    todo = probes(trees[0], package, lines)
    if mode == "bound":
        results = bound_selections(todo, call_edges(trees[0], package, pythonpath), package)
    else:
        results = probe_selections(binary, trees, mode, suite, todo)
    return summary(todo, results, suite, misses)


def probe_selections(binary, trees, mode, suite, todo):
    """For each probe of `todo`, velquorin's selection on a worktree that holds the probe."""
    # The first run fills the record cache for every file of the snapshot.
    selection(binary, trees[0], mode, suite)
    results = [None] * len(todo)
    tasks = queue.Queue()
    for index in range(len(todo)):
        tasks.put(index)
    failures = []

    def worker(tree):
        while not failures:
            try:
                index = tasks.get_nowait()
            except queue.Empty:
                return
            rel, qual, line, indent, _, executing = todo[index]
            path = os.path.join(tree, rel)
            original = open(path, "rb").read()
            text = original.decode("utf-8").splitlines(keepends=True)
            text.insert(line - 1, indent + PROBE + "\n")
            try:
                with open(path, "w", encoding="utf-8", newline="") as out:
                    out.write("".join(text))
                results[index] = selection(binary, tree, mode, suite)
            except BaseException as error:
                failures.append(error)
            finally:
                with open(path, "wb") as out:
                    out.write(original)

    threads = [threading.Thread(target=worker, args=(tree,)) for tree in trees]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        raise failures[0]
    return results


def summary(todo, results, suite, misses):
    """The figures of one project, writing the misses when asked."""
    safe, recall, selected_share, executing_share, seconds, unknown = 0, 0.0, 0.0, 0.0, 0.0, 0
    worst = []
    kinds, outside = {}, set()
    for (rel, qual, _, _, kind, executing), (selected, strange, took) in zip(todo, results):
        hit = executing & selected
        safe += hit == executing
        recall += len(hit) / len(executing)
        selected_share += len(selected) / len(suite)
        executing_share += len(executing) / len(suite)
        seconds += took
        unknown += bool(strange)
        outside |= strange
        if hit != executing:
            worst.append((len(executing - hit), rel, qual, len(executing), executing - hit))
        tally = kinds.setdefault(kind, [0, 0, 0])
        tally[0] += 1
        tally[1] += hit != executing
        tally[2] += len(executing - hit)
    if misses:
        worst.sort(key=lambda w: (-w[0], w[1], w[2]))
        with open(misses, "w") as out:
            out.write("kind: functions probed, of them with misses, missed tests\n")
            for kind, (probed, missing, missed) in sorted(kinds.items(), key=lambda k: -k[1][2]):
                out.write("  %-18s %5d %5d %7d\n" % (kind, probed, missing, missed))
            out.write("\nselected, not in the passing suite: %s\n\n" % (
                " ".join(sorted(outside)) or "none"))
            for missed, rel, qual, total, tests in worst:
                out.write("%s::%s missed %d of %d\n" % (rel, qual, missed, total))
                for test in sorted(tests):
                    out.write("    %s\n" % test)
        # Every probe's executing and selected tests, for looking into over-selection too.
        with open(misses.rsplit(".", 1)[0] + ".json", "w") as out:
            json.dump([dict(function="%s::%s" % (rel, qual), kind=kind,
                            executing=sorted(executing), selected=sorted(selected))
                       for (rel, qual, _, _, kind, executing), (selected, _, _)
                       in zip(todo, results)], out, indent=0)
    n = len(todo)
    return dict(functions=n, suite=len(suite), safe=safe / n if n else 0,
                recall=recall / n if n else 0, selected=selected_share / n if n else 0,
                executing=executing_share / n if n else 0, seconds=seconds / n if n else 0,
                unknown=unknown)


def parse_target(spec):
    """(top, revision, package, PYTHONPATH) of REPO[@REV]:PACKAGE[:PYTHONPATH]."""
    parts = spec.split(":")
    if len(parts) not in (2, 3):
        raise SystemExit("expected REPO[@REV]:PACKAGE[:PYTHONPATH], got %r" % spec)
    repo, _, rev = parts[0].partition("@")
    return os.path.abspath(repo), rev or "HEAD", parts[1], parts[2] if len(parts) == 3 else "."


def main():
    global WORK
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("targets", nargs="*", help="REPO[@REV]:PACKAGE[:PYTHONPATH]")
    parser.add_argument("--shared", action="store_true")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "velquorin"))
    parser.add_argument("--mode", choices=("direct", "transitive", "bound"), default="transitive")
    parser.add_argument("--jobs", type=int, default=2, help="worktrees probed side by side")
    parser.add_argument("--work", default=WORK,
                        help="folder of the worktrees and of the coverage kept per commit")
    parser.add_argument("--misses", metavar="PREFIX",
                        help="write each project's missed tests per function to PREFIX-NAME.txt, and every "
                        "probe's executing and selected tests to PREFIX-NAME.json")
    args = parser.parse_args()
    WORK = os.path.abspath(args.work)
    if not shutil.which("unshare"):
        raise SystemExit("unshare (util-linux) is needed to keep the suites off the network")
    targets = []
    if args.shared:
        targets += [(shared_clone(name), rev, package, path)
                    for name, rev, package, path in SHARED_TARGETS]
    targets += [parse_target(spec) for spec in args.targets]
    if not targets:
        parser.error("no project: give REPO[@REV]:PACKAGE[:PYTHONPATH] or --shared")
    binary = os.path.abspath(args.binary)
    print("%-12s %-10s %9s %6s %7s %7s %9s %9s %6s %8s" % (
        "project", "mode", "functions", "suite", "safe", "recall", "selected", "executing",
        "ratio", "s/run"))
    for top, rev, package, pythonpath in targets:
        name = os.path.basename(top)
        misses = "%s-%s.txt" % (args.misses, name) if args.misses else None
        row = evaluate(binary, top, rev, package, pythonpath, args.mode, args.jobs, misses)
        print("%-12s %-10s %9d %6d %6.1f%% %6.1f%% %8.1f%% %8.1f%% %5.2fx %8.3f" % (
            name, args.mode, row["functions"], row["suite"], 100 * row["safe"],
            100 * row["recall"], 100 * row["selected"], 100 * row["executing"],
            row["selected"] / row["executing"] if row["executing"] else 0, row["seconds"]))
        if row["unknown"]:
            print("  %d selections named tests outside the passing suite" % row["unknown"],
                  file=sys.stderr)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
