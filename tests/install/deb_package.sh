#!/usr/bin/env bash
# Builds the Debian package from the built tree with cpack, then checks its name, its files,
# its runtime dependencies and that lintian finds no error in it.
# Usage: deb_package.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/install/common.sh
. "$here/common.sh"

version=$(sed -n 's/^CPACK_PACKAGE_VERSION:STATIC=//p; s/^CMAKE_PROJECT_VERSION:STATIC=//p' \
  "$build/CMakeCache.txt" | head -n1)
arch=$(dpkg --print-architecture)
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; finish; }
deb=$scratch/out/velquorin_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$scratch/out" >&2; fail "no package named ${deb##*/}"; finish; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/files"
for file in /usr/bin/velquorin /usr/share/man/man1/velquorin.1.gz \
  /usr/share/bash-completion/completions/velquorin /usr/share/zsh/vendor-completions/_velquorin \
  /usr/share/fish/vendor_completions.d/velquorin.fish /usr/share/doc/velquorin/copyright \
  /usr/share/doc/velquorin/changelog.gz; do
  grep -qx "$file" "$scratch/files" || fail "package lacks $file"
done
grep -q '/usr/share/zsh/site-functions' "$scratch/files" \
  && fail "package still holds share/zsh/site-functions"

# git, and a package for every shared library the program links.
depends=$(dpkg-deb -f "$deb" Depends)
for package in git libc6 libstdc++6 libgcc-s1 libyaml-0-2 libjemalloc2 libtomlplusplus3; do
  grep -qE "(^|, )${package//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
done

# The packaged manual page is the built one, compressed.
mkdir "$scratch/root"
dpkg-deb -x "$deb" "$scratch/root"
gzip -dc "$scratch/root/usr/share/man/man1/velquorin.1.gz" | cmp -s - "$build/velquorin.1" \
  || fail "packaged manual page differs from build/velquorin.1"

# Exit status 0: no error-level tag (warnings allowed); 1: errors; 2: lintian itself failed.
status=0
lintian --fail-on error "$deb" >"$scratch/lintian" 2>&1 || status=$?
cat "$scratch/lintian"
[ "$status" -eq 0 ] || fail "lintian exits with status $status"
finish
