#!/usr/bin/env bash
# Builds the portable program into build-portable/velquorin (every library but the C library
# linked in statically, stripped), checks that it needs no other shared library, and writes the
# manylinux platform tag its C library symbol versions allow to build-portable/platform-tag.
# Usage: scripts/build-portable.sh [BUILD_DIR]   (default build-portable); messages go to
# standard error, the program's path to standard output.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-portable}

say() { printf 'build-portable: %s\n' "$*" >&2; }

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUORIN_PORTABLE=ON \
    -DVELQUORIN_TESTS="${VELQUORIN_TESTS:-OFF}" >&2
fi
cmake --build "$build" --target velquorin velquorin_manpage >&2
binary=$build/velquorin

# Only the C library's own objects may be needed at run time: libc, libm and the loader.
needed=$(objdump -p "$binary" | awk '$1 == "NEEDED" { print $2 }')
for library in $needed; do
  case $library in
    libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2) ;;
    *)
      say "$binary needs $library, which is not part of the C library"
      exit 1
      ;;
  esac
done

# The newest GLIBC_2.N symbol version the program names sets the oldest C library it runs on.
newest=$(objdump -T "$binary" | grep -oE '\bGLIBC_2\.[0-9]+' | sort -t. -k2,2n | tail -n1)
if [ -z "$newest" ]; then
  say "$binary names no GLIBC_2.N symbol version"
  exit 1
fi
tag="manylinux_2_${newest#GLIBC_2.}_$(uname -m)"
printf '%s\n' "$tag" >"$build/platform-tag"
say "needs $(echo "$needed" | tr '\n' ' ')(newest symbol version $newest): $tag"
printf '%s\n' "$binary"
