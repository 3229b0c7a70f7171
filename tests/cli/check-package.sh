#!/usr/bin/env bash
# check-package.sh DEB: the Debian package holds what it must and nothing it must not, declares
# what the window loads at run time, removes without a trace, and passes lintian when lintian is
# installed. Exits 77 (skipped) without dpkg-deb.
set -euo pipefail
deb=$1
command -v dpkg-deb >/dev/null || { echo "check-package: no dpkg-deb, skipped"; exit 77; }
failures=0
fail() { echo "check-package: $*" >&2; failures=$((failures + 1)); }

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
has() { grep -qx -- "$1" <<<"$files"; }
gui=0
has ./usr/bin/tarnwick-gui && gui=1

required=(
  ./usr/bin/tarnwick
  ./usr/share/man/man1/tarnwick.1.gz
  ./usr/share/bash-completion/completions/tarnwick
  ./usr/share/fish/vendor_completions.d/tarnwick.fish
  ./usr/share/doc/tarnwick/copyright
  ./usr/share/doc/tarnwick/changelog.gz
  ./usr/share/doc/tarnwick/examples/tarnwick-prune.service
  ./usr/share/doc/tarnwick/examples/tarnwick-prune.timer
  ./usr/share/tarnwick/installed-by-package
  ./usr/share/tarnwick/schema/common.schema.json
  ./usr/share/tarnwick/schema/scan.schema.json
  ./usr/share/tarnwick/schema/plan.schema.json
  ./usr/share/tarnwick/schema/prune.schema.json
)
if [ $gui = 1 ]; then
  required+=(
    ./usr/share/man/man1/tarnwick-gui.1.gz
    ./usr/share/applications/tarnwick.desktop
    ./usr/share/icons/hicolor/scalable/apps/tarnwick.svg
    ./usr/share/metainfo/com.tarnwick.Tarnwick.metainfo.xml
    ./usr/share/doc/tarnwick/MaterialIcons-LICENSE
  )
fi
for file in "${required[@]}"; do has "$file" || fail "missing $file"; done
# Where zsh looks by default on Debian.
has ./usr/share/zsh/vendor-completions/_tarnwick || fail "missing the zsh completion in vendor-completions"
# The manifest lists the staging folder's paths, and self-uninstall would act on it.
grep -q 'install-manifest' <<<"$files" && fail "the install manifest is packaged"
grep -v '^\./usr/' <<<"$files" | grep -q . && fail "files outside /usr: $(grep -v '^\./usr/' <<<"$files" | tr '\n' ' ')"

# Nothing runs at install or removal, and nothing is a conffile: apt-get remove leaves nothing.
members=$(dpkg-deb -I "$deb" | awk '/^ +[0-9]+ bytes,/ {print $NF}' | sort | tr '\n' ' ')
[ "$members" = "control md5sums " ] || fail "control members beyond control and md5sums: $members"

depends=$(dpkg-deb -f "$deb" Depends)
wanted=(libplist)
[ $gui = 1 ] && wanted+=(libqt6quick6 qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
                         qml6-module-qtquick-window qml6-module-qtqml-workerscript)
for name in "${wanted[@]}"; do grep -q "$name" <<<"$depends" || fail "Depends lacks $name: $depends"; done
grep -qx 'bash-completion' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks bash-completion"
# The Maintainer field is the one who signs the changelog's latest entry.
signer=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarnwick/changelog.gz | zcat |
         sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -n 1)
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$signer" ] ||
  fail "Maintainer '$(dpkg-deb -f "$deb" Maintainer)' is not the changelog's '$signer'"
# The symbol font is inside the window's binary, not a package of its own.
grep -q fonts-material <<<"$depends" && fail "Depends names the symbol font package: $depends"


scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
if [ $gui = 1 ]; then
  grep -q 'Apache License' "$scratch/root/usr/share/doc/tarnwick/MaterialIcons-LICENSE" || fail "the font's licence text is missing"
  grep -q 'MaterialIcons-Regular.ttf' "$scratch/root/usr/share/doc/tarnwick/copyright" || fail "copyright does not name the font"
fi
if command -v groff >/dev/null; then
  for page in "$scratch"/root/usr/share/man/man1/*.gz; do
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi
metainfo=$scratch/root/usr/share/metainfo/com.tarnwick.Tarnwick.metainfo.xml
if [ -f "$metainfo" ] && command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$scratch/appstream" 2>&1 || fail "appstreamcli: $(cat "$scratch/appstream")"
fi
# The packaged command runs from where it lands (in a scratch home and root, reading nothing else).
mkdir -p "$scratch/home"
version=$(env -i PATH=/usr/bin:/bin HOME="$scratch/home" "$scratch/root/usr/bin/tarnwick" --version --root "$scratch/home")
[ "$version" = "tarnwick $(dpkg-deb -f "$deb" Version)" ] || fail "tarnwick --version says '$version'"

if command -v lintian >/dev/null; then
  # Info and pedantic tags are advice; errors and warnings fail.
  lintian --fail-on error,warning "$deb" 2>"$scratch/lintian.err" >"$scratch/lintian" || fail "lintian: $(cat "$scratch/lintian")"
else
  echo "check-package: lintian is not installed, not run"
fi

if [ $failures -ne 0 ]; then
  echo "check-package: $failures problems in $deb" >&2
  exit 1
fi
echo "check-package: $deb is complete"
