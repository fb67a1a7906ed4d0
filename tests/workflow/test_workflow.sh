#!/usr/bin/env bash
# Installs polytab with the README's install block, then runs the README's
# snakemake commands for examples/workflow: the fixed model and the ABC table
# study, each with local cores and on a one-node SLURM cluster started here,
# and checks each report against polytab run once on all the study's
# simulations together; then that the cluster command stops, and fails, when
# SLURM cancels a chunk job, and cancels its queued jobs on Ctrl-C.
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
# The README's table has 1,000 rows: 12 jobs of 84 rows, the last of 76.
table_replicates=84
fixed_keys="chunks=$chunks replicates=$replicates"
table_keys="replicates=$table_replicates"

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in snakemake scrm sbatch slurmctld slurmd munged mungekey; do
  command -v "$tool" > /dev/null || fail "$tool not found (packages snakemake, scrm, slurm-wlm, munge)"
done

# snakemake's own Python, which has yaml (a #! line may be "env python3")
python=$(sed -n '1s/^#! *//p' "$(command -v snakemake)")
tmp=$(mktemp -d)
# munged refuses a socket under a directory that others cannot traverse.
chmod 755 "$tmp"
stamp=$tmp/stamp
touch "$stamp"
# The install goes to ~/.local: a HOME of the test's own.
real_home=$HOME
export HOME=$tmp/home
mkdir "$HOME"
daemons=()
logs=()
# the runs still going: name -> pid, which is also their process group
declare -A running

cleanup() {
  local status=$? pid
  # snakemake, told to stop, would wait for jobs that the cluster's end cancels
  for pid in "${running[@]}"; do
    kill -KILL -- "-$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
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

# The ```sh blocks of a markdown file, one file each, named by the line of the
# opening fence ($2/266.sh); prints "file<TAB>heading above it" for each.
sh_blocks() {
  awk -v dir="$2" '
    /^[[:space:]]*```sh[[:space:]]*$/ { inside = 1; text = ""; file = dir "/" NR ".sh"; next }
    inside && /^[[:space:]]*```/ {
      inside = 0
      printf "%s", text > file; close(file)
      print file "\t" heading
      next
    }
    inside { text = text $0 "\n"; next }
    /^#+ / { heading = $0 }
  ' "$1"
}

runs_snakemake() { awk '$1 == "snakemake" { found = 1 } END { exit !found }' "$1"; }

# Block $1's lines before its snakemake command: the copy, the cd, the table.
before_snakemake() { awk '$1 == "snakemake" { exit } { print }' "$1"; }

# The --config of block $1's snakemake command to the command's end, its
# continued lines joined: --config params=prior.tsv 'args=...'
config_of() {
  awk '
    $1 == "snakemake" { command = 1 }
    command { text = text " " $0; if (!sub(/\\$/, "", text)) exit }
    END { if (match(text, /[[:space:]]--config([[:space:]]|$)/)) print substr(text, RSTART + 1) }
  ' "$1"
}

# Block $1 (- for standard input) with the words $2 at the end of its
# snakemake command, that is of its last continued line.
append_to_command() {
  awk -v words="$2" '
    $1 == "snakemake" { command = 1 }
    command && !/\\$/ { if (words != "") $0 = $0 " " words; command = 0 }
    { print }
  ' "$1"
}

# Block $1 (- for standard input) with the test's keys $2 first in the
# --config list of its snakemake command, or in a --config of their own: a
# second --config would replace the block's list, not add to it.
with_config() {
  awk -v keys="$2" '
    $1 == "snakemake" { command = 1; listed = 0 }
    command && !listed && match($0, /[[:space:]]--config([[:space:]]|$)/) {
      # RSTART is at the blank before the 8 characters of --config
      $0 = substr($0, 1, RSTART + 8) " " keys substr($0, RSTART + 9)
      listed = 1
    }
    command && !/\\$/ { if (!listed) $0 = $0 " --config " keys; command = 0 }
    { print }
  ' "$1"
}

blocks=$tmp/blocks
mkdir "$blocks"
[ -f "$markdown" ] || fail "$markdown not found"
sh_blocks "$markdown" "$blocks" > "$blocks/index"
where() { echo "the \`\`\`sh block at line $(basename "$1" .sh) of $markdown"; }

# Which study a snakemake block runs: the fixed model or the table, with local
# cores, or either of them on SLURM. A block of another kind, or a second of
# one kind, fails the test, so that no snakemake block of the README goes
# unrun.
declare -A block
for file in "$blocks"/*.sh; do
  runs_snakemake "$file" || continue
  if grep -q -e '--cluster' "$file"; then
    kind=cluster
  elif grep -q -e '--cores' "$file" && grep -q '[[:space:]]params=' "$file"; then
    kind=table
  elif grep -q -e '--cores' "$file"; then
    kind=fixed
  else
    fail "$(where "$file") runs snakemake in a way this test does not run: $(cat "$file")"
  fi
  [ -z "${block[$kind]:-}" ] \
    || fail "$(where "$file") runs the $kind study as $(where "${block[$kind]}") does; this test runs one block of each kind"
  block[$kind]=$file
done
[ -n "${block[fixed]:-}" ] || fail "no \`\`\`sh block running snakemake --cores without a table in $markdown"
[ -n "${block[table]:-}" ] || fail "no \`\`\`sh block running snakemake --cores with params=<table> in $markdown"
[ -n "${block[cluster]:-}" ] || fail "no \`\`\`sh block running snakemake --cluster in $markdown"
# "from the same directory": the test runs it in each study's directory
if grep -q '^[[:space:]]*cd ' "${block[cluster]}"; then
  fail "$(where "${block[cluster]}") changes directory; it is run from a study's directory"
fi
table_config=$(config_of "${block[table]}")
table_file=$(sed -n 's/.*[[:space:]]params=\([^[:space:]]*\).*/\1/p' <<< " $table_config")

# polytab installed by the README's own block, in a directory where
# build-release is the build directory; the block's export puts it on PATH,
# and every run below finds it there, not in the build directory.
install_block=$(awk -F '\t' '$2 ~ /^#+ Quick start/ { print $1 }' "$blocks/index" \
  | xargs -r grep -l -e 'cmake --install' | head -1 || true)
[ -n "$install_block" ] || fail "no \`\`\`sh block with cmake --install under Quick start in $markdown"
mkdir "$tmp/install"
ln -s "$(dirname "$polytab")" "$tmp/install/build-release"
echo "== install (HOME=$HOME):"
sed 's/^/   /' "$install_block"
logs+=("$tmp/install.log")
# in a shell of its own, so that a failing line fails it; its PATH taken back
path=$(cd "$tmp/install" \
  && bash -euo pipefail -c 'source "$1" > "$2" 2>&1; printf %s "$PATH"' install "$install_block" "$tmp/install.log") \
  || fail "the install block failed"
PATH=$path
installed=$(command -v polytab || true)
[ "$installed" = "$HOME/.local/bin/polytab" ] \
  || fail "polytab on PATH is ${installed:-none}, not the one installed in $HOME/.local/bin"

# The script of run $1: a block with the test's small configuration. The
# cluster block runs from where a study's lines before snakemake lead, and
# with the table, with the table's --config.
script_of() {
  case $1 in
    local | requeued-local) with_config "${block[fixed]}" "$fixed_keys" ;;
    local-abc) with_config "${block[table]}" "$table_keys" ;;
    cluster | ended | interrupted | requeued)
      before_snakemake "${block[fixed]}"
      with_config "${block[cluster]}" "$fixed_keys"
      ;;
    cluster-abc)
      before_snakemake "${block[table]}"
      append_to_command "${block[cluster]}" "$table_config" | with_config - "$table_keys"
      ;;
    *) fail "no run $1" ;;
  esac
}

# Each run starts in a directory that holds a fresh copy of examples/workflow,
# as the repository does.
start_block() {
  local name=$1 bound=$2 dir=$tmp/$1
  mkdir -p "$dir/examples"
  cp -r "$root/examples/workflow" "$dir/examples/"
  script_of "$name" > "$dir.sh"
  echo "== $name:"
  sed 's/^/   /' "$dir.sh"
  logs+=("$dir.log")
  started[$name]=$SECONDS limit[$name]=$bound
  # In the background and in a process group of its own, so that a signal to
  # this script ends the whole run at once.
  (cd "$dir" && exec setsid timeout -k 5 "$bound" bash -euo pipefail "$dir.sh") > "$dir.log" 2>&1 &
  running[$name]=$!
}
declare -A started limit

# Waits for run $1; its exit status in $status.
wait_block() {
  status=0
  wait "${running[$1]}" || status=$?
  unset "running[$1]"
}
# timeout's status when it ended the run: TERM, or KILL 5 s later
timed_out() { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }

# Waits for run $1, which must succeed and leave one report.csv: its path in
# report[$1], its directory in study[$1].
finish_block() {
  local name=$1
  wait_block "$name"
  if timed_out; then fail "the $name run was still running after ${limit[$name]} s, killed"; fi
  [ "$status" -eq 0 ] || fail "the $name run failed"
  echo "== $name done ($((SECONDS - started[$name])) s)"
  report[$name]=$(find "$tmp/$name" -name report.csv)
  if [ -z "${report[$name]}" ] || [ "$(wc -l <<< "${report[$name]}")" -ne 1 ]; then
    fail "the $name run left not one report.csv but: ${report[$name]:-none}"
  fi
  study[$name]=$(dirname "${report[$name]}")
}
declare -A report study

# The chunk jobs of the run in $tmp/$1, "id state" each line.
chunk_jobs() {
  squeue -h --states=all -o '%i %T %j %Z' \
    | awk -v dir="$tmp/$1/" '$3 ~ /^snakejob\.chunk\./ && index($4 "/", dir) == 1 { print $1, $2 }'
}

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

# The local runs go on while the cluster starts, and the two cluster runs at
# once: jobs of each run are told apart by their directory.
start_block local 240
start_block local-abc 240
start=$SECONDS
start_cluster
echo "== SLURM node idle ($((SECONDS - start)) s)"
start_block cluster 240
start_block cluster-abc 240
finish_block local
finish_block local-abc

# The references, while the cluster runs go on.
read_config() {
  $python -c 'import sys, yaml; print(yaml.safe_load(open(sys.argv[1]))[sys.argv[2]])' \
    "$root/examples/workflow/config.yaml" "$1"
}
outgroup=$(read_config outgroup)
# chunk or row k gets the seed number seed * 2^32 + k
first_seed=$(($(read_config seed) << 32))
# Lines with 15 fields, $2 of them.
check_lines() {
  local lines bad
  lines=$(wc -l < "$1")
  [ "$lines" -eq "$2" ] || fail "polytab gave $lines lines for $2 replicates"
  bad=$(awk -F, 'NF != 15 { print NR ": " NF " fields" }' "$1" | head -3)
  [ -z "$bad" ] || fail "lines without 15 fields: $bad"
}

# The fixed model's: every chunk simulated as the workflow is meant to, each
# with its seed, concatenated, and polytab run once with identifiers
# 1 ... chunks*replicates.
samples=$(read_config samples)
args=$(read_config args)
label=$(read_config label)
value=$(read_config value)
for ((c = 0; c < chunks; c++)); do
  # shellcheck disable=SC2086 # args is a list of simulator arguments
  scrm "$samples" "$replicates" $args -seed $((first_seed + c))
done \
  | awk -v OFS='\t' -v label="$label" -v value="$value" -v n="$samples" \
      '/^\/\//{ print "//", label, value, n; skip = 1; next } /^segsites:/ { skip = 0 } !skip' \
  > "$tmp/all.ms" || fail "scrm for the reference failed"
seq 1 $((chunks * replicates)) > "$tmp/all.ids"
polytab "$tmp/all.ms" "$outgroup" "$tmp/all.ids" > "$tmp/expected.csv" \
  || fail "polytab on all the chunks' simulations together failed"
check_lines "$tmp/expected.csv" $((chunks * replicates))

# The table's: row k (from 0) of the table that the local run's block wrote
# simulated alone, with its seed and the README's args -t {theta} -r {rho} 1000,
# its // line given the row's label, value and nsam; all rows concatenated,
# and polytab run once with identifiers 1 ... rows.
start=$SECONDS
table=${study[local-abc]}/$table_file
[ -f "$table" ] || fail "no table ${table_file:-named} in ${study[local-abc]} (params= of $(where "${block[table]}"))"
rows=$(($(wc -l < "$table") - 1))
# awk on the table, its columns by name: $col["theta"]
# shellcheck disable=SC2016 # awk code
columns='BEGIN { FS = OFS = "\t" } NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }'
awk "$columns"' { print $col["nsam"], $col["theta"], $col["rho"] }' "$table" \
  | {
    k=$first_seed
    while read -r nsam theta rho; do
      scrm "$nsam" 1 -t "$theta" -r "$rho" 1000 -seed "$k" || exit
      k=$((k + 1))
    done
  } > "$tmp/table-sims.ms" || fail "scrm for the table's reference failed"
awk "$columns"' { print "//", $col["label"], $col["value"], $col["nsam"] }' "$table" > "$tmp/table.headers"
awk 'NR == FNR { header[FNR] = $0; next }
     /^\/\// { print header[++k]; skip = 1; next } /^segsites:/ { skip = 0 } !skip' \
  "$tmp/table.headers" "$tmp/table-sims.ms" > "$tmp/table.ms"
seq 1 "$rows" > "$tmp/table.ids"
polytab "$tmp/table.ms" "$outgroup" "$tmp/table.ids" > "$tmp/table-expected.csv" \
  || fail "polytab on all the table's simulations together failed"
check_lines "$tmp/table-expected.csv" "$rows"
echo "== the table's reference, $rows scrm calls ($((SECONDS - start)) s)"

finish_block cluster
finish_block cluster-abc

for name in local cluster; do
  diff "$tmp/expected.csv" "${report[$name]}" > "$tmp/$name.diff" || {
    head -20 "$tmp/$name.diff" >&2
    fail "the $name report.csv differs from polytab on all chunks at once (< expected, > $name)"
  }
done
cmp "${report[local]}" "${report[cluster]}" || fail "the local and the cluster report differ"

# The table's report line by line: the row number, the row's value as polytab
# prints numbers (%g, as awk does) and its label.
bad=$(awk -v report="${report[local-abc]}" "$columns"'
  { id = NR - 1
    if ((getline line < report) <= 0) { print "no line for row " id; bad = 1; exit }
    split(line, f, ",")
    if (f[1] != id || f[2] != sprintf("%g", $col["value"]) || f[3] != $col["label"]) {
      print "line " id ": " line " for the row " $0; bad = 1; exit
    }
  }
  END { if (!bad && (getline line < report) > 0) print "a line beyond the table: " line }' "$table")
[ -z "$bad" ] || fail "the local-abc report.csv against $table_file: $bad"
diff "$tmp/table-expected.csv" "${report[local-abc]}" > "$tmp/local-abc.diff" || {
  head -20 "$tmp/local-abc.diff" >&2
  fail "the local-abc report.csv differs from polytab on all the table's rows at once (< expected, > local-abc)"
}
cmp "${report[local-abc]}" "${report[cluster-abc]}" || fail "the local and the cluster report of the table differ"

# Every chunk job of each cluster run COMPLETED, its log in logs/chunk-<c>.out
# of the study's directory, and none left a slurm-<id>.out there.
table_jobs=$(((rows + table_replicates - 1) / table_replicates))
for run in "cluster $chunks" "cluster-abc $table_jobs"; do
  read -r name jobs <<< "$run"
  chunk_jobs "$name" > "$tmp/$name.jobs"
  ran=$(grep -c ' COMPLETED$' "$tmp/$name.jobs" || true)
  [ "$ran" -eq "$jobs" ] || fail "SLURM completed $ran chunk jobs of the $name run, not $jobs: $(cat "$tmp/$name.jobs")"
  found=$(find "${study[$name]}/logs" -mindepth 1 -printf '%P\n' 2> /dev/null | sort | paste -sd ' ' || true)
  expected=$(seq 0 $((jobs - 1)) | sed 's/.*/chunk-&.out/' | sort | paste -sd ' ')
  [ "$found" = "$expected" ] || fail "the $name run's logs/ holds ${found:-nothing}, not $expected"
  strays=$(find "${study[$name]}" -name 'slurm-*.out')
  [ -z "$strays" ] || fail "the $name run left SLURM's default logs: $strays"
done
# A job that SLURM ends itself writes none of the files by which snakemake
# otherwise learns of its end. The README's command must then fail, not wait:
# with the partition down the chunk jobs stay queued, one is cancelled, and the
# others run once it is up again.
bound=60
# Waits until every chunk job of run $1 is queued.
wait_queued() {
  local _
  for _ in $(seq 150); do
    [ "$(chunk_jobs "$1" | grep -c ' PENDING$' || true)" -eq "$chunks" ] && return
    kill -0 "${running[$1]}" 2> /dev/null || break
    sleep 0.2
  done
  fail "the $1 run did not queue $chunks chunk jobs: $(chunk_jobs "$1")"
}
partition() { scontrol update PartitionName=main State="$1" || fail "scontrol update PartitionName=main State=$1 failed"; }

start=$SECONDS
partition DOWN
start_block ended "$bound"
wait_queued ended
victim=$(chunk_jobs ended | awk 'NR == 1 { print $1 }')
scancel "$victim" || fail "scancel $victim failed"
partition UP
wait_block ended
if timed_out; then fail "snakemake hangs: still running $bound s after SLURM cancelled chunk job $victim, killed"; fi
echo "   (SLURM cancelled job $victim; snakemake exited with $status after $((SECONDS - start)) s)"
[ "$status" -ne 0 ] || fail "snakemake succeeded although SLURM cancelled chunk job $victim"
grep -q "cluster_jobid: $victim\$" "$tmp/ended.log" || fail "snakemake did not report chunk job $victim as failed"
[ -z "$(find "$tmp/ended" -name report.csv)" ] || fail "snakemake joined a report without chunk job $victim"

# Ctrl-C stops snakemake at once and cancels the jobs it queued, which it
# otherwise leaves to run.
start=$SECONDS
partition DOWN
start_block interrupted "$bound"
wait_queued interrupted
# SIGINT to snakemake alone: timeout, which a terminal's Ctrl-C would also
# reach, kills what is left 5 s after passing a signal on.
snakemake_pid=$(pgrep -s "${running[interrupted]}" -x snakemake || true)
[ "$(wc -w <<< "$snakemake_pid")" -eq 1 ] || fail "not one snakemake process in the interrupted run: $snakemake_pid"
kill -INT "$snakemake_pid"
wait_block interrupted
partition UP
if timed_out; then fail "snakemake hangs: still running $bound s after Ctrl-C, killed"; fi
echo "   (Ctrl-C; snakemake exited with $status after $((SECONDS - start)) s)"
left=$(chunk_jobs interrupted | grep -v ' CANCELLED$' | paste -sd ' ' || true)
[ -z "$left" ] || fail "chunk jobs that snakemake did not cancel on Ctrl-C: $left"

# A chunk job whose node fails is requeued by SLURM (its default) and run
# again from the start; the report must still be right. A node that fails
# kills every process on it at once, with no time to clean up: here every
# process of one running chunk job, its slurmstepd included, is killed with
# SIGKILL while its polytab writes, and `scontrol requeue` then does what
# slurmctld does on a node failure. (`scontrol requeue` alone sends SIGTERM
# first, on which snakemake inside the job deletes its half-written output.)
# SLURM holds a requeued job some two minutes (BeginTime): StartTime=now
# ends the wait.
requeue_case() {
  # script_of reads it: two jobs, each some seconds of real work, long
  # enough to be caught while writing
  local fixed_keys="chunks=2 replicates=100000"
  local bound=120 dir=$tmp/requeued start=$SECONDS pid cwd victim= job= id ids stepd pids state _
  partition UP
  # the reference, the same study with local cores, alongside
  start_block requeued-local "$bound"
  start_block requeued "$bound"
  # the run's first polytab, found by its working directory: its output is
  # then open, and being written
  for _ in $(seq 600); do
    for pid in $(pgrep -x polytab || true); do
      cwd=$(readlink "/proc/$pid/cwd" 2> /dev/null || true)
      [[ $cwd == "$dir/"* ]] && { victim=$pid; break 2; }
    done
    kill -0 "${running[requeued]}" 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$victim" ] || fail "no polytab of the requeued run ran: $(chunk_jobs requeued)"
  for id in $(chunk_jobs requeued | awk '$2 == "RUNNING" { print $1 }'); do
    ids=$(scontrol listpids "$id" 2> /dev/null | awk 'NR > 1 { print $1 }')
    grep -qx "$victim" <<< "$ids" && { job=$id; break; }
  done
  [ -n "$job" ] || fail "polytab $victim is in no running chunk job: $(chunk_jobs requeued)"
  # slurmstepd is the parent of the batch script (local id 0)
  stepd=$(ps -o ppid= -p "$(scontrol listpids "$job" | awk '$4 == 0 { print $1 }')" | tr -d ' ')
  [ "$(ps -o comm= -p "$stepd")" = slurmstepd ] || fail "no slurmstepd above chunk job $job"
  pids="$stepd $ids"
  # stopped first, so that none of them sees the others die
  # shellcheck disable=SC2086 # a list of pids
  kill -STOP $pids 2> /dev/null || true
  # shellcheck disable=SC2086
  kill -KILL $pids 2> /dev/null || true
  scontrol requeue "$job" || fail "scontrol requeue $job failed"
  for _ in $(seq 150); do
    state=$(squeue -h -j "$job" -o '%T %r' 2> /dev/null || true)
    [ "$state" = "PENDING BeginTime" ] && break
    sleep 0.2
  done
  [ "$state" = "PENDING BeginTime" ] || fail "chunk job $job, killed and requeued, is \"$state\", not PENDING (BeginTime)"
  scontrol update JobId="$job" StartTime=now || fail "scontrol update JobId=$job StartTime=now failed"
  wait_block requeued
  if timed_out; then fail "snakemake hangs: still running $bound s after chunk job $job was requeued, killed"; fi
  echo "   (chunk job $job killed and requeued; snakemake exited with $status after $((SECONDS - start)) s)"
  [ "$status" -eq 0 ] || fail "snakemake failed ($status) after SLURM requeued chunk job $job"
  scontrol show job "$job" | grep -q 'Restarts=1 ' || fail "chunk job $job did not run again: $(scontrol show job "$job")"
  state=$(chunk_jobs requeued | grep -v ' COMPLETED$' | paste -sd ' ' || true)
  [ -z "$state" ] || fail "chunk jobs of the requeued run not COMPLETED: $state"
  finish_block requeued-local
  cmp "${report[requeued-local]}" "$(find "$dir" -name report.csv)" \
    || fail "the report after chunk job $job was requeued differs from the local one (a killed attempt's output kept?)"
}

requeue_case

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

# The cluster and the install lived in $tmp only.
outside=$(find /etc /run /var "$real_home/.local" -xdev -newer "$stamp" \
  \( -path '*slurm*' -o -path '*munge*' -o -name 'polytab*' \) -print 2> /dev/null || true)
[ -z "$outside" ] || fail "files changed outside $tmp: $outside"

echo "PASS: the installed polytab; $chunks chunks of $replicates replicates and a table of $rows rows in $table_jobs jobs, local and on SLURM, each equal to one polytab run"
