#!/usr/bin/env bash
# What config.yaml and the params table do in examples/workflow, run with
# snakemake and scrm on local cores:
#  - an edit of each key, or of the table, reruns the chunks it changes and
#    only those, and gives the report of a fresh copy run with the edit;
#  - seeds: a study is reproducible, chunk or row k gets seed * 2^32 + k,
#    and the default configuration gives today's report;
#  - a table whose rows differ in everything, against scrm and polytab run
#    here without the Snakefile; table cells reach scrm as words, never code;
#  - a bad table or config stops snakemake, before any job, with its message;
#  - the join of 10,000 chunks under a command-line limit that they exceed.
#
#   test_config.sh <polytab binary> <repo root>
set -euo pipefail

polytab=$(realpath "$1")
root=$(realpath "$2")
workflow=$root/examples/workflow

fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in snakemake scrm; do
  command -v "$tool" > /dev/null || fail "$tool not found (packages snakemake, scrm)"
done
for result in .snakemake chunks logs report.csv; do
  [ ! -e "$workflow/$result" ] || fail "$workflow/$result: examples/workflow holds a run's results, which every copy here would start with"
done
have_ms=
command -v ms > /dev/null && have_ms=1

PATH=$(dirname "$polytab"):$PATH
export PATH
# snakemake's own Python, which has yaml (a #! line may be "env python3")
python=$(sed -n '1s/^#! *//p' "$(command -v snakemake)")
tmp=$(mktemp -d)
start=$SECONDS
# snakemake's source cache (~/.cache/snakemake), which a stopped run leaves
# behind, and every temporary file in $tmp
export XDG_CACHE_HOME=$tmp/cache TMPDIR=$tmp

# Every case runs in the background in a process group of its own (set -m),
# so that an early end can stop its snakemake and scrm too.
set -m
declare -A case_of=() case_start=()
cleanup() {
  local status=$? pid
  for pid in "${!case_of[@]}"; do
    kill -TERM -- "-$pid" 2> /dev/null || true
  done
  for pid in "${!case_of[@]}"; do
    wait "$pid" 2> /dev/null || true
  done
  rm -rf "$tmp"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The README's command, in a directory.
smk() {
  local dir=$1
  shift
  (cd "$dir" && snakemake --cores 2 "$@")
}

# A fresh copy of examples/workflow, as a user starts a study.
new_copy() {
  mkdir -p "$1"
  cp -r "$workflow/." "$1"
}

# Sets a key of config.yaml in the current directory, with sed, as a user would.
set_key() {
  sed -i "s/^$1: .*/$1: $2/" config.yaml
  grep -qxF "$1: $2" config.yaml || fail "config.yaml has no line '$1: $2' after the edit"
}

# A tab-separated table from lines whose fields are separated by spaces.
write_table() {
  local path=$1
  shift
  printf '%s\n' "$@" | tr ' ' '\t' > "$path"
}

# The configurations the edits start from: chunks/<c> of 4 replicates.
#   fixed: 3 chunks of the fixed model (and a table that it does not use)
#   table: t.tsv, 6 rows, so 2 chunks, the last one of 2 rows
#   mixed: m.tsv, 7 rows that differ in label (spaces, quotes, $), value,
#          nsam and the args parameters, 3 rows a chunk
setup() {
  local base=$1 dir=$2
  new_copy "$dir"
  (
    cd "$dir"
    set_key chunks 3
    set_key replicates 4
    write_table t.tsv 'label value nsam theta' \
      'a 1 12 8' 'b 2 10 5' 'c 3 12 8' 'd 4 8 2' 'e 5 12 8' 'f 6 6 4'
    case $base in
      fixed) ;;
      table)
        set_key params t.tsv
        set_key args '"-t {theta}"'
        ;;
      mixed)
        # row 4: a theta too small for any site; row 5: an ingroup of one
        # (outgroup 4); row 3: rho 0
        printf '%s\t%s\t%s\t%s\t%s\n' label value nsam theta rho \
          nosel 8 12 8 5 \
          'two words' 0.50 10 3 1 \
          sel 1234567.5 12 20 0 \
          none 1e-3 8 0.000001 1 \
          one 2 5 4 2 \
          "it's \$1" 0.1234567 20 12 10 \
          last -3 9 6 3 > m.tsv
        set_key params m.tsv
        set_key replicates 3
        set_key args '"-t {theta} -r {rho} 100"'
        ;;
      *) fail "no base $base" ;;
    esac
  )
}

# The report a run in a directory must give, computed without the Snakefile
# from its config.yaml and table: each chunk's (or row's) scrm call with the
# seed seed * 2^32 + k, its // lines rewritten, all of them one after the
# other into one polytab run with identifiers 1, 2, ...
cat > "$tmp/reference.py" <<'EOF'
import re, subprocess, sys, tempfile, yaml

directory = sys.argv[1]
with open(f"{directory}/config.yaml") as f:
    config = yaml.safe_load(f)
if config["simulator"] != "scrm":
    sys.exit("reference.py: scrm only")
seed = config["seed"] * 2**32
calls = []
if config["params"]:
    with open(f"{directory}/{config['params']}") as f:
        lines = f.read().splitlines()
    columns = lines[0].split("\t")
    for k, line in enumerate(lines[1:]):
        row = dict(zip(columns, line.split("\t")))
        args = [re.sub(r"\{(\w+)\}", lambda m: row[m.group(1)], word) for word in config["args"].split()]
        calls.append(((row["label"], row["value"], row["nsam"]), 1, args, seed + k))
else:
    n = str(config["samples"])
    for c in range(config["chunks"]):
        calls.append(((str(config["label"]), str(config["value"]), n), config["replicates"],
                      config["args"].split(), seed + c))
simulated = []
for header, count, args, number in calls:
    out = subprocess.run(["scrm", header[2], str(count), *args, "-seed", str(number)],
                         check=True, capture_output=True, text=True).stdout
    skip = False
    for line in out.splitlines():
        if line == "//":
            simulated.append("\t".join(("//", *header)))
            skip = True
        elif line.startswith("segsites:") or not skip:
            skip = False
            simulated.append(line)
with tempfile.NamedTemporaryFile("w") as ms, tempfile.NamedTemporaryFile("w") as ids:
    ms.write("\n".join(simulated) + "\n")
    ms.flush()
    ids.write("".join(f"{i}\n" for i in range(1, sum(c[1] for c in calls) + 1)))
    ids.flush()
    sys.stdout.write(subprocess.run(["polytab", ms.name, str(config["outgroup"]), ids.name],
                                    check=True, capture_output=True, text=True).stdout)
EOF

# Checks the report in a directory against reference.py.
check_reference() {
  $python "$tmp/reference.py" "$1" > "$1.expected" || fail "reference.py $1 failed"
  cmp -s "$1.expected" "$1/report.csv" || {
    diff "$1.expected" "$1/report.csv" | head -10 >&2
    fail "$1/report.csv is not the report of scrm and polytab run here (< expected)"
  }
}

# The chunks that ran a rule, by the `wildcards: c=` of snakemake's log:
# "0 1 2".
ran() {
  awk -v rule="$1" '
    $0 ~ "^(local)?rule " rule ":$" { job = 1; next }
    job && $1 == "wildcards:" { sub(/^c=/, "", $2); print $2; job = 0 }
    /^$/ { job = 0 }
  ' "$2" | sort -n | paste -sd ' ' -
}

chunk_files() { (cd "$1" && stat -c '%n %i %y' chunks/*.sh chunks/*.csv); }

# A base's first run, which every edit of it starts from: its report must be
# scrm's and polytab's.
base_case() {
  local dir=$tmp/base-$1
  setup "$1" "$dir"
  smk "$dir" > "$dir.log" 2>&1 || fail "the run failed: $(tail -20 "$dir.log")"
  check_reference "$dir"
  echo "$(wc -l < "$dir/report.csv") replicates"
}

# An edit: a copy of a base's directory after its run (a fresh copy run
# once), the edit, a run again in the same directory, then a fresh copy run
# with the edit.
#   report: same, changes or extends (the old report, then more lines)
#   chunks, calls: the chunks whose rule chunk and rule calls must run again
edit_case() {
  local name=$1 base=$2 chunks=$3 calls=$4 report=$5 edit=$6
  local dir=$tmp/$name fresh=$tmp/$name.fresh
  cp -a "$tmp/base-$base" "$dir"
  cp "$dir/report.csv" "$dir.before.csv"
  chunk_files "$dir" > "$dir.before.stat"
  local inputs
  inputs=$(cd "$dir" && cat config.yaml ./*.tsv | md5sum)
  (cd "$dir" && eval "$edit")
  [ "$(cd "$dir" && cat config.yaml ./*.tsv | md5sum)" != "$inputs" ] || fail "the edit '$edit' changed nothing"

  smk "$dir" > "$dir.2.log" 2>&1 || fail "the run after the edit failed: $(tail -20 "$dir.2.log")"
  local log=$dir.2.log
  if [ -z "$chunks$calls" ]; then
    grep -q '^Nothing to be done' "$log" || fail "jobs ran after an edit that changes no chunk: $(grep -E '^(local)?rule ' "$log" | sort | uniq -c)"
  else
    ! grep -q '^Nothing to be done' "$log" || fail "snakemake saw nothing to do after the edit"
  fi
  [ "$(ran chunk "$log")" = "$chunks" ] || fail "rule chunk ran for chunks '$(ran chunk "$log")', not '$chunks'"
  [ "$(ran calls "$log")" = "$calls" ] || fail "rule calls ran for chunks '$(ran calls "$log")', not '$calls'"
  # the files of every other chunk are the ones the first run wrote
  chunk_files "$dir" > "$dir.after.stat"
  local touched
  touched=$(awk -v chunks=" $chunks " -v calls=" $calls " '
      { c = $1; sub(/^chunks\//, "", c); ext = c; sub(/\..*/, "", c); sub(/^[0-9]+\./, "", ext) }
      index(ext == "sh" ? calls : chunks, " " c " ") == 0' "$dir.before.stat" \
    | grep -vxFf "$dir.after.stat" || true)
  [ -z "$touched" ] || fail "files of chunks that must not run again changed: $touched"

  case $report in
    same) cmp -s "$dir.before.csv" "$dir/report.csv" || fail "the report changed" ;;
    changes) ! cmp -s "$dir.before.csv" "$dir/report.csv" || fail "the report did not change" ;;
    extends)
      local old
      old=$(wc -c < "$dir.before.csv")
      [ "$(wc -c < "$dir/report.csv")" -gt "$old" ] || fail "the report did not grow"
      head -c "$old" "$dir/report.csv" | cmp -s - "$dir.before.csv" || fail "the report does not begin with the old one"
      ;;
  esac

  setup "$base" "$fresh"
  (cd "$fresh" && eval "$edit")
  smk "$fresh" > "$fresh.log" 2>&1 || fail "the fresh copy run with the edit failed: $(tail -20 "$fresh.log")"
  cmp -s "$fresh/report.csv" "$dir/report.csv" || {
    diff "$fresh/report.csv" "$dir/report.csv" | head -10 >&2
    fail "the report after the edit differs from a fresh copy's (< fresh, > edited)"
  }
  if [ "$(sed -n 's/^simulator: //p' "$dir/config.yaml")" = scrm ]; then
    check_reference "$dir"
  fi
  echo "$edit: chunks run '$chunks', report $report, as a fresh copy's"
}

# Edits of each key, of a table row and of the table's length. The rerun
# chunks and calls: after the edit, the chunks whose chunk and calls rules
# run again (and no other).
#   name|base|chunks|calls|report|edit
edits=(
  'fixed-seed|fixed|0 1 2|0 1 2|changes|set_key seed 65536'
  'fixed-replicates|fixed|0 1 2|0 1 2|changes|set_key replicates 3'
  # polytab's argument, not the calls: the chunks run, the calls stay
  'fixed-outgroup|fixed|0 1 2||changes|set_key outgroup 3'
  'fixed-args|fixed|0 1 2|0 1 2|changes|set_key args "\"-t 5\""'
  'fixed-chunks|fixed|3 4|3 4|extends|set_key chunks 5'
  'fixed-samples|fixed|0 1 2|0 1 2|changes|set_key samples 10'
  'fixed-label|fixed|0 1 2|0 1 2|changes|set_key label "two words"'
  'fixed-value|fixed|0 1 2|0 1 2|changes|set_key value 2.5'
  # 6 rows of 4: chunks 0 and 1 of other calls; chunk 2 is left unused
  'fixed-params|fixed|0 1|0 1|changes|set_key params t.tsv'
  'table-seed|table|0 1|0 1|changes|set_key seed 7'
  # keys of the fixed model only
  'table-samples|table|||same|set_key samples 10'
  'table-label|table|||same|set_key label other'
  'table-value|table|||same|set_key value 3'
  'table-chunks|table|||same|set_key chunks 7'
  # row 3 is in chunk 0
  'table-row|table|0|0|changes|sed -i "4s/\t8$/\t3/" t.tsv'
  # rows 7 to 9: chunk 1 takes rows 7 and 8, chunk 2 row 9
  'table-append|table|1 2|1 2|extends|printf "g\t7\t12\t8\nh\t8\t12\t6\ni\t9\t7\t5\n" >> t.tsv'
  # every row keeps its seed: other chunks, the same report
  'mixed-replicates|mixed|0 1 2 3|0 1 2 3|same|set_key replicates 2'
)
skipped=()
if [ -n "$have_ms" ]; then
  edits+=('fixed-simulator|fixed|0 1 2|0 1 2|changes|set_key simulator ms')
else
  skipped+=("the simulator edit")
fi

# The same configuration in another fresh copy: the report of the fixed
# base, byte for byte.
repeat_case() {
  local dir=$tmp/repeat
  setup fixed "$dir"
  smk "$dir" > "$dir.log" 2>&1 || fail "the run failed: $(tail -20 "$dir.log")"
  cmp "$tmp/base-fixed/report.csv" "$dir/report.csv" || fail "two fresh copies of one configuration gave other reports"
  echo "two runs, one report"
}

# The seed derivation pinned: config.yaml as it comes gives, chunk c, the
# report of scrm 12 1000 -t 8 -seed c rewritten to the // header nosel 8 12,
# with identifiers c*1000+1 to (c+1)*1000; all 8 chunks in report.csv.
default_case() {
  local dir=$tmp/default c
  new_copy "$dir"
  smk "$dir" > "$dir.log" 2>&1 || fail "the run failed: $(tail -20 "$dir.log")"
  for c in $(seq 0 7); do
    scrm 12 1000 -t 8 -seed "$c" \
      | awk -v OFS='\t' '/^\/\/$/ { print "//", "nosel", 8, 12; skip = 1; next } /^segsites:/ { skip = 0 } !skip' \
      | polytab /dev/stdin 4 <(seq $((c * 1000 + 1)) $(((c + 1) * 1000)))
  done > "$dir.expected"
  [ "$(wc -l < "$dir.expected")" -eq 8000 ] || fail "polytab gave not 8000 lines for the reference"
  cmp -s "$dir.expected" "$dir/report.csv" || {
    diff "$dir.expected" "$dir/report.csv" | head -10 >&2
    fail "the default report is not scrm 12 1000 -t 8 -seed c, chunk c (< expected)"
  }
  echo "8 chunks of 1000, chunk c seed c"
}

# Seed numbers as large as they get: seed 2^21 - 1 and chunk 65536, which
# 16 bits of seed would confuse with chunk 0. Only the two chunks are built.
seed_chunks_case() {
  local dir=$tmp/seed-chunks seed=2097151 c number
  setup fixed "$dir"
  smk "$dir" chunks/0.csv chunks/65536.csv --config chunks=65537 seed=$seed > "$dir.log" 2>&1 \
    || fail "the run failed: $(tail -20 "$dir.log")"
  [ "$(cd "$dir" && ls chunks | sort | paste -sd ' ')" = "0.csv 0.sh 65536.csv 65536.sh" ] \
    || fail "the run built more or less than chunks 0 and 65536: $(ls "$dir/chunks" | head)"
  [ ! -e "$dir/report.csv" ] || fail "the run joined a report"
  for c in 0 65536; do
    number=$((seed << 32 | c))
    [ "$(sed -n 2p "$dir/chunks/$c.sh")" = "scrm 12 4 -t 8 -seed $number" ] \
      || fail "chunks/$c.sh does not call scrm with the seed $seed * 2^32 + $c = $number: $(cat "$dir/chunks/$c.sh")"
    scrm 12 4 -t 8 -seed "$number" \
      | awk -v OFS='\t' '/^\/\/$/ { print "//", "nosel", 8, 12; skip = 1; next } /^segsites:/ { skip = 0 } !skip' \
      | polytab /dev/stdin 4 <(seq $((c * 4 + 1)) $((c * 4 + 4))) > "$dir.$c.expected"
    cmp -s "$dir.$c.expected" "$dir/chunks/$c.csv" || fail "chunks/$c.csv is not scrm -seed $number with identifiers from $((c * 4 + 1))"
  done
  ! cmp -s <(cut -d, -f4- "$dir/chunks/0.csv") <(cut -d, -f4- "$dir/chunks/65536.csv") \
    || fail "chunks 0 and 65536 drew the same"
  echo "-seed $seed * 2^32 + c for chunks 0 and 65536, other draws"
}

# With ms, the three 16-bit seeds of chunks 0 and 65536: only the calls,
# which need no ms, and the draws with ms on PATH.
ms_seeds_case() {
  local dir=$tmp/ms-seeds c triple number
  local -A seeds=()
  setup fixed "$dir"
  local targets=(chunks/0.sh chunks/65536.sh)
  [ -z "$have_ms" ] || targets+=(chunks/0.csv chunks/65536.csv)
  smk "$dir" "${targets[@]}" --config chunks=65537 simulator=ms seed=65535 > "$dir.log" 2>&1 \
    || fail "the run failed: $(tail -20 "$dir.log")"
  for c in 0 65536; do
    triple=$(sed -n 's/^ms 12 4 -t 8 -seed \([0-9]*\) \([0-9]*\) \([0-9]*\)$/\1 \2 \3/p' "$dir/chunks/$c.sh")
    [ -n "$triple" ] || fail "chunks/$c.sh has no ms 12 4 -t 8 -seed a b c: $(cat "$dir/chunks/$c.sh")"
    for number in $triple; do
      [ "$number" -lt 65536 ] || fail "chunks/$c.sh: ms seed $number is not a 16-bit number"
    done
    seeds[$c]=$triple
  done
  [ "${seeds[0]}" != "${seeds[65536]}" ] || fail "chunks 0 and 65536 share the ms seeds ${seeds[0]}"
  if [ -n "$have_ms" ]; then
    ! cmp -s <(cut -d, -f4- "$dir/chunks/0.csv") <(cut -d, -f4- "$dir/chunks/65536.csv") \
      || fail "chunks 0 and 65536 drew the same with ms"
  fi
  echo "ms seeds ${seeds[0]} and ${seeds[65536]}"
}
[ -n "$have_ms" ] || skipped+=("ms's draws of chunks 0 and 65536")

# The table of rows that differ in everything (its base run): identifiers 1
# to 7 across 3 chunks (the last of one row), the // fields as polytab prints
# them, a row without sites, an ingroup of one; base_case compared the whole
# report with scrm run here row by row.
mixed_case() {
  local dir=$tmp/base-mixed
  [ "$(ran chunk "$dir.log")" = "0 1 2" ] || fail "rule chunk ran for '$(ran chunk "$dir.log")', not '0 1 2'"
  cut -d, -f1-3 "$dir/report.csv" > "$dir.fields"
  cmp -s "$dir.fields" - <<'EOF' || fail "fields 1 to 3 are not the rows' id, value and label: $(cat "$dir.fields")"
1,8,nosel
2,0.5,two words
3,1.23457e+06,sel
4,0.001,none
5,2,one
6,0.123457,it's $1
7,-3,last
EOF
  [ "$(sed -n 4p "$dir/report.csv")" = "4,0.001,none,0,0,0,0,0,0,0,0,NA,NA,NA,NA" ] \
    || fail "row 4 has a segregating site or is not the line of none: $(sed -n 4p "$dir/report.csv")"
  [ "$(sed -n 5p "$dir/report.csv" | cut -d, -f7)" = "-nan" ] \
    || fail "row 5, an ingroup of one, has no -nan Watterson's theta: $(sed -n 5p "$dir/report.csv")"
  echo "7 rows in 3 chunks"
}

# Table cells are words, never shell code, in the // header and in args:
# chunks/0.sh run with a scrm that prints its arguments, one per line.
words_case() {
  local dir=$tmp/words
  new_copy "$dir"
  # shellcheck disable=SC2016 # the cells are meant to hold $(...)
  printf '%s\t%s\t%s\t%s\n' label value nsam theta \
    '$(touch label)' 1 12 '$(touch theta)' \
    "it's" 2 10 '1 2;*' > "$dir/t.tsv"
  (cd "$dir" && set_key params t.tsv && set_key args '"-t {theta}"')
  smk "$dir" chunks/0.sh > "$dir.log" 2>&1 || fail "the run failed: $(tail -20 "$dir.log")"
  # tabs as ^, for the lines below
  (cd "$dir" && bash -c 'scrm() { printf "<%s>\n" "$@"; }; . chunks/0.sh') 2>&1 | tr '\t' '^' > "$dir.words" || true
  cmp -s - "$dir.words" <<'EOF' || fail "chunks/0.sh does not give each cell as one word: $(cat "$dir.words")"
//^$(touch label)^1^12
<12>
<1>
<-t>
<$(touch theta)>
<-seed>
<0>
//^it's^2^10
<10>
<1>
<-t>
<1 2;*>
<-seed>
<1>
EOF
  if [ -e "$dir/label" ] || [ -e "$dir/theta" ]; then fail "a table cell ran as a command"; fi
  echo "cells with \$(...), a quote, a space, ; and * as words"
}

# A bad table or config: snakemake stops before any job, with the message.
#   name|table (printf format, or - for none)|edit|message
bad_cases=(
  'no-label|value\tnsam\ttheta\n1\t12\t8\n|set_key params t.tsv|t.tsv, line 1: no column label (the header names value, nsam, theta)'
  'no-value|label\tnsam\ttheta\na\t12\t8\n|set_key params t.tsv|t.tsv, line 1: no column value (the header names label, nsam, theta)'
  'no-nsam|label\tvalue\ttheta\na\t1\t8\n|set_key params t.tsv|t.tsv, line 1: no column nsam (the header names label, value, theta)'
  'few-fields|label\tvalue\tnsam\na\t1\t12\nb\t2\n|set_key params t.tsv|t.tsv, line 3: 2 fields, no nsam (the header has 3)'
  'many-fields|label\tvalue\tnsam\na\t1\t12\nb\t2\t12\t5\n|set_key params t.tsv|t.tsv, line 3: 4 fields, beyond the last column nsam (the header has 3)'
  'header-only|label\tvalue\tnsam\n|set_key params t.tsv|t.tsv, line 2: no row; the table needs one row per replicate'
  'empty-table||set_key params t.tsv|t.tsv, line 1: no header line'
  'args-column|label\tvalue\tnsam\ttheta\na\t1\t12\t8\n|set_key params t.tsv; set_key args "\"-t {theta} -r {rho} 100\""|config.yaml, args: {rho} names no column of t.tsv (line 1: label, value, nsam, theta)'
  'args-no-table|-|set_key args "\"-t {theta}\""|config.yaml, args: {theta} names no column (params names no table)'
  'seed-scrm|-|set_key seed 2097152|config.yaml, seed: 2097152 is not in 0 to 2097151, the range with scrm'
  'seed-negative|-|set_key seed -1|config.yaml, seed: -1 is not in 0 to 2097151, the range with scrm'
  'seed-ms|-|set_key simulator ms; set_key seed 65536|config.yaml, seed: 65536 is not in 0 to 65535, the range with ms'
  'simulator|-|set_key simulator x|config.yaml, simulator: '"'x'"' is neither scrm nor ms'
  'replicates|-|set_key replicates 0|config.yaml, replicates: 0 is not a positive number'
)
bad_case() {
  local name=$1 table=$2 edit=$3 message=$4 dir=$tmp/bad-$1 status=0
  new_copy "$dir"
  # shellcheck disable=SC2059 # the table is a printf format
  [ "$table" = - ] || printf "$table" > "$dir/t.tsv"
  (cd "$dir" && eval "$edit")
  smk "$dir" > "$dir.out" 2> "$dir.err" || status=$?
  [ "$status" -ne 0 ] || fail "snakemake succeeded"
  grep -qxF -- "$message" "$dir.err" || fail "no line '$message' in snakemake's messages: $(cat "$dir.err")"
  local left
  left=$(cd "$dir" && ls -d chunks logs report.csv 2> /dev/null || true)
  [ -z "$left" ] || fail "a job ran: $left"
  echo "$message"
}

# The join of 10,000 chunks whose paths, some 150 kB, are more than a command
# line takes with a stack of 512 kB (a quarter of it, 128 kB): only the
# report runs, and joins the chunks in their order (9999 last, not 999).
join_case() {
  local dir=$tmp/join
  setup fixed "$dir"
  # calls, then reports, older than them: every chunk is done
  $python - "$dir/chunks" <<'EOF'
import os, sys, time
os.makedirs(sys.argv[1])
then = time.time() - 3600
for ext, age in (("sh", then), ("csv", then + 60)):
    for c in range(10000):
        path = f"{sys.argv[1]}/{c}.{ext}"
        with open(path, "w") as f:
            f.write(f"{c}\n")
        os.utime(path, (age, age))
EOF
  ulimit -s 512
  local bytes
  bytes=$(seq 0 9999 | awk '{ n += length("chunks/" $0 ".csv") + 1 } END { print n }')
  [ "$(getconf ARG_MAX)" -lt "$bytes" ] || fail "the command-line limit $(getconf ARG_MAX) takes the $bytes bytes of the chunks' paths"
  (cd "$dir" && snakemake --cores 1 --config chunks=10000 replicates=1) > "$dir.log" 2>&1 \
    || fail "the run failed: $(cut -c1-200 "$dir.log" | grep -v '^    input:' | tail -20)"
  local rules
  rules=$(sed -n 's/^\(local\)\{0,1\}rule \([a-z]*\):$/\2/p' "$dir.log" | sort | paste -sd ' ')
  [ "$rules" = "all report" ] || fail "rules other than the report ran: $rules"
  seq 0 9999 | cmp -s - "$dir/report.csv" || fail "report.csv is not the 10,000 chunks in chunk order: $(head -3 "$dir/report.csv")"
  echo "10,000 chunks joined, command-line limit $(getconf ARG_MAX)"
}

# The cases, at most slots at a time; a failed case prints its log.
slots=$(($(nproc) + 1))
failed=()
reap() {
  local pid status=0 name
  wait -n -p pid || status=$?
  name=${case_of[$pid]}
  unset "case_of[$pid]"
  if [ "$status" -eq 0 ]; then
    echo "ok   $name ($((SECONDS - case_start[$pid])) s): $(tail -1 "$tmp/$name.case")"
  else
    failed+=("$name")
    echo "FAIL $name:"
    sed 's/^/     /' "$tmp/$name.case"
  fi
}
start_case() {
  local name=$1
  shift
  while [ "${#case_of[@]}" -ge "$slots" ]; do reap; done
  "$@" > "$tmp/$name.case" 2>&1 &
  case_of[$!]=$name
  case_start[$!]=$SECONDS
}

# the bases and the longest first
for base in fixed table mixed; do
  start_case "base-$base" base_case "$base"
done
start_case join join_case
start_case default default_case
start_case seed-chunks seed_chunks_case
start_case ms-seeds ms_seeds_case
start_case words words_case
while [ -n "${case_of[*]}" ] && [[ " ${case_of[*]} " == *" base-"* ]]; do reap; done
[[ " ${failed[*]} " != *" base-"* ]] || fail "${failed[*]}"
start_case repeat repeat_case
start_case mixed mixed_case
for line in "${edits[@]}"; do
  IFS='|' read -r name base chunks calls report edit <<< "$line"
  start_case "$name" edit_case "$name" "$base" "$chunks" "$calls" "$report" "$edit"
done
for line in "${bad_cases[@]}"; do
  IFS='|' read -r name table edit message <<< "$line"
  start_case "bad-$name" bad_case "$name" "$table" "$edit" "$message"
done
while [ "${#case_of[@]}" -gt 0 ]; do reap; done

for what in "${skipped[@]}"; do
  echo "skipped: needs ms, which is not on PATH: $what"
done
[ "${#failed[@]}" -eq 0 ] || fail "${failed[*]}"
echo "PASS: ${#edits[@]} edits, ${#bad_cases[@]} bad inputs, seeds, a mixed table and a join of 10,000 chunks ($((SECONDS - start)) s)"
