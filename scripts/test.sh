#!/usr/bin/env bash
# Sets up, builds and runs every test, then the tests of the wheel and the portable program;
# then builds the checking build (build-asan: clang-14,
# AddressSanitizer and UndefinedBehaviorSanitizer), runs every test again there and runs each
# fuzz harness for a few seconds (FUZZ_SECONDS, default 5; 0 skips them).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" --tests
VELQUORIN_TESTS=ON "$root/scripts/build.sh"
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
# The wheel installed with pip and pipx (and through the action and the pre-commit hook), and
# the portable program in a minimal Debian system made by debootstrap (kept in
# build/minbase-bookworm for later runs): these build the portable program in build-portable.
"$root/tests/install/wheel_install.sh" "$root" "$root/build"
"$root/tests/install/portable_minbase.sh" "$root" "$root/build"

"$root/scripts/build_sanitized.sh"
# A sanitizer report fails the test that caused it; leaks count as reports.
# A failed allocation returns null, as it does in the normal build, so the out-of-memory paths
# are what gets tested.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The install, completion and package tests check files and shells, not memory: once is enough.
(cd "$root/build-asan" &&
  ctest --output-on-failure -j "$(nproc)" -E '^(install_tree|completion_.*|deb_package|action_steps)$')

seconds=${FUZZ_SECONDS:-5}
if [ "$seconds" != 0 ]; then
  log="$root/build-asan/fuzz-check.log"
  # From the committed seeds alone, so every run starts alike; what it finds is dropped.
  FUZZ_CORPUS=$(mktemp -d)
  export FUZZ_CORPUS
  trap 'rm -rf "$FUZZ_CORPUS"' EXIT
  if ! "$root/scripts/fuzz.sh" all "$seconds" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    printf 'fuzz: finding above (whole output in %s)\n' "$log" >&2
    exit 1
  fi
  grep -E '^(fuzz:|Done )' "$log" >&2
fi
