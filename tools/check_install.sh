#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed program; when
# dpkg-deb and cpack are there, also builds the Debian package and checks what it holds.
# Usage: tools/check_install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install failed"; }
[ -x "$prefix/bin/kalmira" ] || fail "no executable $prefix/bin/kalmira"
# The manual page, compressed where gzip was there at the build.
man="$prefix/share/man/man1/kalmira.1"
if [ -s "$man.gz" ]; then
  gzip -t "$man.gz" || fail "share/man/man1/kalmira.1.gz is not a gzip file"
  gzip -dc "$man.gz" >"$work/kalmira.1"
elif [ -s "$man" ]; then
  cp "$man" "$work/kalmira.1"
else
  fail "no manual page share/man/man1/kalmira.1(.gz)"
fi
said=$(cd "$work" && "$prefix/bin/kalmira" --version)
[ "$said" = "kalmira $version" ] || fail "--version said '$said', not 'kalmira $version'"
grep -q "kalmira $version" "$work/kalmira.1" || fail "the manual page does not name version $version"
# cairo is opened when a PDF document or a chart is first made, never loaded at start.
if command -v readelf >/dev/null 2>&1; then
  readelf -d "$prefix/bin/kalmira" >"$work/dynamic" || fail "readelf cannot read the installed program"
  ! grep -q 'NEEDED.*libcairo' "$work/dynamic" ||
    fail "the installed program links libcairo instead of opening it when needed"
fi

if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v cpack >/dev/null 2>&1; then
  echo "dpkg-deb or cpack not found: the Debian package is not built"
  exit 0
fi
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/package/kalmira_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no kalmira_*.deb"
deb=${debs[0]}
echo "$(basename "$deb"):"
dpkg-deb -c "$deb" | tee "$work/contents"
grep -qE ' \./usr/bin/kalmira$' "$work/contents" || fail "the package holds no usr/bin/kalmira"
grep -qE ' \./usr/share/man/man1/kalmira\.1(\.gz)?$' "$work/contents" || fail "the package holds no manual page"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libncursesw6 libcairo2 fonts-dejavu-core; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
