#!/usr/bin/env bash
# Builds the wheel (scripts/build-wheel.sh) and installs it as users do: pip into a fresh
# virtual environment without any package index, and pipx into a fresh home. Checks the wheel's
# entries, that the installed velquorin is the program itself with its execute bits, and that
# its reports on a fixture repository are those of the build tree's program, byte for byte.
# Usage: wheel_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"
python=/usr/bin/python3

wheel=$("$source_dir/scripts/build-wheel.sh" "$scratch/dist" 2>"$scratch/build.log") \
  || { tail -n 20 "$scratch/build.log" >&2; fail "build-wheel.sh failed"; finish; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
case ${wheel##*/} in
  "velquorin-$version-py3-none-manylinux_2_"[0-9]*_"$(uname -m).whl") ;;
  *) fail "wheel name ${wheel##*/} is not velquorin-$version-py3-none-manylinux_2_N_$(uname -m).whl" ;;
esac

# The zip entries: the program a regular executable file, every entry in RECORD with the
# SHA-256 and size of its bytes, the metadata naming this version.
"$python" - "$wheel" "$version" >"$scratch/entries" 2>&1 <<'PY' || { cat "$scratch/entries" >&2; fail "wheel contents"; }
import base64, hashlib, stat, sys, zipfile
wheel, version = sys.argv[1], sys.argv[2]
info = f"velquorin-{version}.dist-info"
with zipfile.ZipFile(wheel) as z:
    names = z.namelist()
    script = z.getinfo(f"velquorin-{version}.data/scripts/velquorin")
    mode = script.external_attr >> 16
    assert stat.S_ISREG(mode) and mode & 0o111 == 0o111, oct(mode)
    assert z.read(script).startswith(b"\x7fELF")
    rows = [line.split(",") for line in z.read(f"{info}/RECORD").decode().splitlines()]
    assert sorted(r[0] for r in rows) == sorted(names), (sorted(names), rows)
    for name, digest, size in rows:
        if name == f"{info}/RECORD":
            assert digest == size == "", name
            continue
        body = z.read(name)
        want = base64.urlsafe_b64encode(hashlib.sha256(body).digest()).rstrip(b"=").decode()
        assert digest == "sha256=" + want and int(size) == len(body), name
    meta = z.read(f"{info}/METADATA").decode()
    for line in ("Metadata-Version: 2.1", "Name: velquorin", f"Version: {version}",
                 "License: MIT", "Requires-Python: >=3"):
        assert line + "\n" in meta, line
    assert "Root-Is-Purelib: false\n" in z.read(f"{info}/WHEEL").decode()
    for name in ("data/share/man/man1/velquorin.1", "data/share/bash-completion/completions/velquorin",
                 "data/share/zsh/site-functions/_velquorin",
                 "data/share/fish/vendor_completions.d/velquorin.fish"):
        assert f"velquorin-{version}.data/{name}" in names, name
PY

# A wheel whose program was altered after RECORD was written. pip (23.0) and pipx install
# without checking RECORD; the wheel tool checks every entry's hash and size as it unpacks.
"$python" - "$wheel" "$scratch/tampered/${wheel##*/}" <<'PY'
import os, sys, zipfile
source, target = sys.argv[1], sys.argv[2]
os.makedirs(os.path.dirname(target))
with zipfile.ZipFile(source) as z, zipfile.ZipFile(target, "w") as out:
    for entry in z.infolist():
        body = z.read(entry)
        if entry.filename.endswith("/scripts/velquorin"):
            body = body[:-1] + bytes([body[-1] ^ 1])
        out.writestr(entry, body)
PY

"$python" -m wheel unpack -d "$scratch/unpacked" "$wheel" >/dev/null 2>"$scratch/unpack.log" \
  || { cat "$scratch/unpack.log" >&2; fail "the wheel tool finds the wheel's RECORD wrong"; }
"$python" -m wheel unpack -d "$scratch/unpacked-tampered" "$scratch/tampered/${wheel##*/}" \
  >/dev/null 2>"$scratch/unpack-tampered.log" && fail "the wheel tool accepts a wrong RECORD"
grep -q "Hash mismatch" "$scratch/unpack-tampered.log" \
  || fail "no hash mismatch reported: $(cat "$scratch/unpack-tampered.log")"

make_python_fixture "$scratch/repo"
fixture_reports "$build/velquorin" "$scratch/repo" "$scratch/build"

# pip into a fresh virtual environment, no index: the program lands in its bin, executable.
"$python" -m venv "$scratch/venv"
"$scratch/venv/bin/pip" install -q --no-index "$wheel" >"$scratch/pip.log" 2>&1 \
  || { cat "$scratch/pip.log" >&2; fail "pip install failed"; }
installed=$scratch/venv/bin/velquorin
[ -f "$installed" ] && [ ! -L "$installed" ] && [ -x "$installed" ] \
  || fail "pip did not install bin/velquorin as an executable file"
cmp -s "$installed" "$("$source_dir/scripts/build-portable.sh" 2>/dev/null)" \
  || fail "pip's bin/velquorin is not the portable program"
[ -f "$scratch/venv/share/man/man1/velquorin.1" ] || fail "pip did not install the manual page"
fixture_reports "$installed" "$scratch/repo" "$scratch/pip"
same_reports "pip's velquorin" "$scratch/build" "$scratch/pip"
"$scratch/venv/bin/pip" uninstall -q -y velquorin >/dev/null 2>&1 || fail "pip uninstall failed"
[ -e "$installed" ] && fail "pip uninstall left bin/velquorin"

# The velquorin-wheel pre-commit hook: pre-commit pip-installs a clone of the repository into a
# fresh environment, which brings the wheel of the same version (found here through
# --find-links), then runs the hook's entry with that environment first on PATH.
mkdir -p "$scratch/hook-repo/packaging"
cp "$source_dir/pyproject.toml" "$source_dir/CMakeLists.txt" "$source_dir/LICENSE" "$scratch/hook-repo/"
cp -r "$source_dir/packaging/wheel" "$scratch/hook-repo/packaging/"
"$python" -m venv "$scratch/hook-env"
"$scratch/hook-env/bin/pip" install -q --no-index \
  --find-links "${wheel%/*}" "$scratch/hook-repo" >"$scratch/hook.log" 2>&1 \
  || { cat "$scratch/hook.log" >&2; fail "pip cannot install the hook's repository"; }
entry=$("$python" -c 'import sys, yaml
hook = [h for h in yaml.safe_load(open(sys.argv[1])) if h["id"] == "velquorin-wheel"][0]
assert hook["language"] == "python", hook
print(hook["entry"])' "$source_dir/.pre-commit-hooks.yaml") || fail "no velquorin-wheel hook"
# shellcheck disable=SC2086 # the entry is split into words, as pre-commit does
(cd "$scratch/repo" && PATH=$scratch/hook-env/bin:/usr/bin:/bin VELQUORIN_CACHE=off $entry HEAD~1 \
  >"$scratch/hook.out") || fail "the velquorin-wheel hook's entry fails"
(cd "$scratch/repo" && VELQUORIN_CACHE=off "$build/velquorin" --head :worktree HEAD~1 \
  >"$scratch/hook.want") || fail "build tree's velquorin fails on the hook's command"
cmp -s "$scratch/hook.want" "$scratch/hook.out" || fail "the velquorin-wheel hook reports differently"

# pipx into a fresh home: its own environment, the program linked into PIPX_BIN_DIR.
if command -v pipx >/dev/null; then
  export PIPX_HOME=$scratch/pipx PIPX_BIN_DIR=$scratch/pipx-bin
  PIP_NO_INDEX=1 pipx install "$wheel" >"$scratch/pipx.log" 2>&1 \
    || { cat "$scratch/pipx.log" >&2; fail "pipx install failed"; }
  [ -x "$PIPX_BIN_DIR/velquorin" ] || fail "pipx did not put velquorin into PIPX_BIN_DIR"
  fixture_reports "$PIPX_BIN_DIR/velquorin" "$scratch/repo" "$scratch/pipx"
  same_reports "pipx's velquorin" "$scratch/build" "$scratch/pipx"
else
  fail "pipx is missing (scripts/setup.sh --tests installs it)"
fi

# The composite action installs the same wheel into a fresh environment and reviews with it.
"$here/action_steps.sh" "$source_dir" "$build/velquorin" "$wheel" >"$scratch/action.log" 2>&1 \
  || { cat "$scratch/action.log" >&2; fail "the action with the wheel"; }
finish
