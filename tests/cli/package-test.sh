#!/usr/bin/env bash
# package-test.sh BUILD_DIR CPACK: makes the Debian package of this build with CPack in a scratch
# folder and checks it (check-package.sh). Exits 77 (skipped) when dpkg-deb is missing.
set -euo pipefail
build=$1
cpack=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package-test: no $tool, skipped"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out") >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
"$here/check-package.sh" "$out"/tarnwick_*.deb
