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

# make_python_fixture DIR: a repository on main whose last commit adds, deletes, moves and
# changes Python functions and methods, with a caller and a test reaching them.
make_python_fixture() {
  local dir=$1
  git init -q -b main "$dir"
  mkdir -p "$dir/shop" "$dir/tests"
  printf 'def price(item):\n    return item.cost\n\n\ndef old_discount(item):\n    return 0\n' \
    >"$dir/shop/pricing.py"
  printf 'from shop.pricing import price\n\n\nclass Cart:\n    def total(self, items):\n        return sum(price(i) for i in items)\n' \
    >"$dir/shop/cart.py"
  printf 'from shop.cart import Cart\n\n\ndef test_total():\n    assert Cart().total([]) == 0\n' \
    >"$dir/tests/test_cart.py"
  git -C "$dir" add -A
  git -C "$dir" -c user.name=t -c user.email=t@example.com commit -q -m base
  printf 'def price(item, rate=1):\n    if rate < 0:\n        raise ValueError(rate)\n    return item.cost * rate\n\n\ndef tax(item):\n    return price(item) / 5\n' \
    >"$dir/shop/pricing.py"
  printf 'from shop.pricing import price\n\n\nclass Cart:\n    def total(self, items):\n        return sum(price(i) for i in items if i)\n' \
    >"$dir/shop/cart.py"
  git -C "$dir" add -A
  git -C "$dir" -c user.name=t -c user.email=t@example.com commit -q -m change
}

# fixture_reports BINARY DIR OUT: writes OUT.FORMAT for every output format of BINARY run in DIR
# on its last commit (record cache off, so nothing is written anywhere).
fixture_reports() {
  local binary=$1 dir=$2 out=$3 format
  for format in yaml json sarif github markdown; do
    (cd "$dir" && VELQUORIN_CACHE=off "$binary" --format "$format" --detail full HEAD~1..HEAD \
      >"$out.$format") || fail "$binary --format $format exits with status $?"
  done
}

# same_reports NAME EXPECTED ACTUAL: fails unless every report ACTUAL.FORMAT equals
# EXPECTED.FORMAT byte for byte.
same_reports() {
  local name=$1 expected=$2 actual=$3 format
  for format in yaml json sarif github markdown; do
    [ -s "$expected.$format" ] || fail "the build tree's $format report is empty"
    cmp -s "$expected.$format" "$actual.$format" \
      || { diff "$expected.$format" "$actual.$format" | head -n 20 >&2; fail "$name: $format report differs"; }
  done
}
