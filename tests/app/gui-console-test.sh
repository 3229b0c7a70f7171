#!/usr/bin/env bash
# gui-console-test.sh GUI VERSION: the window's program answers on a console without a display:
# --version, -V and --help work, and with no display it says so in one line and exits 1.
set -uo pipefail
gui=$1
version=$2
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

holds() {  # holds FILE LINE: FILE has LINE, or is empty when LINE is
  if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -qxF -- "$2" "$1"; fi
}

ends_with() {  # ends_with FILE LINE: LINE is the last line of FILE (the toolkit may warn before it)
  [ "$(tail -n 1 "$1")" = "$2" ]
}

check() {  # check NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR [VAR=VALUE...] -- ARGS...
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  local environment=()
  while [ "$1" != "--" ]; do environment+=("$1"); shift; done
  shift
  env -i HOME="$scratch" PATH=/usr/bin:/bin "${environment[@]}" "$gui" --root "$scratch" "$@" \
    >"$scratch/out" 2>"$scratch/err"
  local got=$?
  if [ "$got" != "$status" ] || ! holds "$scratch/out" "$out" || ! holds "$scratch/err" "$err" ||
     { [ -n "$err" ] && ! ends_with "$scratch/err" "$err"; } ||
     { [ "$name" = "no display" ] && [ "$(grep -c . "$scratch/err")" != 1 ]; }; then
    echo "FAIL $name: status $got (wanted $status)"
    echo "  stdout:"; sed 's/^/    /' "$scratch/out"
    echo "  stderr:"; sed 's/^/    /' "$scratch/err"
    failures=$((failures + 1))
  fi
}

no_display="tarnwick-gui: no display: set DISPLAY or WAYLAND_DISPLAY, or use the tarnwick command"
check "version" 0 "tarnwick-gui $version" "" -- --version
check "short version" 0 "tarnwick-gui $version" "" -- -V
check "help" 0 "Usage: tarnwick-gui [--root DIR] [Qt options]" "" -- --help
check "no display" 1 "" "$no_display" --
# A display that is named but cannot be reached: the toolkit's abort becomes the same line.
check "unreachable display" 1 "" "$no_display" DISPLAY=:97531 QT_QPA_PLATFORM=xcb --

[ "$failures" = 0 ] && echo "tarnwick-gui on a console: all checks passed"
exit $((failures > 0))
