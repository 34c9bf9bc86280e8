# shellcheck shell=bash
# Helpers shared by the install, completion and package tests (sourced by bash).

failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
finish() {
  if [ "$failures" -gt 0 ]; then
    printf '%d check(s) failed\n' "$failures" >&2
    exit 1
  fi
  echo ok
}

# A temporary directory removed when the script exits.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# make_repo DIR DEFAULT_BRANCH [BRANCH|tag:TAG]...: a repository with one commit and the
# given branches and tags pointing at it.
make_repo() {
  local dir=$1 default=$2
  shift 2
  git init -q -b "$default" "$dir"
  git -C "$dir" -c user.name=t -c user.email=t@example.com commit -q --allow-empty -m init
  local ref
  for ref in "$@"; do
    case $ref in
      tag:*) git -C "$dir" tag "${ref#tag:}" ;;
      *) git -C "$dir" branch "$ref" ;;
    esac
  done
}

# The long options that `velquorin --help` lists, one per line.
help_options() {
  "$1" --help | grep -oE '^ +(-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+'
}
