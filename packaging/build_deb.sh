#!/usr/bin/env bash
# `make deb`: builds the Debian package into DIR (build/deb), checks it with
# lintian (no error allowed), then, as root, installs it with dpkg, runs
# `rvquil --version` and `man -w rvquil` from it and removes it again.
# Without root the install test says so in one line and fails, unless
# RVQ_DEB_TEST=skip; a ravenquill package already installed on this
# machine is never replaced or removed by the test.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/deb}
jobs=${JOBS:-$(nproc)}

test -f "$dir/Makefile" || { rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"; \
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DRVQ_SANITIZE=OFF -DRVQ_TESTS=OFF \
    -DRVQ_WERROR=ON -DRVQ_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr; }
cmake --build "$dir" -j "$jobs"
rm -f "$dir"/ravenquill_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/ravenquill_*.deb)
echo "deb: $deb"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Architecture\|Depends\): /  \1: /p'

# Errors fail the build; warnings and notes are shown.
lintian --tag-display-limit 0 "$deb" | tee "$dir/lintian.txt" || true
if grep -q '^E:' "$dir/lintian.txt"; then
  echo "deb: lintian reports errors" >&2
  exit 1
fi

if [ "${RVQ_DEB_TEST:-}" = skip ]; then
  echo "deb: install test skipped (RVQ_DEB_TEST=skip)"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "deb: the install test needs root (dpkg -i); set RVQ_DEB_TEST=skip to build only" >&2
  exit 1
fi
if dpkg-query -W -f='${db:Status-Abbrev}' ravenquill 2>/dev/null | grep -q '^ii'; then
  echo "deb: a ravenquill package is installed here already; not replacing it" >&2
  exit 1
fi
trap 'dpkg -r ravenquill >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb" >/dev/null
version=$(/usr/bin/rvquil --version)
manual=$(man -w rvquil)
echo "deb: installed: $version, manual $manual"
[ "$version" = "Ravenquill $(sed -n 's/.*kVersionText\[\] = "\(.*\)".*/\1/p' compose/version.h)" ] ||
  { echo "deb: rvquil --version answered '$version'" >&2; exit 1; }
[ "$manual" = /usr/share/man/man1/rvquil.1.gz ] ||
  { echo "deb: man -w rvquil answered '$manual'" >&2; exit 1; }
/usr/bin/rvqmsg --version >/dev/null
dpkg -r ravenquill >/dev/null
trap - EXIT
if [ -e /usr/bin/rvquil ]; then echo "deb: /usr/bin/rvquil is still there after dpkg -r" >&2; exit 1; fi
echo "deb: installed, run and removed"
