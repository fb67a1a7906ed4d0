#!/usr/bin/env bash
# Runs the README's snakemake commands for examples/workflow, once with local
# cores and once on a one-node SLURM cluster started here, and checks both
# reports against polytab run once on all the chunks' simulations together;
# then that the cluster command stops, and fails, when SLURM cancels a chunk
# job, and cancels its queued jobs on Ctrl-C.
#
#   test_workflow.sh <polytab binary> <repo root> [markdown file, default README.md]
set -euo pipefail

polytab=$(realpath "$1")
root=$(realpath "$2")
markdown=${3:-$root/README.md}
# 12 chunks, so that a join in lexicographic order (0, 1, 10, 11, 2, ...)
# differs from chunk order.
chunks=12
replicates=5

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in snakemake scrm sbatch slurmctld slurmd munged mungekey; do
  command -v "$tool" > /dev/null || fail "$tool not found (packages snakemake, scrm, slurm-wlm, munge)"
done

PATH=$(dirname "$polytab"):$PATH
export PATH
# snakemake's own Python, which has yaml (a #! line may be "env python3")
python=$(sed -n '1s/^#! *//p' "$(command -v snakemake)")
tmp=$(mktemp -d)
# munged refuses a socket under a directory that others cannot traverse.
chmod 755 "$tmp"
stamp=$tmp/stamp
touch "$stamp"
daemons=()
logs=()
running=

cleanup() {
  local status=$?
  # snakemake, told to stop, would wait for jobs that the cluster's end cancels
  [ -z "$running" ] || { kill -KILL -- "-$running" 2> /dev/null; wait "$running" 2> /dev/null; } || true
  if [ -n "${SLURM_CONF:-}" ] && [ -e "$SLURM_CONF" ]; then
    # Jobs still running would outlive slurmd, whose steps are their own processes.
    timeout 10 scancel --user="$(id -un)" 2> /dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue -h 2> /dev/null)" ] && break
      sleep 0.2
    done
  fi
  local i
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    kill "${daemons[i]}" 2> /dev/null || true
    wait "${daemons[i]}" 2> /dev/null || true
  done
  if [ "$status" -ne 0 ]; then
    for log in "${logs[@]}"; do
      [ -s "$log" ] && { echo "--- $log"; cat "$log"; } >&2
    done
  fi
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The ```sh blocks of a markdown file that run snakemake, one file each:
# $2/1.sh, $2/2.sh, ...
snakemake_blocks() {
  awk -v dir="$2" '
    /^[[:space:]]*```sh[[:space:]]*$/ { inside = 1; text = ""; runs = 0; next }
    inside && /^[[:space:]]*```/ {
      inside = 0
      if (runs) { file = dir "/" ++n ".sh"; printf "%s", text > file; close(file) }
      next
    }
    inside { text = text $0 "\n"; if ($1 == "snakemake") runs = 1 }
  ' "$1"
}

# Appends the test's small configuration to the block's snakemake command,
# at the end of its last continued line.
with_small_config() {
  awk -v extra=" --config chunks=$chunks replicates=$replicates" '
    $1 == "snakemake" { command = 1 }
    command && !/\\$/ { $0 = $0 extra; command = 0 }
    { print }
  ' "$1"
}

blocks=$tmp/blocks
mkdir "$blocks"
[ -f "$markdown" ] || fail "$markdown not found"
snakemake_blocks "$markdown" "$blocks"
local_block=$(grep -l -e '--cores' "$blocks"/*.sh | head -1 || true)
cluster_block=$(grep -l -e '--cluster' "$blocks"/*.sh | head -1 || true)
[ -n "$local_block" ] || fail "no \`\`\`sh block running snakemake --cores in $markdown"
[ -n "$cluster_block" ] || fail "no \`\`\`sh block running snakemake --cluster in $markdown"

# Each run starts in a directory that holds a fresh copy of examples/workflow,
# as the repository does. A block that does not cd runs from the directory the
# local block's lines before snakemake lead to ("from the same directory").
start_block() {
  local name=$1 block=$2 bound=$3 dir=$tmp/$1
  mkdir -p "$dir/examples"
  cp -r "$root/examples/workflow" "$dir/examples/"
  {
    if ! grep -q '^[[:space:]]*cd ' "$block"; then
      awk '$1 == "snakemake" { exit } { print }' "$local_block"
    fi
    with_small_config "$block"
  } > "$dir.sh"
  echo "== $name:"
  sed 's/^/   /' "$dir.sh"
  logs+=("$dir.log")
  # In the background and in a process group of its own, so that a signal to
  # this script ends the whole run at once.
  (cd "$dir" && exec setsid timeout -k 5 "$bound" bash -euo pipefail "$dir.sh") > "$dir.log" 2>&1 &
  running=$!
}

# Waits for the run start_block started; its exit status in $status.
wait_block() {
  status=0
  wait "$running" || status=$?
  running=
}

run_block() {
  local name=$1 dir=$tmp/$1 start=$SECONDS
  start_block "$@" 240
  wait_block
  [ "$status" -eq 0 ] || fail "the $name run failed"
  echo "   ($((SECONDS - start)) s)"
  report[$name]=$(find "$dir" -name report.csv)
  if [ -z "${report[$name]}" ] || [ "$(wc -l <<< "${report[$name]}")" -ne 1 ]; then
    fail "the $name run left not one report.csv but: ${report[$name]:-none}"
  fi
}
declare -A report

run_block local "$local_block"

# A one-node SLURM cluster of this machine, every file of it and of its munged
# in $tmp, on free ports.
start_cluster() {
  local m=$tmp/munge s=$tmp/slurm node ports
  mkdir -p "$m" "$s/state" "$s/spool"
  mungekey --create --keyfile="$m/munge.key" > /dev/null
  logs+=("$m/munged.log")
  munged --foreground --socket="$m/socket" --key-file="$m/munge.key" --pid-file="$m/munged.pid" \
    --log-file="$m/munged.log" --seed-file="$m/munged.seed" 2>> "$m/munged.log" &
  daemons+=($!)
  for _ in $(seq 50); do
    [ -S "$m/socket" ] && break
    sleep 0.1
  done
  [ -S "$m/socket" ] || fail "munged did not start"

  node=$(hostname -s)
  ports=$($python -c '
import socket
sockets = [socket.socket() for _ in range(3)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))')
  # the third port stays closed: a slurmctld that does not answer
  read -r ctld_port d_port closed_port <<< "$ports"
  export SLURM_CONF=$s/slurm.conf
  cat > "$SLURM_CONF" <<EOF
ClusterName=polytabtest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$m/socket
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/slurmctld.log
SlurmdLogFile=$s/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
ReturnToService=2
# long enough for squeue to list the finished jobs afterwards
MinJobAge=600
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.9) }' /proc/meminfo) State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
  logs+=("$s/slurmctld.log" "$s/slurmd.log" "$s/daemons.out")
  slurmctld -D -i -f "$SLURM_CONF" >> "$s/daemons.out" 2>&1 &
  daemons+=($!)
  slurmd -D -N "$node" -f "$SLURM_CONF" >> "$s/daemons.out" 2>&1 &
  daemons+=($!)
  for _ in $(seq 100); do
    [ "$(sinfo -h -N -o %t 2> /dev/null)" = idle ] && return
    sleep 0.2
  done
  fail "the SLURM node is not idle after 20 s: $(sinfo -N 2>&1)"
}

start=$SECONDS
start_cluster
echo "== SLURM node idle ($((SECONDS - start)) s)"
run_block cluster "$cluster_block"
squeue -h --states=all -o '%j %T' > "$tmp/jobs"
ran=$(grep -c '^snakejob\.chunk\..* COMPLETED$' "$tmp/jobs" || true)
[ "$ran" -eq "$chunks" ] \
  || fail "SLURM completed $ran chunk jobs, not $chunks: $(cat "$tmp/jobs")"

# The reference: every chunk simulated as the workflow is meant to, with seed
# c, concatenated, and polytab run once with identifiers 1 ... chunks*replicates.
read_config() {
  $python -c 'import sys, yaml; print(yaml.safe_load(open(sys.argv[1]))[sys.argv[2]])' \
    "$root/examples/workflow/config.yaml" "$1"
}
samples=$(read_config samples)
outgroup=$(read_config outgroup)
args=$(read_config args)
label=$(read_config label)
value=$(read_config value)
for ((c = 0; c < chunks; c++)); do
  # shellcheck disable=SC2086 # args is a list of simulator arguments
  scrm "$samples" "$replicates" $args -seed "$c"
done \
  | awk -v OFS='\t' -v label="$label" -v value="$value" -v n="$samples" \
      '/^\/\//{ print "//", label, value, n; skip = 1; next } /^segsites:/ { skip = 0 } !skip' \
  > "$tmp/all.ms" || fail "scrm for the reference failed"
seq 1 $((chunks * replicates)) > "$tmp/all.ids"
polytab "$tmp/all.ms" "$outgroup" "$tmp/all.ids" > "$tmp/expected.csv" \
  || fail "polytab on all the chunks' simulations together failed"

lines=$(wc -l < "$tmp/expected.csv")
[ "$lines" -eq $((chunks * replicates)) ] \
  || fail "polytab gave $lines lines for $((chunks * replicates)) replicates"
bad=$(awk -F, 'NF != 15 { print NR ": " NF " fields" }' "$tmp/expected.csv" | head -3)
[ -z "$bad" ] || fail "lines without 15 fields: $bad"
for name in local cluster; do
  diff "$tmp/expected.csv" "${report[$name]}" > "$tmp/$name.diff" || {
    head -20 "$tmp/$name.diff" >&2
    fail "the $name report.csv differs from polytab on all chunks at once (< expected, > $name)"
  }
done
cmp "${report[local]}" "${report[cluster]}" || fail "the local and the cluster report differ"

# A job that SLURM ends itself writes none of the files by which snakemake
# otherwise learns of its end. The README's command must then fail, not wait:
# with the partition down the chunk jobs stay queued, one is cancelled, and the
# others run once it is up again.
bound=60
# The chunk jobs of the run in $tmp/$1, "id state" each line.
chunk_jobs() {
  squeue -h --states=all -o '%i %T %j %Z' \
    | awk -v dir="$tmp/$1/" '$3 ~ /^snakejob\.chunk\./ && index($4 "/", dir) == 1 { print $1, $2 }'
}
# Waits until every chunk job of run $1 is queued.
wait_queued() {
  local _
  for _ in $(seq 150); do
    [ "$(chunk_jobs "$1" | grep -c ' PENDING$' || true)" -eq "$chunks" ] && return
    kill -0 "$running" 2> /dev/null || break
    sleep 0.2
  done
  fail "the $1 run did not queue $chunks chunk jobs: $(chunk_jobs "$1")"
}
# timeout's status when it ended the run: TERM, or KILL 5 s later
timed_out() { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }
partition() { scontrol update PartitionName=main State="$1" || fail "scontrol update PartitionName=main State=$1 failed"; }

start=$SECONDS
partition DOWN
start_block ended "$cluster_block" "$bound"
wait_queued ended
victim=$(chunk_jobs ended | awk 'NR == 1 { print $1 }')
scancel "$victim" || fail "scancel $victim failed"
partition UP
wait_block
if timed_out; then fail "snakemake hangs: still running $bound s after SLURM cancelled chunk job $victim, killed"; fi
echo "   (SLURM cancelled job $victim; snakemake exited with $status after $((SECONDS - start)) s)"
[ "$status" -ne 0 ] || fail "snakemake succeeded although SLURM cancelled chunk job $victim"
grep -q "cluster_jobid: $victim\$" "$tmp/ended.log" || fail "snakemake did not report chunk job $victim as failed"
[ -z "$(find "$tmp/ended" -name report.csv)" ] || fail "snakemake joined a report without chunk job $victim"

# Ctrl-C stops snakemake at once and cancels the jobs it queued, which it
# otherwise leaves to run.
start=$SECONDS
partition DOWN
start_block interrupted "$cluster_block" "$bound"
wait_queued interrupted
# SIGINT to snakemake alone: timeout, which a terminal's Ctrl-C would also
# reach, kills what is left 5 s after passing a signal on.
snakemake_pid=$(pgrep -s "$running" -x snakemake || true)
[ "$(wc -w <<< "$snakemake_pid")" -eq 1 ] || fail "not one snakemake process in the interrupted run: $snakemake_pid"
kill -INT "$snakemake_pid"
wait_block
partition UP
if timed_out; then fail "snakemake hangs: still running $bound s after Ctrl-C, killed"; fi
echo "   (Ctrl-C; snakemake exited with $status after $((SECONDS - start)) s)"
left=$(chunk_jobs interrupted | grep -v ' CANCELLED$' | paste -sd ' ' || true)
[ -z "$left" ] || fail "chunk jobs that snakemake did not cancel on Ctrl-C: $left"

# The status script on its own: a job that slurmctld does not know is not
# reported as done, and a slurmctld that does not answer for a moment does
# not end the run.
status_script=$root/examples/workflow/slurm-status
unknown=$(($(squeue -h --states=all -o %i | sort -n | tail -1) + 1000))
answer=$("$status_script" "$unknown") || fail "slurm-status $unknown failed"
[ "$answer" = failed ] || fail "slurm-status says $answer for job $unknown, which slurmctld does not know"
sed -e "s/^SlurmctldPort=.*/SlurmctldPort=$closed_port/" "$SLURM_CONF" > "$tmp/unreachable.conf"
echo MessageTimeout=1 >> "$tmp/unreachable.conf"
answer=$(SLURM_CONF=$tmp/unreachable.conf "$status_script" "$victim") || fail "slurm-status with slurmctld unreachable failed"
[ "$answer" = running ] || fail "slurm-status says $answer for job $victim while slurmctld does not answer"

# The cluster lived in $tmp only.
outside=$(find /etc /run /var -xdev -newer "$stamp" \( -path '*slurm*' -o -path '*munge*' \) -print 2> /dev/null || true)
[ -z "$outside" ] || fail "files changed outside $tmp: $outside"

echo "PASS: $chunks chunks of $replicates replicates, local and on SLURM, equal to one polytab run"
