#!/usr/bin/env bash
# Sets up, builds and runs velquorin with the given arguments. Only the report reaches
# standard output; setup and build messages go to standard error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
# The test tools are scripts/test.sh's to install: without GoogleTest the tests stay unconfigured.
[ -f /usr/include/gtest/gtest.h ] || export VELQUORIN_TESTS=OFF
# Rebuild only when a source or build file is newer than the executable. The manual page is
# built too, so that `cmake --install build` works right after this script.
binary="$root/build/velquorin"
if [ ! -x "$binary" ] || [ ! -f "$root/build/build.ninja" ] \
  || [ "$root/docs/velquorin.1.scd" -nt "$root/build/velquorin.1" ] \
  || [ -n "$(find "$root/src" "$root/CMakeLists.txt" "$root/package-lock.json" -newer "$binary" -print -quit)" ]; then
  "$root/scripts/build.sh" --target velquorin velquorin_manpage
fi
exec "$binary" "$@"
