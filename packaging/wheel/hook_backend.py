"""Build backend of the repository's pyproject.toml (pip install of a clone, as pre-commit's
language: python does): a wheel with no code, only metadata that requires the velquorin wheel
of the version in project() of CMakeLists.txt. It needs nothing but the standard library."""

import os
import re

import make_wheel

NAME = "velquorin_pre_commit"


def _version():
    """The version in project() of CMakeLists.txt, beside the pyproject.toml being built."""
    with open("CMakeLists.txt", encoding="utf-8") as handle:
        found = re.search(r"^project\(velquorin VERSION ([0-9.]+)", handle.read(), re.M)
    if not found:
        raise RuntimeError("CMakeLists.txt names no project(velquorin VERSION ...)")
    return found.group(1)


def _metadata(version):
    """METADATA: the pre-commit package, requiring velquorin of the same version."""
    return make_wheel.metadata_text(
        "velquorin-pre-commit", version,
        "Installs the velquorin wheel for the velquorin-wheel pre-commit hook",
        [("Requires-Dist", f"velquorin=={version}")])


def get_requires_for_build_wheel(config_settings=None):
    """Nothing to install before building."""
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    """Writes the metadata-only wheel into wheel_directory and returns its file name."""
    version = _version()
    info = f"{NAME}-{version}.dist-info"
    with open("LICENSE", "rb") as handle:
        license_text = handle.read()
    entries = [
        (f"{info}/LICENSE", license_text, 0o644),
        (f"{info}/METADATA", _metadata(version), 0o644),
        (f"{info}/WHEEL", make_wheel.wheel_file("any"), 0o644),
    ]
    path = make_wheel.write_wheel(wheel_directory, f"{NAME}-{version}", "any", entries)
    return os.path.basename(path)
