#!/usr/bin/env bash
# Pull-request report for CI: runs velquorin on BASE...HEAD (git's three-dot form: the merge
# base of the base branch and HEAD, compared with HEAD) and writes the report as Markdown (a
# one-line summary of scope and omitted, then the YAML in a fenced block) for a pull-request
# comment or a job summary.
#
# Usage: scripts/ci-report.sh [BASE_BRANCH [OUTPUT_FILE]] [-- VELQUORIN_OPTIONS...]
#   BASE_BRANCH  default: $GITHUB_BASE_REF, $CI_MERGE_REQUEST_TARGET_BRANCH_NAME (GitLab),
#                $BITBUCKET_PR_DESTINATION_BRANCH, else main. origin/BASE_BRANCH is used when
#                it exists, else BASE_BRANCH itself (a branch, tag or commit).
#   OUTPUT_FILE  default: velquorin-report.md
#   VELQUORIN    the velquorin executable (default: velquorin on PATH)
# The Markdown is also appended to $GITHUB_STEP_SUMMARY when that is set. Exit status: 0
# after a report, velquorin's own status when it fails (the Markdown then holds its error),
# 1 when the merge base cannot be found (typically a shallow clone: fetch full history).
set -uo pipefail

say() { printf 'ci-report: %s\n' "$*" >&2; }

positional=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    break
  fi
  positional+=("$1")
  shift
done
if [ ${#positional[@]} -gt 2 ]; then
  say "usage: ci-report.sh [BASE_BRANCH [OUTPUT_FILE]] [-- VELQUORIN_OPTIONS...]"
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
trap 'rm -f "$report_file" "$error_file"' EXIT

"$velquorin" "$range" "$@" >"$report_file" 2>"$error_file"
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

# The value of `key` in the top-level block `block` of the YAML report, or nothing.
value() {
  awk -v block="$1:" -v key="  $2: " '
    /^[^ ]/ { inside = ($0 == block) }
    inside && index($0, key) == 1 { print substr($0, length(key) + 1); exit }
  ' "$report_file"
}

# A fence longer than any run of backticks in what it encloses.
fence='```'
while grep -qF "$fence" "$report_file" "$error_file"; do fence+='`'; done

{
  if [ $status -eq 0 ]; then
    summary="**velquorin** \`$range\`: scope: changed_files"
    summary+=" $(value scope changed_files), changed_symbols $(value scope changed_symbols),"
    summary+=" changed_test_files $(value scope changed_test_files); omitted: "
    omitted=$(value omitted symbol_changes)
    if [ -z "$omitted" ]; then
      summary+="none"
    else
      summary+="symbol_changes $omitted"
      high=$(value omitted high_signal)
      low=$(value omitted low_signal)
      [ -n "$high" ] && summary+=", high_signal $high"
      [ -n "$low" ] && summary+=", low_signal $low"
      hint=$(value omitted hint)
      [ -n "$hint" ] && summary+=" ($hint)"
    fi
    printf '%s\n\n%syaml\n' "$summary" "$fence"
    # The report ends with an empty line; the fence closes right after its last line.
    sed -e '${/^$/d;}' "$report_file"
    printf '%s\n' "$fence"
  else
    # shellcheck disable=SC2016 # the backticks are Markdown
    printf '**velquorin** `%s` failed with exit status %d:\n\n%stext\n' "$range" "$status" \
      "$fence"
    cat "$error_file"
    printf '%s\n' "$fence"
  fi
} >"$output"

if [ -n "${GITHUB_STEP_SUMMARY:-}" ]; then
  cat "$output" >>"$GITHUB_STEP_SUMMARY"
fi
exit $status
