#!/usr/bin/env bash
# Runs the shell steps of action.yml in order on a fixture repository, with the inputs as a
# runner gives them (tests/install/run_action.py), and checks its outputs: the review is
# ci-report.sh's, fail-on fails the action after the review, the comment is posted or edited
# through gh (a stand-in that records its arguments), the other formats are velquorin's own.
# Usage: action_steps.sh SOURCE_DIR VELQUORIN_BINARY [WHEEL]
#   WHEEL: also install this wheel through the action's install step (in a fresh environment).
set -euo pipefail
source_dir=$(cd "$1" && pwd)
binary=$2
wheel=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"
python=/usr/bin/python3

make_python_fixture "$scratch/repo"
git -C "$scratch/repo" branch develop HEAD~1

# gh stand-in: records each call; `api --paginate` lists the comment id in $GH_COMMENT_ID.
mkdir "$scratch/bin"
cat >"$scratch/bin/gh" <<'GH'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$GH_LOG"
if [ "$1 $2" = "api --paginate" ] && [ -n "${GH_COMMENT_ID:-}" ]; then echo "$GH_COMMENT_ID"; fi
[ "$*" != "${GH_FAIL_ON:-none}" ]
GH
chmod +x "$scratch/bin/gh"
ln -s "$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")" "$scratch/bin/velquorin"

# run_case NAME [--github KEY=VALUE]... [INPUT=VALUE]...: runs the action in a clean copy of
# the fixture; leaves $scratch/NAME.json (outputs), the work folder $scratch/NAME and gh's log.
run_case() {
  local name=$1
  shift
  rm -rf "${scratch:?}/$name"
  cp -a "$scratch/repo" "$scratch/$name"
  : >"$scratch/$name.gh"
  mkdir -p "$scratch/$name.tmp"
  (cd "$scratch/$name" && GH_LOG=$scratch/$name.gh GITHUB_REPOSITORY=o/r \
    GITHUB_STEP_SUMMARY=$scratch/$name.summary RUNNER_TEMP=$scratch/$name.tmp \
    "$python" "$here/run_action.py" "$source_dir/action.yml" . "$@" \
    >"$scratch/$name.json" 2>"$scratch/$name.err") || fail "$name: run_action.py failed: $(cat "$scratch/$name.err")"
}
# field NAME PYTHON_EXPRESSION: a value of the case's JSON result (`r`).
field() {
  "$python" -c 'import json, sys; r = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' \
    "$scratch/$1.json" "$2"
}
# expect NAME PYTHON_EXPRESSION WANT
expect() {
  local got
  got=$(field "$1" "$2" 2>/dev/null) || got="(no result)"
  [ "$got" = "$3" ] || fail "$1: $2 is '$got', not '$3' ($(cat "$scratch/$1.err"))"
}

# What ci-report.sh writes for the same range and options, run directly.
(cd "$scratch/repo" && VELQUORIN=$binary "$source_dir/scripts/ci-report.sh" develop \
  "$scratch/direct.md" -- --limit 1 >/dev/null 2>&1) || fail "ci-report.sh failed"
(cd "$scratch/repo" && VELQUORIN_CACHE=off "$binary" develop...HEAD --format sarif --limit 1 \
  >"$scratch/direct.sarif") || fail "velquorin --format sarif failed"

export PATH="$scratch/bin:$PATH" VELQUORIN_CACHE=off

# A pull request: the review written and posted, the SARIF log beside it.
run_case posted --github event.pull_request.number=7 install=none base=develop format=sarif \
  args="--limit 1"
expect posted 'r["status"]' 0
expect posted 'r["outputs"]["status"]' 0
expect posted 'r["outputs"]["report"]' velquorin-report.md
expect posted 'r["outputs"]["report-file"]' velquorin-report.sarif
expect posted '[s["status"] for s in r["steps"]]' '[0, 0, 0, 0, 0]'
cmp -s "$scratch/direct.md" "$scratch/posted/velquorin-report.md" \
  || fail "posted: the review is not ci-report.sh's"
cmp -s "$scratch/direct.sarif" "$scratch/posted/velquorin-report.sarif" \
  || fail "posted: the SARIF log is not velquorin's"
grep -qx '<!-- velquorin-report -->' "$scratch/posted.summary" || fail "posted: no job summary"
grep -q '^pr comment 7 --repo o/r --body-file velquorin-report.md$' "$scratch/posted.gh" \
  || fail "posted: no new comment: $(cat "$scratch/posted.gh")"

# An earlier comment is edited in place; a failing gh costs a warning, not the check.
GH_COMMENT_ID=42 GH_FAIL_ON="api --method PATCH repos/o/r/issues/comments/42 -F body=@velquorin-report.md" \
  run_case edited --github event.pull_request.number=7 install=none base=develop
expect edited 'r["status"]' 0
grep -q '^api --method PATCH repos/o/r/issues/comments/42 ' "$scratch/edited.gh" \
  || fail "edited: the earlier comment was not edited: $(cat "$scratch/edited.gh")"
grep -q '^pr comment' "$scratch/edited.gh" && fail "edited: a second comment was posted"

# fail-on: the review and the comment still happen, then the action fails with status 3.
# Without a pull request number (a push) or with comment off, gh is never called.
run_case failing install=none base=develop fail-on=any resolution=project
expect failing 'r["status"]' 3
expect failing 'r["outputs"]["status"]' 3
expect failing '[s["status"] for s in r["steps"]]' '[0, 0, 0, 0, 3]'
grep -q 'signals' "$scratch/failing/velquorin-report.md" || fail "failing: no review written"
[ -s "$scratch/failing.gh" ] && fail "failing: gh was called without a pull request"
run_case quiet --github event.pull_request.number=7 install=none base=develop comment=false
[ -s "$scratch/quiet.gh" ] && fail "quiet: gh was called with comment off"

# A velquorin error fails the action with its status; so do a bad format and a bad install.
run_case broken install=none base=no-such-branch
expect broken 'r["outputs"]["status"]' 1
expect broken 'r["status"]' 1
run_case badformat install=none base=develop format=xml
expect badformat 'r["status"]' 2
expect badformat '[s["status"] for s in r["steps"]]' "[0, 0, 0, 2, 'skipped']"
run_case badinstall install=pip
expect badinstall '[s["status"] for s in r["steps"]][:2]' "[1, 'skipped']"

# The wheel installed by the action's own step (a fresh environment, no package index).
if [ -n "$wheel" ]; then
  run_case wheel install=wheel wheel="$wheel" base=develop args="--limit 1"
  expect wheel 'r["status"]' 0
  [ -x "$scratch/wheel.tmp/velquorin-venv/bin/velquorin" ] || fail "wheel: not installed into RUNNER_TEMP"
  cmp -s "$scratch/direct.md" "$scratch/wheel/velquorin-report.md" \
    || fail "wheel: the installed program's review differs"
fi
finish
