"""Writes velquorin's wheel: the portable program as an installed script, its manual page,
completions and license, with METADATA, WHEEL and RECORD (Python's standard library only)."""

import argparse
import base64
import hashlib
import os
import stat
import sys
import time
import zipfile

SUMMARY = ("Semantic commit analysis for Python: blast radius, symbol diffs and complexity "
           "changes")


def parse_args():
    """The command line: what goes into the wheel and where it is written."""
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--binary", required=True, help="the portable program")
    parser.add_argument("--version", required=True)
    parser.add_argument("--platform", required=True, help="e.g. manylinux_2_34_x86_64")
    parser.add_argument("--manpage", required=True, help="the built velquorin.1")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--out", required=True, help="folder the wheel is written to")
    return parser.parse_args()


def record_hash(data):
    """RECORD's hash field for data: sha256=, URL-safe base64 without padding."""
    digest = hashlib.sha256(data).digest()
    return "sha256=" + base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def metadata(version, readme):
    """The METADATA file: core metadata 2.1 with the README as the description."""
    return metadata_text("velquorin", version, SUMMARY, [
        ("Classifier", "License :: OSI Approved :: MIT License"),
        ("Classifier", "Operating System :: POSIX :: Linux"),
        ("Classifier", "Environment :: Console"),
        ("Classifier", "Topic :: Software Development :: Quality Assurance"),
        ("Description-Content-Type", "text/markdown"),
    ], readme)


def metadata_text(name, version, summary, extra, description=""):
    """Core metadata 2.1 of an MIT-licensed distribution: the common fields, then extra."""
    fields = [
        ("Metadata-Version", "2.1"),
        ("Name", name),
        ("Version", version),
        ("Summary", summary),
        ("License", "MIT"),
        ("Requires-Python", ">=3"),
    ] + extra
    head = "".join(f"{key}: {value}\n" for key, value in fields)
    return (head + "\n" + description).encode("utf-8")


def wheel_file(platform):
    """The WHEEL file of a wheel for any Python 3 on platform (any: pure, else a platform
    wheel installed outside purelib)."""
    purelib = "true" if platform == "any" else "false"
    return (f"Wheel-Version: 1.0\nGenerator: velquorin make_wheel.py\n"
            f"Root-Is-Purelib: {purelib}\nTag: py3-none-{platform}\n").encode("ascii")


def read(path):
    """The bytes of the file at path."""
    with open(path, "rb") as handle:
        return handle.read()


def write_wheel(out, dist, platform, entries):
    """Writes out/DIST-py3-none-PLATFORM.whl from (name, bytes, mode) entries, adding RECORD;
    returns its path."""
    info = f"{dist}.dist-info"
    record = "".join(f"{name},{record_hash(body)},{len(body)}\n" for name, body, _ in entries)
    entries = entries + [(f"{info}/RECORD", (record + f"{info}/RECORD,,\n").encode("utf-8"), 0o644)]
    # Every entry gets the same time stamp (the source's commit time when known), so the same
    # inputs give the same wheel.
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "315532800"))
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    os.makedirs(out, exist_ok=True)
    path = os.path.join(out, f"{dist}-py3-none-{platform}.whl")
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as wheel:
        for name, body, mode in entries:
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.create_system = 3  # Unix, so that installers read the mode below
            entry.external_attr = (stat.S_IFREG | mode) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(entry, body)
    os.replace(partial, path)
    return path


def main():
    args = parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"make_wheel: {args.binary} is not an executable file")
    dist = f"velquorin-{args.version}"
    data = f"{dist}.data"
    info = f"{dist}.dist-info"
    completions = os.path.join(args.source, "completions")
    # (name in the wheel, bytes, mode): scripts go to the environment's bin, data to its prefix.
    entries = [
        (f"{data}/scripts/velquorin", read(args.binary), 0o755),
        (f"{data}/data/share/man/man1/velquorin.1", read(args.manpage), 0o644),
        (f"{data}/data/share/bash-completion/completions/velquorin",
         read(os.path.join(completions, "velquorin.bash")), 0o644),
        (f"{data}/data/share/zsh/site-functions/_velquorin",
         read(os.path.join(completions, "_velquorin")), 0o644),
        (f"{data}/data/share/fish/vendor_completions.d/velquorin.fish",
         read(os.path.join(completions, "velquorin.fish")), 0o644),
        (f"{info}/LICENSE", read(os.path.join(args.source, "LICENSE")), 0o644),
        (f"{info}/METADATA",
         metadata(args.version, read(os.path.join(args.source, "README.md")).decode("utf-8")),
         0o644),
        (f"{info}/WHEEL", wheel_file(args.platform), 0o644),
    ]
    print(write_wheel(args.out, dist, args.platform, entries))


if __name__ == "__main__":
    main()
