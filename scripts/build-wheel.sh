#!/usr/bin/env bash
# Builds the portable program (scripts/build-portable.sh) and packs it into
# dist/velquorin-VERSION-py3-none-manylinux_2_N_ARCH.whl, whose installer puts velquorin on PATH
# (pip install, pipx install). Prints the wheel's path; other messages go to standard error.
# Usage: scripts/build-wheel.sh [OUT_DIR]   (default dist)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/dist}
build=$root/build-portable
python=/usr/bin/python3
if [ ! -x "$python" ]; then
  printf 'build-wheel: %s is missing (apt-get install python3)\n' "$python" >&2
  exit 1
fi

binary=$("$root/scripts/build-portable.sh" "$build")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# Same sources, same wheel: every entry carries the time of the last commit.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)}
export SOURCE_DATE_EPOCH
"$python" "$root/packaging/wheel/make_wheel.py" --binary "$binary" --version "$version" \
  --platform "$(cat "$build/platform-tag")" --manpage "$build/velquorin.1" --source "$root" \
  --out "$out"
