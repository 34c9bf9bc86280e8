#!/usr/bin/env bash
# Configures (once) and builds the checking build into build-asan/: clang-14 with
# AddressSanitizer and UndefinedBehaviorSanitizer, assertions on, no jemalloc, the libFuzzer
# harnesses included (build-asan/fuzz/fuzz_NAME). Every message goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-asan"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" \
    -DVELQUORIN_FUZZ=ON >&2
fi
cmake --build "$build" "$@" >&2
