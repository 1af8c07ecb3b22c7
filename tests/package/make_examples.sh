#!/usr/bin/env bash
# make_examples.sh ROVAN ROVAN_SIM EXAMPLES SCRATCH: copies EXAMPLES (Makefile, templates,
# programs, inputs and expected outputs) into a scratch folder, adds a few programs of its own
# (one of them long, so that runs overlap), runs `make -j4` there several times, and compares
# every output of every program with a run of that program alone in a folder of its own. Then
# `make -j4 check` from clean must find every expected output.
set -euo pipefail
rovan=$1 sim=$2 examples=$3 scratch=$4
rounds=5
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$scratch"
shared="$scratch/shared"
mkdir -p "$shared"
find "$examples" -maxdepth 1 -type f -exec cp {} "$shared/" \;

# Programs the Makefile has never seen: its wildcard must pick them up. Each differs in its words.
sed 's/CONSTANT mask, 0F/CONSTANT mask, 3C/' "$examples/demo.rvn" >"$shared/extra_a.rvn"
sed 's/ADD      count, 10/ADD      count, 20/' "$examples/demo.rvn" >"$shared/extra_b.rvn"
{
  sed 's/OR       s4, 80/OR       s4, 40/' "$examples/demo.rvn"
  for i in $(seq 1 20000); do echo "; filler line $i of a long source"; done
} >"$shared/extra_long.rvn"

programs=()
for source in "$shared"/*.rvn; do
  name=$(basename "$source" .rvn)
  programs+=("$name")
  alone="$scratch/alone/$name"
  mkdir -p "$alone"
  cp "$source" "$examples/ROM_form.coe" "$examples/ROM_form.vhd" "$alone/"
  (cd "$alone" && "$rovan" "$name" >console.txt) || fail "$name alone: exit status $?"
done
[ ${#programs[@]} -ge 4 ] || fail "fewer than four programs"

for round in $(seq 1 "$rounds"); do
  make -s -C "$shared" clean >/dev/null
  make -s -C "$shared" -j4 ROVAN="$rovan" >"$scratch/make.txt" 2>&1 ||
    { grep -E '^(ERROR|EXECUTE FAILURE|err number|make)' "$scratch/make.txt" | head -n 20
      fail "round $round: make -j4 failed"; }
  for name in "${programs[@]}"; do
    for kind in hex dec coe vhd log fmt; do
      cmp -s "$shared/$name.$kind" "$scratch/alone/$name/$name.$kind" ||
        fail "round $round: $name.$kind differs from the run alone"
    done
  done
done
make -s -C "$shared" clean >/dev/null
make -s -C "$shared" -j4 check ROVAN="$rovan" ROVAN_SIM="$sim" >"$scratch/check.txt" 2>&1 ||
  { grep -vE '^(PASS|  |$)' "$scratch/check.txt" | tail -n 20; fail "make -j4 check failed"; }
echo "PASS: make -j4 over ${#programs[@]} programs, $rounds times, wrote what runs alone write"
