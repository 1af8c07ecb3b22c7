"""The HDL rows of bench/run: what synthesis makes of the core for an iCE40 HX8K (logic cells,
RAM blocks and the maximum clock frequency nextpnr finds, from tools/hdl-synth; targets at most
800 cells and at least 50 MHz), and the core's speed in each simulator: run-firmware runs the
simulator row's loop-heavy program, reported as clock cycles per second of processor time (user
and system of the simulation), since on a shared machine the wall clock measures the neighbours
too. Targets: GHDL 300 thousand, Icarus 500 thousand, Verilator 30 million.

Beside today's testbenches (hdl/testbench) it times the reference testbenches in
bench/hdl-reference, a copy of the testbenches as they were before they were made lean (commit
89b8b2b), with the same core and the same run-firmware, in alternation with today's, so that a
busy machine weighs on both alike; the best of the rounds is shown.
"""

import os
import re
import resource
import shutil
import subprocess
import time

import figures
from sim_bench import assemble_program

# Cycles of a timed run, and the target in clock cycles per second, for each simulator.
SPEED = {"ghdl": (1_000_000, 300_000), "icarus": (1_000_000, 500_000),
         "verilator": (100_000_000, 30_000_000)}
ROUNDS = 3


def bench_synthesis(root):
    """The synthesis rows; True when the targets are met and the run was clean."""
    print("synthesising the core ...", flush=True)
    done = subprocess.run([os.path.join(root, "tools", "hdl-synth")], capture_output=True,
                          text=True, check=False)
    text = done.stdout

    def number(pattern):
        found = re.search(pattern, text)
        return float(found.group(1)) if found else float("nan")

    cells = number(r"logic cells: (\d+)")
    rams = number(r"RAM blocks: (\d+)")
    mhz = number(r"max frequency: ([\d.]+) MHz")
    print()
    print("| synthesis (iCE40 HX8K, nextpnr seed 1) | logic cells | RAM blocks | max MHz |")
    print("|---|---:|---:|---:|")
    print(f"| rovan_core with its program memory | {cells:.0f} | {rams:.0f} | {mhz:.2f} |")
    what = "the core with its program memory, iCE40 HX8K (yosys, nextpnr-ice40 seed 1)"
    figures.record("synth_cells", f"{cells:.0f}", what + ": logic cells")
    figures.record("synth_rams", f"{rams:.0f}", what + ": RAM blocks")
    figures.record("synth_mhz", f"{mhz:.2f} MHz", what + ": maximum frequency")
    print()
    verdicts = [
        (done.returncode == 0, "synthesis clean: no latch, no multiple drivers, no warning "
                               "outside hdl/synthesis/allowed-warnings" +
                               ("" if done.returncode == 0 else "\n" + done.stderr.strip())),
        (cells <= 800, f"{cells:.0f} logic cells (at most 800)"),
        (mhz >= 50, f"{mhz:.2f} MHz (at least 50)"),
    ]
    for met, line in verdicts:
        print(("met:    " if met else "MISSED: ") + line)
    return all(met for met, _ in verdicts)


def reference_sources(root, work):
    """A sources folder for run-firmware: today's core with the reference testbenches."""
    folder = os.path.join(work, "reference")
    os.makedirs(os.path.join(folder, "testbench"))
    for name in ("rovan_core.v", "rovan_core.vhd"):
        shutil.copy(os.path.join(root, "hdl", name), folder)
    reference = os.path.join(root, "bench", "hdl-reference")
    for name in os.listdir(reference):
        shutil.copy(os.path.join(reference, name), os.path.join(folder, "testbench"))
    return folder


def timed_run(firmware, simulator, cycles, work, environment):
    """Processor seconds of one run, and whether it reached the cycle limit."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run([firmware, "--simulator", simulator, "-n", str(cycles), "prog.hex"],
                          cwd=work, env=environment, capture_output=True, text=True, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    stop_line = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
    reached = done.returncode == 0 and stop_line.startswith(f"stop: cycle limit at cycle {cycles}:")
    return cpu, reached


def bench_speed(firmware, rovan, root, templates, work_root):
    """The simulators' rows; True when every target is met."""
    work = os.path.join(work_root, "hdl")
    assemble_program(rovan, templates, work)
    benches = {"reference": reference_sources(root, work), "today": os.path.join(root, "hdl")}
    environments = {name: dict(os.environ, ROVAN_HDL_DIR=sources,
                               ROVAN_HDL_CACHE=os.path.join(work, "cache-" + name))
                    for name, sources in benches.items()}
    print("building the testbenches ...", flush=True)
    for environment in environments.values():
        for simulator in SPEED:
            subprocess.run([firmware, "--simulator", simulator, "-n", "0", "prog.hex"], cwd=work,
                           env=environment, check=True, capture_output=True)
    ghdl = "GHDL"
    for name in ("ghdl-llvm", "ghdl-gcc", "ghdl-mcode"):
        if shutil.which(name):
            ghdl = f"GHDL ({name})"
            break

    rows = []
    verdicts = []
    for simulator, (cycles, target) in SPEED.items():
        best = {}
        reached = True
        print(f"running the core for {cycles:,} cycles in {simulator}, {ROUNDS} rounds ...",
              flush=True)
        for _ in range(ROUNDS):
            for name, environment in environments.items():
                cpu, ok = timed_run(firmware, simulator, cycles, work, environment)
                reached = reached and ok
                best[name] = min(best.get(name, cpu), cpu)
        label = ghdl if simulator == "ghdl" else simulator
        rows.append((label, cycles, best["reference"], best["today"]))
        rate = cycles / best["today"]
        verdicts.append((reached, f"every {simulator} run reaches the cycle limit"))
        verdicts.append((rate >= target, f"{simulator}: {rate:,.0f} clock cycles per second "
                                         f"(at least {target:,})"))
    shutil.rmtree(work)

    print()
    print("| core in | clock cycles | reference testbench s | cycles/s | today's s | cycles/s "
          "| speed-up |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for label, cycles, reference, today in rows:
        print(f"| {label} | {cycles:,} | {reference:.2f} | {cycles / reference:,.0f} | "
              f"{today:.2f} | {cycles / today:,.0f} | {reference / today:.2f} |")
        key = label.split()[0].lower()
        figures.record(f"hdl_{key}_rate", f"{figures.number(cycles / today)} cycles/s",
                       f"the core in {label}: clock cycles per second of processor time")
        figures.record(f"hdl_{key}_speedup", f"{reference / today:.2f}",
                       f"the core in {label}: today's testbench against the reference one")
    print()
    for met, line in verdicts:
        print(("met:    " if met else "MISSED: ") + line)
    return all(met for met, _ in verdicts)


BOARDS = ("hx1k", "up5k")


def bench_board(root, rovan, work_root):
    """The board build's figures for each board: logic cells, RAM blocks and the maximum
    frequency place-and-route reports, from a build of uart_tx in a copy of the examples."""
    work = os.path.join(work_root, "board")
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(os.path.join(root, "examples"), os.path.join(work, "examples"),
                    ignore=shutil.ignore_patterns("board-work"))
    met = True
    for board in BOARDS:
        print(f"building the {board} board's bitstream ...", flush=True)
        done = subprocess.run(["make", "-C", os.path.join(work, "examples", "board"),
                               "--no-print-directory", f"BOARD={board}", f"ROVAN={rovan}",
                               f"ROVAN_HDL={os.path.join(root, 'hdl')}"],
                              capture_output=True, text=True, check=False)
        found = re.search(r"logic cells (\d+)/(\d+), RAM blocks (\d+)/(\d+), max frequency "
                          r"([\d.]+) MHz", done.stdout)
        if done.returncode != 0 or not found:
            print(done.stdout + done.stderr)
            print(f"MISSED: the {board} board's bitstream was not built")
            met = False
            continue
        cells, cells_of, rams, rams_of, mhz = found.groups()
        print(f"board {board}: logic cells {cells} of {cells_of}, RAM blocks {rams} of {rams_of}, "
              f"max frequency {mhz} MHz")
        what = f"the {board} board's design (examples/board, uart_tx)"
        figures.record(f"board_{board}_cells", cells, what + ": logic cells")
        figures.record(f"board_{board}_rams", rams, what + ": RAM blocks")
        figures.record(f"board_{board}_mhz", f"{mhz} MHz", what + ": maximum frequency")
        # A new program into the placed bitstream, as `make swap` puts it there.
        start = time.monotonic()
        swapped = subprocess.run(["make", "-C", os.path.join(work, "examples", "board"),
                                  "--no-print-directory", f"BOARD={board}", f"ROVAN={rovan}",
                                  f"ROVAN_HDL={os.path.join(root, 'hdl')}", "PROGRAM=blink.rvn",
                                  "swap"], capture_output=True, text=True, check=False)
        seconds = time.monotonic() - start
        if swapped.returncode != 0:
            print(swapped.stdout + swapped.stderr)
            print(f"MISSED: a new program was not swapped into the {board} board's bitstream")
            met = False
            continue
        print(f"board {board}: a new program swapped in in {seconds:.1f} s")
        figures.record(f"board_{board}_swap", f"{seconds:.1f} s", f"the {board} board: a new "
                       "program put into the placed bitstream (`make swap`), wall time")
    shutil.rmtree(work)
    return met
