#!/usr/bin/env bash
# Configures (once) and builds velquorin into build/; every message goes to standard error.
# VELQUORIN_TESTS=ON or OFF says whether the tests are configured (default ON; a build
# configured otherwise is reconfigured when the variable is set).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELQUORIN_TESTS="${VELQUORIN_TESTS:-ON}" >&2
elif [ -n "${VELQUORIN_TESTS:-}" ] \
  && ! grep -qx "VELQUORIN_TESTS:BOOL=$VELQUORIN_TESTS" "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -DVELQUORIN_TESTS="$VELQUORIN_TESTS" >&2
fi
cmake --build "$build" "$@" >&2
