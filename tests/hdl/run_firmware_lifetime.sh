#!/usr/bin/env bash
# What rovan-run-firmware leaves behind however a run ends, and its testbench cache. Each signal
# is sent to rovan-run-firmware alone while Icarus runs an endless program: it must end as the
# signal ends a tool, with no process of the run left in the process table and no folder of the
# run left in $TMPDIR; killed outright, the simulator must be gone within a second. Then
# --timeout, the folders of runs that are gone, a damaged and an unwritable cache, and an input
# file of more port values than the testbenches once held.
set -euo pipefail
firmware=$1 sim=$2 out=$3
rm -rf "$out"
mkdir -p "$out/tmp" "$out/cache"
cd "$out"
export TMPDIR=$out/tmp ROVAN_HDL_CACHE=$out/cache
# ADD s0, 01 / JUMP 00: never halts.
printf '4001\n8100\n' >endless.hex
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The processes that run from the cache or work in a folder of the test's caches or $TMPDIR.
ours() {
  pgrep -f -- "$ROVAN_HDL_CACHE" || true
  for process in /proc/[0-9]*; do
    case $(readlink "$process/cwd" 2>/dev/null) in
      "$out"/tmp/* | "$out"/cache/* | "$out"/fresh/*) echo "${process#/proc/}" ;;
    esac
  done
}

# Nothing of the run left: no process of it, no folder in $TMPDIR, no testbench half built. The
# processes get `within` tenths of a second to go.
nothing_left() {  # WHAT WITHIN
  local what=$1 within=$2 tries=0
  while [ -n "$(ours)" ]; do
    if [ "$tries" -ge "$within" ]; then
      fail "$what: left running: $(ours | xargs -r ps -o pid=,args= -p)"
      return
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ -n "$(ls -A tmp)" ]; then
    fail "$what: left in \$TMPDIR: $(ls -A tmp)"
    rm -rf tmp/*
  fi
  if [ -n "$(ls -d cache/*.building.* fresh/*.building.* 2>/dev/null)" ]; then
    fail "$what: a testbench half built: $(ls -d cache/*.building.* fresh/*.building.* 2>/dev/null)"
  fi
}

# Starts an endless run in the background and waits until the simulator is running.
start_endless() {
  "$firmware" --simulator icarus -n 100000000000 endless.hex >run.out 2>run.err &
  run=$!
  for ((tries = 0; tries < 300; tries++)); do
    pgrep -f -- "$ROVAN_HDL_CACHE/.*tb.vvp" >/dev/null && return
    sleep 0.1
  done
  fail "the simulator never started: $(cat run.err)"
}

# The first run builds the testbench; a second agrees with rovan-sim.
"$firmware" --simulator icarus -n 1000 endless.hex >/dev/null 2>&1 ||
  fail "a first run: $(cat run.err 2>/dev/null)"

# Job control, so that a background run takes SIGINT and SIGQUIT as a foreground one does.
set -m
for signal in INT TERM HUP QUIT PIPE; do
  start_endless
  kill -s "$signal" "$run"
  status=0
  wait "$run" || status=$?
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, not $expected"
  nothing_left "SIG$signal" 10
done

start_endless
kill -s KILL "$run"
wait "$run" || true
nothing_left "SIGKILL" 10

# Interrupted while it builds a testbench: the compilers end too, and nothing half built stays.
if command -v verilator >/dev/null; then
  ROVAN_HDL_CACHE=$out/fresh "$firmware" --simulator verilator endless.hex >run.out 2>run.err &
  run=$!
  for ((tries = 0; tries < 100; tries++)); do
    [ -n "$(ls -d fresh/*.building.*/obj 2>/dev/null)" ] && break
    sleep 0.1
  done
  sleep 0.5
  kill -s TERM "$run"
  status=0
  wait "$run" || status=$?
  [ "$status" -eq 143 ] || fail "SIGTERM in a build: status $status"
  nothing_left "SIGTERM in a build" 10
  rm -rf fresh
fi

# A run that takes longer than --timeout: ended with a message and status 2.
status=0
"$firmware" --simulator icarus --timeout 1 -n 100000000000 endless.hex >run.out 2>run.err ||
  status=$?
[ "$status" -eq 2 ] &&
  [ "$(cat run.err)" = "rovan-run-firmware: the simulation ran longer than --timeout 1 seconds and was ended" ] ||
  fail "--timeout: status $status, stderr: $(cat run.err)"
nothing_left "--timeout" 10
# The limit is the simulation's alone: a testbench built first, for longer than the limit, does
# not count against it.
if command -v verilator >/dev/null; then
  printf '8100\n' >halts.hex
  status=0
  ROVAN_HDL_CACHE=$out/fresh "$firmware" --simulator verilator --timeout 1 halts.hex \
    >run.out 2>run.err || status=$?
  [ "$status" -eq 0 ] && grep -q '^stop: halted at cycle 0' run.err ||
    fail "--timeout counted a build: status $status, stderr: $(cat run.err)"
  rm -rf fresh
fi
set +m

# The folders that runs now gone left behind go with the next run; those of live runs stay.
sh -c 'exit 0' &
gone=$!
wait "$gone"
mkdir -p "tmp/rovan-run-firmware.$gone.abcdef/built" "tmp/rovan-run-firmware.$$.abcdef" \
  "cache/iverilog-15-0000000000000000.building.$gone"
"$firmware" --simulator icarus -n 10 endless.hex >/dev/null 2>&1 || fail "a run after others"
[ "$(ls tmp)" = "rovan-run-firmware.$$.abcdef" ] || fail "folders of runs gone: $(ls tmp)"
[ -z "$(ls -d cache/*.building.* 2>/dev/null)" ] || fail "cache folders of runs gone"
rm -rf tmp/*

# A damaged testbench in the cache is found and built again.
expected=$("$sim" -n 200 endless.hex 2>&1)
for entry in cache/iverilog-*/tb.vvp; do
  head -c 100 "$entry" >cut && cat cut >"$entry"
done
got=$("$firmware" --simulator icarus -n 200 endless.hex 2>&1) || fail "a damaged cache: $got"
grep -q '^rovan-run-firmware: note: the testbench in .* is damaged; building it again$' <<<"$got" &&
  [ "$(grep -v ': note: ' <<<"$got")" = "$expected" ] || fail "a damaged cache: $got"
got=$("$firmware" --simulator icarus -n 200 endless.hex 2>&1)
[ "$got" = "$expected" ] || fail "after a damaged cache: $got"

# A cache that cannot be written: a private one, with a note.
touch a-file
got=$(ROVAN_HDL_CACHE=$out/a-file/cache "$firmware" --simulator icarus -n 200 endless.hex 2>&1) ||
  fail "an unwritable cache: $got"
grep -q "^rovan-run-firmware: note: the testbench cache $out/a-file/cache cannot be written (Not a directory); this run builds its own in a temporary folder\$" <<<"$got" &&
  [ "$(grep -v ': note: ' <<<"$got")" = "$expected" ] || fail "an unwritable cache: $got"
nothing_left "an unwritable cache" 0

# On a terminal a build says that it is building and why; elsewhere nothing is said.
if command -v script >/dev/null; then
  script -qec "ROVAN_HDL_CACHE='$out/fresh' '$firmware' --simulator icarus -n 10 endless.hex" \
    /dev/null >tty.txt 2>&1 || true
  grep -q "^rovan-run-firmware: note: building the Icarus Verilog testbench: none is in $out/fresh yet" tty.txt ||
    fail "no word of the build on a terminal: $(cat tty.txt)"
fi
rm -rf fresh
got=$(ROVAN_HDL_CACHE=$out/fresh "$firmware" --simulator icarus -n 200 endless.hex 2>&1)
[ "$got" = "$expected" ] || fail "a first build off a terminal: $got"

# More port values than the testbenches once held (65,536), each read in its turn: INPUT s0, 05 /
# OUTPUT s0, 06 / JUMP 00.
printf 'A005\nE006\n8100\n' >echo.hex
awk 'BEGIN { for (p = 5; p <= 7; p++) { printf "in %02X", p
             for (i = 0; i < 25000; i++) printf " %02X", (i * 7 + p) % 256; print "" } }' >many.in
"$sim" -n 300000 -i many.in echo.hex >sim.out 2>sim.err || true
"$firmware" --simulator icarus -n 300000 -i many.in echo.hex >firmware.out 2>firmware.err ||
  true
cmp -s sim.out firmware.out && cmp -s sim.err firmware.err ||
  fail "75,000 port values: $(head -3 firmware.err)"

[ "$failures" -eq 0 ] && echo "PASS: nothing left behind, --timeout, the cache, many port values"
[ "$failures" -eq 0 ]
