"""The simulator row of bench/run: rovan-sim runs a loop-heavy program for 10^9 cycles without a
trace, timed by bench/measure, and is reported as simulated instructions per second against the
target of 200 million (four times the 50 million a second of the processor itself at 100 MHz).
A run of 10^7 cycles beside it shows that memory does not grow with the cycles.
"""

import os
import shutil
import subprocess

CYCLES = 1_000_000_000
SHORT_CYCLES = 10_000_000
TARGET = 200_000_000

# Nested counting loops with a subroutine call in the inner one and an OUTPUT every 4096 passes.
PROGRAM = """\
; rovan benchmark program for the simulator: loops, a call, shifts and the carry
start:      LOAD     s0, 00
outer:      LOAD     s5, 00
middle:     LOAD     s4, 10
inner:      ADD      s0, 01
            ADDCY    s1, 00
            XOR      s2, s0
            SR0      s3
            CALL     mix
            SUB      s4, 01
            JUMP     NZ, inner
            SUB      s5, 01
            JUMP     NZ, middle
            OUTPUT   s0, 01
            JUMP     outer
mix:        RL       s2
            AND      s3, s2
            RETURN
"""


def measure_sim(measure, work, sim, cycles):
    """Wall seconds, peak KiB, exit status and stop line of one run."""
    command = f"exec '{sim}' -n {cycles} prog.hex 2>stop.txt"
    fields = subprocess.run([measure, "run", work, os.path.join(work, "out.txt"), "/bin/sh", "-c",
                             command], check=True, capture_output=True, text=True).stdout.split()
    with open(os.path.join(work, "stop.txt"), encoding="ascii") as stop:
        stop_line = stop.read().strip().splitlines()[-1]
    return float(fields[0]), int(fields[1]), int(fields[4]), stop_line


def assemble_program(rovan, templates, work):
    """A fresh folder `work` holding PROGRAM assembled as prog.hex."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "prog.rvn"), "w", encoding="ascii") as source:
        source.write(PROGRAM)
    for template in ("ROM_form.vhd", "ROM_form.coe"):
        shutil.copy(os.path.join(templates, template), work)
    subprocess.run([rovan, "prog"], cwd=work, check=True, capture_output=True)


def bench_sim(sim, rovan, measure, templates, work_root, repeat):
    """Prints the simulator row and its verdicts; True when both are met."""
    work = os.path.join(work_root, "sim")
    assemble_program(rovan, templates, work)

    print(f"simulating {CYCLES:,} cycles ...", flush=True)
    runs = [measure_sim(measure, work, sim, CYCLES) for _ in range(repeat)]
    seconds = min(run[0] for run in runs)
    rss = max(run[1] for run in runs)
    status, stop_line = runs[-1][2], runs[-1][3]
    short_rss = measure_sim(measure, work, sim, SHORT_CYCLES)[1]
    shutil.rmtree(work)

    rate = CYCLES / 2 / seconds
    print()
    print("| simulator | cycles | wall s | instructions/s | peak RSS KiB |")
    print("|---|---:|---:|---:|---:|")
    print(f"| rovan-sim | {CYCLES:,} | {seconds:.4f} | {rate:,.0f} | {rss:,} |")
    print()
    print(f"rovan-sim: exit status {status}, {stop_line[:48]}")
    verdicts = [
        (stop_line.startswith(f"stop: cycle limit at cycle {CYCLES}:") and status == 0,
         "the run reaches the cycle limit"),
        (rate >= TARGET, f"{rate / 1e6:,.0f} million simulated instructions per second "
                         f"(at least {TARGET // 1_000_000})"),
        (rss - short_rss <= 1024, f"peak memory at {CYCLES:,} cycles is {rss - short_rss:+,} KiB "
                                  f"beside {SHORT_CYCLES:,} cycles (at most +1,024)"),
    ]
    print()
    for met, text in verdicts:
        print(("met:    " if met else "MISSED: ") + text)
    return all(met for met, _ in verdicts)
