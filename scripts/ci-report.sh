#!/usr/bin/env bash
# Pull-request report for CI: runs velquorin on BASE...HEAD (git's three-dot form: the merge
# base of the base branch and HEAD, compared with HEAD) and writes its Markdown review
# (summary, table, blast-radius graph, details) under a marker line and a heading, for a
# pull-request comment or a job summary.
#
# Usage: scripts/ci-report.sh [--head-settings] [BASE_BRANCH [OUTPUT_FILE]]
#                             [-- VELQUORIN_OPTIONS...]
#   BASE_BRANCH  default: $GITHUB_BASE_REF, $CI_MERGE_REQUEST_TARGET_BRANCH_NAME (GitLab),
#                $BITBUCKET_PR_DESTINATION_BRANCH, else main. origin/BASE_BRANCH is used when
#                it exists, else BASE_BRANCH itself (a branch, tag or commit).
#   OUTPUT_FILE  default: velquorin-report.md
#   VELQUORIN    (environment) the velquorin executable (default: velquorin on PATH)
#   VELQUORIN_HEAD_SETTINGS=1 (environment) the same as --head-settings
# Settings: [tool.velquorin] is read from pyproject.toml of the base branch (passed with
# --config; --no-config when the base has none), so a pull request cannot change what its own
# review leaves out. --head-settings reads the pull request's own pyproject.toml instead.
# Callers and tests are found with --resolution project (the more accurate resolution); a
# --resolution, --config or --no-config among VELQUORIN_OPTIONS replaces these choices.
# The Markdown is also appended to $GITHUB_STEP_SUMMARY when that is set. Its first line is the
# marker <!-- velquorin-report -->, by which a workflow finds and updates its earlier comment.
# Exit status: 0 after a report, 3 after a report when --fail-on named a shown signal,
# velquorin's own status when it fails (the Markdown then holds its error), 1 when the merge
# base cannot be found (typically a shallow clone: fetch full history).
set -uo pipefail

say() { printf 'ci-report: %s\n' "$*" >&2; }

positional=()
head_settings=${VELQUORIN_HEAD_SETTINGS:-0}
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    break
  fi
  if [ "$1" = "--head-settings" ]; then
    head_settings=1
  else
    positional+=("$1")
  fi
  shift
done
if [ ${#positional[@]} -gt 2 ]; then
  say "usage: ci-report.sh [--head-settings] [BASE_BRANCH [OUTPUT_FILE]] [-- VELQUORIN_OPTIONS...]"
  exit 2
fi

base=${positional[0]:-${GITHUB_BASE_REF:-${CI_MERGE_REQUEST_TARGET_BRANCH_NAME:-${BITBUCKET_PR_DESTINATION_BRANCH:-main}}}}
output=${positional[1]:-velquorin-report.md}
velquorin=${VELQUORIN:-velquorin}

if git rev-parse --verify --quiet "refs/remotes/origin/$base^{commit}" >/dev/null; then
  base_ref="origin/$base"
else
  base_ref=$base
fi

range="$base_ref...HEAD"
report_file=$(mktemp)
error_file=$(mktemp)
settings_file=$(mktemp)
trap 'rm -f "$report_file" "$error_file" "$settings_file"' EXIT

# The choices this script makes, unless the caller's options make them.
chosen=()
given_resolution=0
given_config=0
for option in "$@"; do
  case $option in
    --resolution | --resolution=*) given_resolution=1 ;;
    --config | --config=* | --no-config) given_config=1 ;;
  esac
done
# When --test-reach transitive exists, it belongs beside --resolution project here.
[ $given_resolution -eq 1 ] || chosen+=(--resolution project)
if [ $given_config -eq 0 ] && [ "$head_settings" != 1 ]; then
  if git cat-file -e "$base_ref:pyproject.toml" 2>/dev/null; then
    git show "$base_ref:pyproject.toml" >"$settings_file"
    chosen+=(--config "$settings_file")
  else
    chosen+=(--no-config)
  fi
fi

"$velquorin" "$range" --format markdown "${chosen[@]}" "$@" >"$report_file" 2>"$error_file"
status=$?
cat "$error_file" >&2

# No merge base: an unknown base branch, or history missing from the clone. velquorin has
# printed git's reason; what to do about it follows, and no report is written.
if [ $status -eq 1 ] &&
  grep -qE '^Error: (no merge base between|git merge-base )' "$error_file"; then
  shallow=""
  if [ "$(git rev-parse --is-shallow-repository 2>/dev/null)" = true ]; then
    shallow=" This clone is shallow."
  fi
  say "cannot find the merge base of $base_ref and HEAD.$shallow Fetch full history and the base" \
    "branch (actions/checkout with fetch-depth: 0, or git fetch --unshallow origin $base), then" \
    "run again."
  exit 1
fi

# A code span around the text in $1: its fence one backtick longer than the longest run of
# backticks inside (found in one pass over the text, however long), padded when needed.
code_span() {
  local longest fence
  longest=$(printf '%s\n' "$1" | tr -c '`' '\n' | awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }')
  fence=$(printf '%*s' $((longest + 1)) '' | tr ' ' '`')
  if [ "$longest" -gt 0 ]; then
    printf '%s %s %s' "$fence" "$1" "$fence"
  else
    printf '%s%s%s' "$fence" "$1" "$fence"
  fi
}

# A fence for the error text: longer than its longest run of backticks, at least three.
fence_for() {
  local longest
  longest=$(tr -c '`' '\n' <"$1" | awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }')
  [ "$longest" -lt 3 ] && longest=2
  printf '%*s' $((longest + 1)) '' | tr ' ' '`'
}

shown_range=$(code_span "$range")
{
  printf '<!-- velquorin-report -->\n'
  if [ $status -eq 0 ] || [ $status -eq 3 ]; then
    printf '**velquorin** %s\n\n' "$shown_range"
    cat "$report_file"
  else
    fence=$(fence_for "$error_file")
    printf '**velquorin** %s failed with exit status %d:\n\n%stext\n' "$shown_range" "$status" \
      "$fence"
    cat "$error_file"
    printf '%s\n' "$fence"
  fi
} >"$output"

if [ -n "${GITHUB_STEP_SUMMARY:-}" ]; then
  cat "$output" >>"$GITHUB_STEP_SUMMARY"
fi
exit $status
