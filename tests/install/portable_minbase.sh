#!/usr/bin/env bash
# Runs the portable program in a minimal Debian system (debootstrap --variant=minbase bookworm,
# plus git: no compiler, no -dev package, no Python) and checks that its reports on a fixture
# repository are those of the build tree's program, byte for byte. Needs root (chroot).
# Usage: portable_minbase.sh SOURCE_DIR BUILD_DIR [SYSTEM_DIR]
# The minimal system is made once in SYSTEM_DIR (default BUILD_DIR/minbase-bookworm) from the
# Debian mirror that apt uses here, and reused by later runs.
set -euo pipefail
source_dir=$1
build=$2
system=${3:-$build/minbase-bookworm}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"

if [ "$(id -u)" -ne 0 ]; then
  fail "debootstrap and chroot need root"
  finish
fi

# The first Debian mirror of apt's sources (deb822 or one-line form), security updates aside.
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -n 's/^URIs: *//p' \
  | tr ' ' '\n' | grep -v security | head -n1 || true)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { print $2; exit }' /etc/apt/sources.list)
fi
mirror=${mirror:-http://deb.debian.org/debian}

# A half-made system from an interrupted run may still have /proc or /sys mounted inside:
# unmount them before removing it, and remove nothing while anything stays mounted there.
unmount_inside() {
  local target
  for target in $(findmnt -rn -o TARGET | grep -F "$system/" | sort -r); do
    umount -l "$target" || true
  done
  ! findmnt -rn -o TARGET | grep -qF "$system/"
}

if [ ! -f "$system/.velquorin-ready" ]; then
  unmount_inside || { fail "cannot unmount what is mounted inside $system"; finish; }
  rm -rf "$system"
  debootstrap --variant=minbase bookworm "$system" "$mirror" >"$scratch/debootstrap.log" 2>&1 \
    || { tail -n 20 "$scratch/debootstrap.log" >&2; fail "debootstrap failed"; finish; }
  chroot "$system" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends git >"$scratch/apt.log" 2>&1 \
    || { tail -n 20 "$scratch/apt.log" >&2; fail "apt-get install git failed in the chroot"; finish; }
  chroot "$system" apt-get clean
  touch "$system/.velquorin-ready"
fi
for tool in cc gcc g++ python3; do
  chroot "$system" sh -c "command -v $tool" >/dev/null && fail "the minimal system has $tool"
done

portable=$("$source_dir/scripts/build-portable.sh" 2>"$scratch/build.log") \
  || { tail -n 20 "$scratch/build.log" >&2; fail "build-portable.sh failed"; finish; }
cp "$portable" "$system/usr/local/bin/velquorin"
# What the dynamic loader of the minimal system resolves: the C library's objects only.
chroot "$system" ldd /usr/local/bin/velquorin >"$scratch/ldd" 2>&1 || fail "ldd fails in the chroot"
grep -vE '^\s*(linux-vdso\.so\.1|libc\.so\.6|libm\.so\.6|/lib64/ld-linux-x86-64\.so\.2)\b' \
  "$scratch/ldd" >"$scratch/ldd-other" && { cat "$scratch/ldd" >&2; fail "ldd lists more than the C library"; }

fixture=$system/tmp/velquorin-fixture
rm -rf "$fixture"
make_python_fixture "$fixture"
fixture_reports "$build/velquorin" "$fixture" "$scratch/build"
for format in yaml json sarif github markdown; do
  chroot "$system" sh -c "cd /tmp/velquorin-fixture && VELQUORIN_CACHE=off velquorin \
    --format $format --detail full HEAD~1..HEAD" >"$scratch/portable.$format" \
    || fail "the portable program exits with status $? in the minimal system ($format)"
done
same_reports "portable program in the minimal system" "$scratch/build" "$scratch/portable"
rm -rf "$fixture"
finish
