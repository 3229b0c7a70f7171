#!/usr/bin/env bash
# ansible-test.sh TARNWICK SOURCE_DIR: the collection in packaging/ansible, built and installed into
# a scratch folder, run by the real ansible-playbook against three hosts that are local connections,
# each with its own scratch home and --root (the third's root is missing, so it fails). Skips (77)
# without ansible-playbook.
set -uo pipefail
tarnwick=$1
source_dir=$2
here=$source_dir/tests/ansible
command -v ansible-playbook >/dev/null && command -v ansible-galaxy >/dev/null || {
  echo "ansible-playbook is not installed: skipped"
  exit 77
}

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
# Ansible keeps its own files under HOME and its temporary folders: all inside the scratch folder.
export HOME=$scratch/controller ANSIBLE_HOME=$scratch/controller/.ansible
export ANSIBLE_LOCAL_TEMP=$scratch/tmp ANSIBLE_REMOTE_TEMP=$scratch/tmp
export ANSIBLE_COLLECTIONS_PATH=$scratch/collections
export ANSIBLE_CONFIG=$scratch/ansible.cfg
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_DEPRECATION_WARNINGS=0
export ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_LOCALHOST_WARNING=0
mkdir -p "$HOME" "$scratch/tmp" "$scratch/results"
printf "[defaults]\n" >"$ANSIBLE_CONFIG"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

ansible-galaxy collection build --output-path "$scratch" "$source_dir/packaging/ansible" >"$scratch/build.log" 2>&1 &&
  ansible-galaxy collection install -p "$scratch/collections" "$scratch"/tarnwick-cleaner-*.tar.gz \
    >>"$scratch/build.log" 2>&1 || { cat "$scratch/build.log"; exit 1; }

inventory=$scratch/inventory.ini
{
  echo "[lab]"
  for host in gpu1 gpu2 broken; do
    mkdir -p "$scratch/$host/home"
    [ "$host" = broken ] || mkdir -p "$scratch/$host/root"
    echo "$host ansible_connection=local tarnwick_executable=$tarnwick tarnwick_root=$scratch/$host/root tarnwick_home=$scratch/$host/home"
  done
} >"$inventory"
python3 "$here/plant-home.py" "$scratch/gpu1/home" one
python3 "$here/plant-home.py" "$scratch/gpu2/home" two

step() {  # step NAME [ansible-playbook arguments...]: runs step.yml, outcomes in results/NAME
  local name=$1
  shift
  mkdir -p "$scratch/results/$name"
  ansible-playbook -i "$inventory" "$here/step.yml" -e "results=$scratch/results/$name" "$@" \
    >"$scratch/results/$name.log" 2>&1
  return 0
}
expect() {  # expect NAME HOST=OUTCOME...
  local name=$1
  shift
  python3 "$here/check-outcomes.py" "$scratch/results/$name" "$@" || {
    fail "$name"
    tail -n 30 "$scratch/results/$name.log"
  }
}
snapshot() { (cd "$scratch" && find gpu1 gpu2 -printf '%p %y %s %T@\n' | sort); }

# The report across hosts adds up to each host's own scan; the failed host does not stop it.
ansible-playbook -i "$inventory" "$source_dir/packaging/ansible/playbooks/report.yml" \
  -e "tarnwick_report_dir=$scratch/report" >"$scratch/report.log" 2>&1
[ -s "$scratch/report/tarnwick-report.html" ] || fail "report: no web page"
for host in gpu1 gpu2; do
  HOME=$scratch/$host/home "$tarnwick" --root "$scratch/$host/root" --quiet scan --json >"$scratch/$host.scan.json"
done
python3 "$here/check-report.py" "$scratch/report/tarnwick-report.csv" gpu1="$scratch/gpu1.scan.json" \
  gpu2="$scratch/gpu2.scan.json" || { fail "report"; tail -n 30 "$scratch/report.log"; }

# Check mode returns the plan and changes nothing.
before=$(snapshot)
step check-delete --check -e step_action=model_delete -e step_model=tinyllama
expect check-delete gpu1=changed+plan gpu2=changed+plan broken=failed
[ "$before" = "$(snapshot)" ] || fail "check mode changed the hosts' files"

# A deletion changes once; the same task again changes nothing.
step delete -e step_action=model_delete -e step_model=tinyllama
expect delete gpu1=changed gpu2=changed broken=failed
[ ! -e "$scratch/gpu1/home/.ollama/models/manifests/registry.ollama.ai/library/tinyllama/latest" ] ||
  fail "the model is still there"
step delete-again -e step_action=model_delete -e step_model=tinyllama
expect delete-again gpu1=unchanged gpu2=unchanged broken=failed

step reclaim -e step_action=reclaim
expect reclaim gpu1=changed gpu2=changed broken=failed
step reclaim-again -e step_action=reclaim
expect reclaim-again gpu1=unchanged gpu2=unchanged broken=failed

# A prune by policy: check mode shows the plan and changes nothing; the prune removes the year-old
# model; the same prune again finds nothing.
before=$(snapshot)
step check-prune --check -e step_action=prune -e step_unused_for=180d
expect check-prune gpu1=changed+plan gpu2=changed+plan broken=failed
[ "$before" = "$(snapshot)" ] || fail "check mode changed the hosts' files"
step prune -e step_action=prune -e step_unused_for=180d
expect prune gpu1=changed gpu2=changed broken=failed
[ ! -e "$scratch/gpu2/home/.cache/huggingface/hub/models--org--tiny-two" ] || fail "the unused model is still there"
step prune-again -e step_action=prune -e step_unused_for=180d
expect prune-again gpu1=unchanged gpu2=unchanged broken=failed

# The collection's own checks that run without a network: byte-compiling and shebangs, and
# ansible-lint where it is installed.
checked=$scratch/checked/ansible_collections/tarnwick/cleaner
mkdir -p "$checked" && cp -r "$source_dir/packaging/ansible/." "$checked"
(cd "$checked" && git init -q . && ansible-test sanity --local --python "$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')" \
  --test compile --test shebang) >"$scratch/sanity.log" 2>&1 || { fail "ansible-test sanity"; cat "$scratch/sanity.log"; }
if command -v ansible-lint >/dev/null; then
  (cd "$checked" && ANSIBLE_COLLECTIONS_PATH=$scratch/checked ansible-lint --offline --nocolor) >"$scratch/lint.log" 2>&1 ||
    { fail "ansible-lint"; cat "$scratch/lint.log"; }
fi

[ "$failures" -eq 0 ] && echo "ansible: all passed"
[ "$failures" -eq 0 ]
