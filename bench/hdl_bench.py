"""The HDL rows of bench/run: what synthesis makes of the core for an iCE40 HX8K (logic cells,
RAM blocks and the maximum clock frequency nextpnr finds, from tools/hdl-synth; targets at most
800 cells and at least 50 MHz), and the core's speed under Verilator: run-firmware runs the
simulator row's loop-heavy program for 10^8 clock cycles, reported as clock cycles per second of
processor time (user and system of the simulation), since on a shared machine the wall clock
measures the neighbours too (target at least 10 million).
"""

import os
import re
import resource
import shutil
import subprocess
import time

from sim_bench import assemble_program

CYCLES = 100_000_000
TARGET_RATE = 10_000_000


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


def bench_verilator(firmware, rovan, templates, work_root):
    """The Verilator row; True when the target is met."""
    work = os.path.join(work_root, "hdl")
    assemble_program(rovan, templates, work)
    environment = dict(os.environ, ROVAN_HDL_CACHE=os.path.join(work, "cache"))
    print("building the Verilator testbench ...", flush=True)
    subprocess.run([firmware, "--simulator", "verilator", "-n", "0", "prog.hex"], cwd=work,
                   env=environment, check=True, capture_output=True)

    print(f"running the core for {CYCLES:,} cycles under Verilator ...", flush=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    done = subprocess.run([firmware, "--simulator", "verilator", "-n", str(CYCLES), "prog.hex"],
                          cwd=work, env=environment, capture_output=True, text=True, check=False)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    stop_line = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else ""
    shutil.rmtree(work)

    rate = CYCLES / cpu
    print()
    print("| core under Verilator | clock cycles | processor s | wall s | clock cycles/s |")
    print("|---|---:|---:|---:|---:|")
    print(f"| run-firmware --simulator verilator | {CYCLES:,} | {cpu:.2f} | {wall:.2f} | "
          f"{rate:,.0f} |")
    print()
    verdicts = [
        (done.returncode == 0 and stop_line.startswith(f"stop: cycle limit at cycle {CYCLES}:"),
         "the run reaches the cycle limit"),
        (rate >= TARGET_RATE, f"{rate / 1e6:,.1f} million clock cycles per second "
                              f"(at least {TARGET_RATE // 1_000_000})"),
    ]
    for met, line in verdicts:
        print(("met:    " if met else "MISSED: ") + line)
    return all(met for met, _ in verdicts)
