#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and checks the installed files: the program
# runs, bash-completion, zsh and fish load the completions from there, and the manual page
# renders without warnings and documents every option of --help with its default.
# Usage: install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

for file in bin/velquorin share/man/man1/velquorin.1 \
  share/bash-completion/completions/velquorin share/zsh/site-functions/_velquorin \
  share/fish/vendor_completions.d/velquorin.fish share/velquorin/ci-report.sh \
  share/velquorin/github-workflow.yml share/velquorin/report.schema.json; do
  [ -s "$prefix/$file" ] || fail "missing $file"
done
[ -x "$prefix/bin/velquorin" ] || fail "bin/velquorin is not executable"
"$prefix/bin/velquorin" --help >"$scratch/help" || fail "installed velquorin --help failed"

# Each shell's own loader finds the installed completion when the prefix is among its data
# directories.
mkdir -p "$scratch/home"
export HOME=$scratch/home
XDG_DATA_DIRS=$prefix/share bash -c \
  '. /usr/share/bash-completion/bash_completion; _completion_loader velquorin; complete -p velquorin' \
  2>&1 | grep -q -- '-F _velquorin velquorin$' || fail "bash-completion does not load the completion"
PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share fish -c 'complete -C "velquorin --de"' 2>&1 \
  | grep -q '^--detail' || fail "fish does not load the completion"
zsh -fc 'fpath=($1 $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[velquorin]' \
  zsh "$prefix/share/zsh/site-functions" 2>&1 | grep -qx _velquorin \
  || fail "zsh's compinit does not load the completion"

page=$prefix/share/man/man1/velquorin.1
MANWIDTH=80 man --warnings -E UTF-8 -P cat -l "$page" >"$scratch/page" 2>"$scratch/warnings" \
  || fail "man -l failed"
[ -s "$scratch/warnings" ] && fail "man reports: $(cat "$scratch/warnings")"
for section in NAME SYNOPSIS DESCRIPTION RANGE OPTIONS 'DETAIL LEVELS' REPORT 'EXIT STATUS' \
  ENVIRONMENT EXAMPLES; do
  grep -qx "$section" "$scratch/page" || fail "manual page has no $section section"
done

# Every option of --help has an entry in the manual page ("--name" or "--name VALUE" with the
# same value name), and the entry names the same default.
while IFS= read -r row; do
  option=$(grep -oE -- '--[a-z-]+' <<<"$row" | head -n1)
  entry=$(awk -v opt="$option" '
    $1 == opt || $1 == "-h," && $2 == opt { found = 1; print; next }
    found && /^(       )?[^ ]/ { exit }
    found { print }' "$scratch/page")
  [ -n "$entry" ] || { fail "manual page has no entry for $option"; continue; }
  value=$(grep -oE '<[A-Z_]+>' <<<"$row" | tr -d '<>' || true)
  if [ -n "$value" ] && [ "$(head -n1 <<<"$entry" | awk '{print $2}')" != "$value" ]; then
    fail "manual page entry of $option does not name its value $value"
  fi
  default=$(sed -nE 's/.*\[default: ([^]]*)\].*/\1/p' <<<"$row")
  if [ -n "$default" ] && ! tr '\n' ' ' <<<"$entry" | grep -qF "Default: $default"; then
    fail "manual page entry of $option does not give the default $default"
  fi
done < <(grep -E '^ +(-h, )?--[a-z]' "$scratch/help")

for name in PATH TERM GIT_DIR XDG_CACHE_HOME VELQUORIN_CACHE_DIR VELQUORIN_CACHE \
  VELQUORIN_CACHE_MAX_SIZE; do
  grep -qE "^ +$name\b|^ +.*\b$name," "$scratch/page" \
    || fail "ENVIRONMENT does not describe $name"
done
finish
