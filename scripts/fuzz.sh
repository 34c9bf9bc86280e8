#!/usr/bin/env bash
# Runs one libFuzzer harness (or all of them, one after the other) for SECONDS each:
#   scripts/fuzz.sh NAME [SECONDS] [libFuzzer options...]    scripts/fuzz.sh all [SECONDS]
# NAME is a harness under fuzz/ (name_status, tree_listing, signature, python_file,
# report_render, settings_table, utf8_lossy). The committed seeds are in fuzz/corpus/NAME; new
# inputs go to build-asan/fuzz/corpus/NAME (or $FUZZ_CORPUS/NAME). A finding is written to
# build-asan/fuzz/ as crash-*, leak-* or timeout-* and ends the run with a non-zero status; rerun
# one input with build-asan/fuzz/fuzz_NAME FILE.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ $# -lt 1 ]; then
  sed -n '2,8p' "$0" >&2
  exit 2
fi
name=$1
seconds=${2:-60}
shift $(($# < 2 ? $# : 2))
"$root/scripts/build_sanitized.sh"

harnesses=()
if [ "$name" = all ]; then
  for source in "$root"/fuzz/*.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
else
  harnesses=("$name")
fi

# Longest input per harness: whole Python files, shorter texts elsewhere.
max_len() {
  case $1 in
    python_file) echo 8192 ;;
    report_render) echo 4096 ;;
    *) echo 2048 ;;
  esac
}

out="$root/build-asan/fuzz"
for harness in "${harnesses[@]}"; do
  binary="$out/fuzz_$harness"
  if [ ! -x "$binary" ]; then
    printf 'fuzz: no harness named %s\n' "$harness" >&2
    exit 2
  fi
  corpus="${FUZZ_CORPUS:-$out/corpus}/$harness"
  mkdir -p "$corpus"
  printf 'fuzz: %s for %s s\n' "$harness" "$seconds" >&2
  (cd "$out" && ASAN_OPTIONS=detect_leaks=1 "$binary" -max_total_time="$seconds" \
    -max_len="$(max_len "$harness")" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    "$@" "$corpus" "$root/fuzz/corpus/$harness")
done
