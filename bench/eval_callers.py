#!/usr/bin/python3
"""Call-site recall and precision of velquorin's callers and tests, judged by jedi.

For each repository and range it runs velquorin with --json --detail full --limit all, once
per resolution mode, and reads the caller and test previews of every changed symbol that has
a head definition. A type-aware reference finder (Debian's python3-jedi run by Debian's /usr/bin/python3, with python3-pytest
importable so that fixtures resolve) is asked for the references of each such symbol at its
head definition; of those it keeps the call sites (the name followed by "("), splits them with
the tool's own test-file rule, and labels each with what the report shows for a call site: the
file and the enclosing function, method or class ("path::Qualified.name"), or "path:line" at
module level. The enclosing definition follows each mode's caller rule: in names resolution the
innermost one whose name differs from the called name, in project resolution the innermost one,
where a call from the symbol itself is not a call site. Both sides are then compared label by
label, counted:

  confirmed  = sum over labels of min(tool count, jedi count)
  recall     = confirmed / jedi call sites
  precision  = confirmed / tool call sites

Jedi's reference search shares one budget per query and resolves only some fixture
parameters, so it misses call sites it can resolve one by one. Every call site the tool reports
beyond jedi's list is therefore cross-checked with jedi's goto at that place (the name followed
by "(" inside the labelled caller, or on the labelled line): a call site whose goto lands on the
symbol's definition counts as one jedi sees ("goto" column), in the truth and as confirmed.
Jedi's answers are kept in a cache file (--cache) so that a rerun only runs the tool.
Constructor calls are counted for the class only: jedi does not list them under __init__.

Usage:
  bench/eval_callers.py [--binary PATH] [--cache FILE] [--modes names,project]
                        REPO:BASE..HEAD [REPO:BASE..HEAD ...]
  bench/eval_callers.py --shared     the four ranges of the bundles in ../shared/eval
                                     (cloned into /tmp/velquorin-eval once)
"""
import argparse
import ast
import json
import os
import re
import subprocess
import sys
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.environ.get("VELQUORIN_EVAL_DIR", os.path.join(os.path.dirname(ROOT), "shared", "eval"))


def is_test_file(path):
    parts = [p for p in path.split("/") if p and p not in (".", "..")]
    if any(p in ("test", "tests") for p in parts):
        return True
    if not parts or path.endswith(".."):
        return False
    name = parts[-1].encode()
    if len(name) < 3 or not name.endswith(b".py"):
        return False
    return len(name) > 4 and (name.startswith(b"test_") or
                              (len(name) > 7 and name.endswith(b"_test.py")))


def git(repo, *args):
    return subprocess.run(["git", *args], cwd=repo, check=True, capture_output=True,
                          text=True).stdout


class Symbols:
    """The functions, methods and classes of one file as the tool sees them."""

    def __init__(self, source):
        self.items = []  # (qualified name, start line, end line, name line, name column)
        try:
            tree = ast.parse(source)
        except (SyntaxError, ValueError):
            return
        lines = source.splitlines()
        self._walk(tree.body, "", lines)

    def _walk(self, body, prefix, lines):
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
                qual = prefix + node.name
                line = node.lineno
                text = lines[line - 1] if line - 1 < len(lines) else ""
                column = text.find(node.name, text.find("def " if not isinstance(
                    node, ast.ClassDef) else "class "))
                self.items.append((qual, node.lineno, node.end_lineno, line, max(column, 0)))
                if isinstance(node, ast.ClassDef):
                    self._walk(node.body, qual + ".", lines)

    def find(self, qualified):
        """The last definition of the name, as the tool keeps it (overloads come first)."""
        found = None
        for item in self.items:
            if item[0] == qualified:
                found = item
        return found

    def defined_once(self, qualified):
        return sum(1 for item in self.items if item[0] == qualified) <= 1

    def enclosing(self, line, name=None):
        """The innermost definition around `line` whose simple name is not `name` (with no
        name: the innermost one)."""
        best = None
        for qual, start, end, _, _ in self.items:
            if start <= line <= end and qual.rsplit(".", 1)[-1] != name:
                if best is None or end - start < best[2] - best[1]:
                    best = (qual, start, end)
        return best[0] if best else None


PROJECTS = {}


def project_for(top):
    import jedi
    if top not in PROJECTS:
        # The checkout's source roots come first, so no installed copy shadows it.
        roots = [os.path.join(top, r) for r in ("src", "lib")
                 if os.path.isdir(os.path.join(top, r))]
        PROJECTS[top] = jedi.Project(
            top, sys_path=roots + [top] + list(jedi.get_default_environment().get_sys_path()))
    return PROJECTS[top]


def jedi_call_sites(top, path, qualified, cache, mode):
    """Labels of jedi's call sites of the symbol defined at `qualified` in `path`, labelled by
    the caller rule of `mode`: names resolution names the innermost definition whose simple
    name differs from the called name; project resolution names the innermost definition and
    leaves out a call from the symbol itself."""
    rule = "names" if mode == "names" else "innermost"
    return jedi_call_sites_by_rule(top, path, qualified, cache)[rule]


def jedi_call_sites_by_rule(top, path, qualified, cache):
    import jedi
    source = open(os.path.join(top, path), encoding="utf-8", errors="replace").read()
    symbols = Symbols(source)
    item = symbols.find(qualified)
    key = "rules|%s|%s|%s" % (top, path, qualified)
    if item is not None and not symbols.defined_once(qualified):
        key += "@%d" % item[1]
    if key in cache:
        return cache[key]
    result = {rule: {"callers": [], "tests": []} for rule in ("names", "innermost")}
    if item is None:
        cache[key] = result
        return result
    name = qualified.rsplit(".", 1)[-1]
    project = project_for(top)
    script = jedi.Script(source, path=os.path.join(top, path), project=project)
    try:
        refs = script.get_references(item[3], item[4], scope="project")
    except Exception as error:  # jedi gives up on some inputs; count none for the symbol
        print("jedi failed on %s %s: %s" % (path, qualified, error), file=sys.stderr)
        refs = []
    files = {}
    for ref in refs:
        if ref.module_path is None or ref.is_definition():
            continue
        rel = os.path.relpath(str(ref.module_path), top)
        if rel.startswith("..") or not rel.endswith(".py"):
            continue
        if rel not in files:
            try:
                text = open(os.path.join(top, rel), encoding="utf-8").read()
            except (OSError, UnicodeDecodeError):
                continue
            files[rel] = (text.splitlines(), Symbols(text))
        lines, syms = files[rel]
        if ref.line - 1 >= len(lines):
            continue
        after = lines[ref.line - 1][ref.column + len(ref.name):].lstrip()
        if not after.startswith("("):
            continue
        side = "tests" if is_test_file(rel) else "callers"
        caller = syms.enclosing(ref.line, ref.name)
        label = "%s::%s" % (rel, caller) if caller else "%s:%d" % (rel, ref.line)
        result["names"][side].append(label)
        caller = syms.enclosing(ref.line)
        if rel == path and caller == qualified:
            continue
        label = "%s::%s" % (rel, caller) if caller else "%s:%d" % (rel, ref.line)
        result["innermost"][side].append(label)
    cache[key] = result
    return result


def goto_confirmed(top, path, qualified, label, wanted, cache):
    """How many of the call sites under `label` (at most `wanted`) jedi's goto resolves to the
    symbol defined at `qualified` in `path`."""
    key = "goto2|%s|%s|%s|%s" % (top, path, qualified, label)
    if key in cache:
        return min(cache[key], wanted)
    import jedi
    found = 0
    definition = Symbols(open(os.path.join(top, path), encoding="utf-8",
                              errors="replace").read()).find(qualified)
    rel, sep, rest = label.partition("::")
    if not sep:
        rel, _, line = label.rpartition(":")
    try:
        text = open(os.path.join(top, rel), encoding="utf-8").read()
    except (OSError, UnicodeDecodeError):
        text = None
    if definition is not None and text is not None:
        lines = text.splitlines()
        if sep:
            item = Symbols(text).find(rest)
            span = range(item[1], item[2] + 1) if item else range(0)
        else:
            span = range(int(line), int(line) + 1)
        name = qualified.rsplit(".", 1)[-1]
        if name == "__init__":
            name = qualified.rsplit(".", 2)[-2]
        pattern = re.compile(r"\b%s\s*\(" % re.escape(name))
        for number in span:
            if number - 1 >= len(lines):
                break
            for match in pattern.finditer(lines[number - 1]):
                try:
                    # A fresh script per place: jedi 0.18 answers only the first goto of a
                    # script in some test files.
                    script = jedi.Script(text, path=os.path.join(top, rel),
                                         project=project_for(top))
                    targets = script.goto(number, match.start(), follow_imports=True)
                except Exception:
                    targets = []
                if any(t.module_path is not None and
                       os.path.realpath(str(t.module_path)) ==
                       os.path.realpath(os.path.join(top, path)) and t.line == definition[3]
                       for t in targets):
                    found += 1
    cache[key] = found
    return min(found, wanted)


def parse_preview(entries):
    out = Counter()
    for entry in entries or []:
        if entry.startswith("+"):
            continue
        label, _, count = entry.rpartition(" (")
        out[label] += int(count.split()[0])
    return out


def tool_report(binary, top, rng, mode):
    command = [binary, "--json", "--detail", "full", "--limit", "all", rng]
    if mode != "names":
        command += ["--resolution", mode]
    run = subprocess.run(command, cwd=top, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("velquorin failed in %s: %s" % (top, run.stderr))
    return json.loads(run.stdout)


def head_definitions(report):
    """(path, qualified name, callers, tests) of every item whose symbol exists in the head."""
    for item in report.get("inspect", []):
        path, _, qualified = item["symbol"].partition("::")
        if "deleted" in item.get("changes", []) or not qualified:
            continue
        callers = parse_preview(item.get("changed_callers")) + parse_preview(
            item.get("unchanged_callers"))
        tests = parse_preview(item.get("changed_tests")) + parse_preview(
            item.get("unchanged_tests"))
        yield path, qualified, callers, tests


def score(found, truth, top, path, qualified, cache):
    """(confirmed, jedi call sites, tool call sites, of them confirmed by goto only)."""
    by_goto = 0
    for label, n in found.items():
        if n > truth[label]:
            extra = goto_confirmed(top, path, qualified, label, n - truth[label], cache)
            if extra:
                truth[label] += extra
                by_goto += extra
    confirmed = sum(min(n, truth[label]) for label, n in found.items())
    return confirmed, sum(truth.values()), sum(found.values()), by_goto


def evaluate(binary, top, rng, modes, cache, verbose):
    head = rng.split("..", 1)[1] or "HEAD"
    git(top, "checkout", "-q", "--detach", head)
    rows = {}
    for mode in modes:
        totals = {"callers": [0, 0, 0, 0], "tests": [0, 0, 0, 0]}
        for path, qualified, callers, tests in head_definitions(tool_report(binary, top, rng,
                                                                            mode)):
            if qualified.endswith("__init__"):
                continue
            truth = jedi_call_sites(top, path, qualified, cache, mode)
            for side, found in (("callers", callers), ("tests", tests)):
                want = Counter(truth[side])
                confirmed, real, reported, by_goto = score(found, want, top, path, qualified,
                                                           cache)
                for i, n in enumerate((confirmed, real, reported, by_goto)):
                    totals[side][i] += n
                if verbose and (confirmed != real or confirmed != reported):
                    print("  %s %s %s::%s missed %s extra %s" % (
                        mode, side, path, qualified, dict(want - found), dict(found - want)))
        rows[mode] = totals
    return rows


def ratio(a, b):
    return "%5.1f %%" % (100.0 * a / b) if b else "    - "


def shared_clone(name):
    """The clone of ../shared/eval/NAME.bundle in /tmp/velquorin-eval, made on first use, with
    local branches for the bundle's ranges."""
    work = "/tmp/velquorin-eval"
    top = os.path.join(work, name)
    if not os.path.isdir(top):
        os.makedirs(work, exist_ok=True)
        subprocess.run(["git", "clone", "-q", os.path.join(SHARED, name + ".bundle"), top],
                       check=True)
        for branch in ("small/base", "release/base", "small/head", "release/head"):
            subprocess.run(["git", "branch", "-q", "-f", branch, "origin/" + branch],
                           cwd=top, check=False, capture_output=True)
    return top


def shared_ranges():
    out = []
    for name in ("click", "requests"):
        top = shared_clone(name)
        for kind in ("small", "release"):
            out.append((top, "%s/base..%s/head" % (kind, kind)))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("ranges", nargs="*", help="REPO:BASE..HEAD")
    parser.add_argument("--shared", action="store_true")
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "velquorin"))
    parser.add_argument("--cache", default="/tmp/velquorin-eval-jedi.json")
    parser.add_argument("--modes", default="names,project")
    parser.add_argument("--verbose", action="store_true", help="list each symbol's differences")
    args = parser.parse_args()
    ranges = shared_ranges() if args.shared else []
    for spec in args.ranges:
        top, _, rng = spec.rpartition(":")
        ranges.append((os.path.abspath(top), rng))
    cache = {}
    if os.path.exists(args.cache):
        cache = json.load(open(args.cache))
    binary = os.path.abspath(args.binary)
    modes = args.modes.split(",")
    print("%-34s %-8s %-8s %8s %6s %8s %8s %9s" % ("repository range", "mode", "side", "jedi",
                                                      "goto", "tool", "recall", "precision"))
    grand = {}
    try:
        for top, rng in ranges:
            rows = evaluate(binary, top, rng, modes, cache, args.verbose)
            for mode, totals in rows.items():
                for side, (confirmed, real, reported, by_goto) in totals.items():
                    g = grand.setdefault((mode, side), [0, 0, 0, 0])
                    for i, n in enumerate((confirmed, real, reported, by_goto)):
                        g[i] += n
                    print("%-34s %-8s %-8s %8d %6d %8d %8s %9s" % (
                        (os.path.basename(top) + " " + rng)[:34], mode, side, real, by_goto,
                        reported, ratio(confirmed, real), ratio(confirmed, reported)))
    finally:
        json.dump(cache, open(args.cache, "w"))
    for (mode, side), (confirmed, real, reported, by_goto) in sorted(grand.items()):
        print("%-34s %-8s %-8s %8d %6d %8d %8s %9s" % ("all", mode, side, real, by_goto,
                                                         reported, ratio(confirmed, real),
                                                         ratio(confirmed, reported)))


if __name__ == "__main__":
    main()
