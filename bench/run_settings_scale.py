#!/usr/bin/env python3
"""Cost of long settings lists: a run with thousands of source roots or exclude patterns must
cost at most about twice the run without settings on the same repository.

Builds one temporary git repository of FILES small Python files in nested folders (a base
revision on branch main, a head revision on branch feature changing a few of them), then runs
`velquorin main..feature` side by side, a few times each, with:

  none      no settings (--no-config)
  roots     COUNT source roots: folders that exist in the repository and folders that do not
  excludes  COUNT exclude patterns of the common kinds (names, suffixes such as *_pb2.py,
            anchored folders such as /vendor/libN/, prefixes such as test_*), plus a few
            dozen general globs, none of which matches a file of the repository
  both      the two lists together

and prints the median wall time of each and its ratio to `none`.

Usage: bench/run_settings_scale.py [--runs N] [--binary PATH] [--files N] [--count N]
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


def git(repo, *args):
    subprocess.run(["git", "-C", repo, *args], check=True, stdout=subprocess.DEVNULL)


def make_repository(folder, files):
    repo = os.path.join(folder, "repo")
    os.makedirs(repo)
    git(repo, "init", "-q", "-b", "main")
    git(repo, "config", "user.email", "bench@example.invalid")
    git(repo, "config", "user.name", "bench")
    paths = []
    for i in range(files):
        path = os.path.join("pkg%d" % (i // 400), "sub%d" % (i // 20 % 20), "mod%d.py" % i)
        paths.append(path)
        os.makedirs(os.path.join(repo, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(repo, path), "w") as out:
            out.write("def f%d(x):\n    return x + %d\n" % (i, i))
    git(repo, "add", "-A")
    git(repo, "commit", "-q", "-m", "base")
    git(repo, "checkout", "-q", "-b", "feature")
    for path in paths[:: max(1, files // 20)]:
        with open(os.path.join(repo, path), "a") as out:
            out.write("\n\ndef added(y):\n    return y\n")
    git(repo, "commit", "-q", "-am", "head")
    return repo


def toml_list(items):
    return "[" + ", ".join('"%s"' % item for item in items) + "]"


def settings(count):
    roots = ["pkg%d/sub%d" % (i % 50, i % 20) for i in range(count // 2)]
    roots += ["missing/r%d" % i for i in range(count - len(roots))]
    kinds = [
        lambda i: "gen_%d" % i,
        lambda i: "*_%d_pb2.py" % i,
        lambda i: "/vendor/lib%d/" % i,
        lambda i: "test_%d_*" % i,
    ]
    general = 40
    excludes = [kinds[i % len(kinds)](i) for i in range(count - general)]
    excludes += ["build%d/**/*.gen[0-9].py" % i for i in range(general)]
    return {
        "roots": "[tool.velquorin]\nsource-roots = %s\n" % toml_list(roots),
        "excludes": "[tool.velquorin]\nexclude = %s\n" % toml_list(excludes),
        "both": "[tool.velquorin]\nsource-roots = %s\nexclude = %s\n"
        % (toml_list(roots), toml_list(excludes)),
    }


def timed(binary, repo, args):
    start = time.monotonic()
    subprocess.run(
        [binary, *args, "main..feature"],
        cwd=repo,
        check=True,
        stdout=subprocess.DEVNULL,
        env=dict(os.environ, VELQUORIN_CACHE="off"),
    )
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "velquorin"))
    parser.add_argument("--files", type=int, default=20_000)
    parser.add_argument("--count", type=int, default=4_000)
    options = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="velquorin-settings-bench-")
    try:
        repo = make_repository(folder, options.files)
        variants = {"none": ["--no-config"]}
        for name, text in settings(options.count).items():
            path = os.path.join(folder, name + ".toml")
            with open(path, "w") as out:
                out.write(text)
            variants[name] = ["--config", path]
        times = {name: [] for name in variants}
        # Side by side: one run of each variant per round, so load changes hit all alike.
        for _ in range(options.runs):
            for name, args in variants.items():
                times[name].append(timed(options.binary, repo, args))
        base = statistics.median(times["none"])
        print("%d files, %d list items, %d runs each" % (options.files, options.count, options.runs))
        for name in variants:
            median = statistics.median(times[name])
            print("%-9s %7.3f s  %5.2fx" % (name, median, median / base))
    finally:
        shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
