#!/usr/bin/env bash
# `tarnwick reclaim clean ollama-orphans` on N orphan blobs of a planted Ollama store, deleting and
# with --trash, side by side, N = 250, 500, 1,000, 2,000, the median of ROUNDS runs each; prints the
# seconds and the trash/delete ratio. Everything lives in a scratch folder: its own HOME, a system
# root (--root) and fakes for the programs the scan would ask.
#   bench/reclaim-trash-vs-delete.sh build/release/src/cli/tarnwick [ROUNDS]
set -euo pipefail
tarnwick=$(realpath "$1")
rounds=${2:-5}
scratch=$(mktemp -d /tmp/tarnwick-bench-reclaim-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/fakes" "$scratch/root"
for tool in ollama ps systemctl docker npm pgrep launchctl; do
  printf '#!/bin/sh\nexit 1\n' >"$scratch/fakes/$tool"
  chmod +x "$scratch/fakes/$tool"
done

plant() {  # HOME COUNT: one model, COUNT blobs no manifest names, written days ago
  python3 - "$1" "$2" <<'PY'
import os, sys, time
home, count = sys.argv[1], int(sys.argv[2])
store = home + "/.ollama/models"
os.makedirs(store + "/blobs")
os.makedirs(store + "/manifests/registry.ollama.ai/library/m")
config = "f" * 64
open(store + "/blobs/sha256-" + config, "w").write("c")
open(store + "/manifests/registry.ollama.ai/library/m/latest", "w").write(
    '{"config":{"digest":"sha256:' + config + '","size":1},"layers":[]}')
old = time.time() - 3 * 86400
for i in range(count):
    path = store + "/blobs/sha256-%064x" % (i + 1)
    open(path, "w").write("x" * 100)
    os.utime(path, (old, old))
PY
}

once() {  # COUNT [--trash]: seconds of one clean
  rm -rf "$scratch/home" && mkdir "$scratch/home"
  plant "$scratch/home" "$1"
  local start end
  start=$(date +%s.%N)
  HOME="$scratch/home" PATH="$scratch/fakes:/usr/bin:/bin" \
    "$tarnwick" reclaim clean ollama-orphans ${2:-} --yes --root "$scratch/root" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%8s %10s %10s %7s\n' entries delete trash ratio
for count in 250 500 1000 2000; do
  deletes=() trashes=()
  for _ in $(seq "$rounds"); do
    deletes+=("$(once "$count")")
    trashes+=("$(once "$count" --trash)")
  done
  d=$(printf '%s\n' "${deletes[@]}" | median)
  t=$(printf '%s\n' "${trashes[@]}" | median)
  printf '%8d %10.3f %10.3f %7.2f\n' "$count" "$d" "$t" "$(echo "$t / $d" | bc -l)"
done
