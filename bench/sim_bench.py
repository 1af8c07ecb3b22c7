"""The simulator rows of bench/run. rovan-sim runs a loop-heavy program for 10^9 cycles without a
trace, timed by bench/measure, reported as simulated instructions per second; a run of 10^7
cycles beside it shows that memory does not grow with the cycles.

Then bench/sim_loops times the machine's loop against the loop it replaced (kept in
bench/previous for this bench alone) in alternation in one process, in instructions per second
of processor time: on that program, on a second one taking an interrupt every 1000 cycles and
reading ports, and on the first with ten breakpoints on instructions it never reaches; and the
history: what recording it costs a run, a step back at the end of the run, what it holds.
"""

import json
import os
import shutil
import subprocess

import figures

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
; never reached: the breakpoints of the third row sit on these ten
spare:      LOAD     s6, 00
            ADD      s6, 01
            SUB      s6, 02
            XOR      s6, s0
            OR       s6, s1
            AND      s6, s2
            SR0      s6
            SL0      s6
            OUTPUT   s6, 02
            JUMP     spare
"""
SPARE = range(0x11, 0x1B)

# A busy loop reading two ports, and a routine taken every 1000 cycles that reads a third and
# writes a sum out.
IRQ_PROGRAM = """\
; rovan benchmark program with interrupts and port inputs
start:      ENABLE   INTERRUPT
main:       INPUT    s0, 01
            ADD      s1, s0
            ADDCY    s2, 00
            INPUT    s3, 02
            XOR      s4, s3
            SUB      s5, 01
            JUMP     NZ, main
            OUTPUT   s1, 03
            JUMP     main
isr:        INPUT    s8, 04
            ADD      s9, s8
            OUTPUT   s9, 05
            RETURNI  ENABLE
            ADDRESS  FF
            JUMP     isr
"""
IRQ_INPUT = "in 01 05 07 09\nin 02 11 22\nin 04 01 02 03 04\ninterrupt every 1000\n"
LOOP_TARGET = 1_000_000_000


def measure_sim(measure, work, sim, cycles):
    """Wall seconds, peak KiB, exit status and stop line of one run."""
    command = f"exec '{sim}' -n {cycles} prog.hex 2>stop.txt"
    fields = subprocess.run([measure, "run", work, os.path.join(work, "out.txt"), "/bin/sh", "-c",
                             command], check=True, capture_output=True, text=True).stdout.split()
    with open(os.path.join(work, "stop.txt"), encoding="ascii") as stop:
        stop_line = stop.read().strip().splitlines()[-1]
    return float(fields[0]), int(fields[1]), int(fields[4]), stop_line


def assemble_program(rovan, templates, work):
    """A fresh folder `work` holding PROGRAM assembled as prog.hex, IRQ_PROGRAM as irq.hex and
    its input file irq.in."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name, text in (("prog", PROGRAM), ("irq", IRQ_PROGRAM)):
        with open(os.path.join(work, f"{name}.rvn"), "w", encoding="ascii") as source:
            source.write(text)
        for template in ("ROM_form.vhd", "ROM_form.coe"):
            shutil.copy(os.path.join(templates, template), work)
        subprocess.run([rovan, name], cwd=work, check=True, capture_output=True)
    with open(os.path.join(work, "irq.in"), "w", encoding="ascii") as stimulus:
        stimulus.write(IRQ_INPUT)


def bench_loops(sim_loops, work, rounds):
    """The loop rows and the history's figures; the list of (met, text) verdicts."""
    print(f"timing the machine against the previous loop, {rounds} rounds ...", flush=True)
    result = json.loads(subprocess.run(
        [sim_loops, str(CYCLES), str(rounds), os.path.join(work, "prog.hex")] +
        [f"{address:02X}" for address in SPARE] +
        ["--", os.path.join(work, "irq.hex"), os.path.join(work, "irq.in")],
        check=True, capture_output=True, text=True).stdout)

    def rate(cycle, seconds):
        return cycle / 2 / seconds

    rows = [
        ("bench program, previous loop", rate(result["bench_cycle"], result["previous_bench"])),
        ("bench program, machine", rate(result["bench_cycle"], result["machine_bench"])),
        ("interrupts and ports, previous loop", rate(result["irq_cycle"], result["previous_irq"])),
        ("interrupts and ports, machine", rate(result["irq_cycle"], result["machine_irq"])),
        ("bench program, machine, 10 breakpoints", rate(result["bench_cycle"],
                                                        result["breakpoints"])),
        ("bench program, machine, history", rate(result["bench_cycle"], result["history"])),
    ]
    print()
    print("| loop | cycles | instructions/s of CPU time |")
    print("|---|---:|---:|")
    for name, value in rows:
        print(f"| {name} | {CYCLES:,} | {value:,.0f} |")
    for key, (name, value) in zip(("previous", "machine", "irq_previous", "irq", "breakpoints",
                                   "history"), rows):
        figures.record(f"loop_{key}_rate", f"{figures.number(value)} instructions/s",
                       f"{name}: simulated instructions per second of processor time")
    figures.record("loop_step_back_ms", f"{result['step_back'] * 1e3:.3f} ms",
                   f"a step back at the end of {CYCLES:,} cycles, processor time")
    figures.record("loop_history_mib", f"{result['history_bytes'] / (1 << 20):.1f} MiB",
                   f"the history of snapshots after {CYCLES:,} cycles")
    print()
    print(f"history: step back at the end {result['step_back'] * 1e3:.3f} ms of CPU, "
          f"{result['history_bytes']:,} bytes held")
    bench_gain = result["previous_bench"] / result["machine_bench"]
    irq_gain = result["previous_irq"] / result["machine_irq"]
    breakpoint_cost = result["breakpoints"] / result["machine_bench"] - 1
    history_cost = result["history"] / result["machine_bench"] - 1
    return [
        (bench_gain >= 2, f"the machine runs the bench program {bench_gain:.2f} times as fast as "
                          "the previous loop (at least 2)"),
        (irq_gain >= 2, f"the machine runs interrupts and ports {irq_gain:.2f} times as fast as "
                        "the previous loop (at least 2)"),
        (rows[1][1] >= LOOP_TARGET and rows[3][1] >= LOOP_TARGET,
         f"{min(rows[1][1], rows[3][1]) / 1e6:,.0f} million instructions per second of CPU time "
         f"(at least {LOOP_TARGET // 1_000_000:,} on a quiet machine)"),
        (breakpoint_cost <= 0.10, f"ten breakpoints cost {breakpoint_cost:+.1%} (at most +10 %)"),
        (history_cost <= 0.10, f"recording the history costs {history_cost:+.1%} (at most +10 %)"),
        (result["step_back"] <= 0.001, f"a step back at the end of {CYCLES:,} cycles takes "
                                       f"{result['step_back'] * 1e3:.3f} ms (at most 1)"),
        (result["history_bytes"] <= 64 << 20, f"the history holds {result['history_bytes']:,} "
                                              "bytes (at most 64 MiB)"),
    ]


def bench_sim(sim, rovan, measure, templates, work_root, repeat, sim_loops=None):
    """Prints the simulator row and its verdicts; True when both are met."""
    work = os.path.join(work_root, "sim")
    assemble_program(rovan, templates, work)

    print(f"simulating {CYCLES:,} cycles ...", flush=True)
    runs = [measure_sim(measure, work, sim, CYCLES) for _ in range(repeat)]
    seconds = min(run[0] for run in runs)
    rss = max(run[1] for run in runs)
    status, stop_line = runs[-1][2], runs[-1][3]
    short_rss = measure_sim(measure, work, sim, SHORT_CYCLES)[1]
    loop_verdicts = bench_loops(sim_loops, work, repeat) if sim_loops else []
    shutil.rmtree(work)

    rate = CYCLES / 2 / seconds
    print()
    print("| simulator | cycles | wall s | instructions/s | peak RSS KiB |")
    print("|---|---:|---:|---:|---:|")
    print(f"| rovan-sim | {CYCLES:,} | {seconds:.4f} | {rate:,.0f} | {rss:,} |")
    print()
    print(f"rovan-sim: exit status {status}, {stop_line[:48]}")
    figures.record("sim_rate", f"{figures.number(rate)} instructions/s",
                   f"rovan-sim, {CYCLES:,} cycles of a loop-heavy program without trace")
    figures.record("sim_rss", f"{figures.number(rss)} KiB", "rovan-sim: peak memory of that run")
    verdicts = [
        (stop_line.startswith(f"stop: cycle limit at cycle {CYCLES}:") and status == 0,
         "the run reaches the cycle limit"),
        (rate >= TARGET, f"{rate / 1e6:,.0f} million simulated instructions per second "
                         f"(at least {TARGET // 1_000_000})"),
        (rss - short_rss <= 1024, f"peak memory at {CYCLES:,} cycles is {rss - short_rss:+,} KiB "
                                  f"beside {SHORT_CYCLES:,} cycles (at most +1,024)"),
    ] + loop_verdicts
    print()
    for met, text in verdicts:
        print(("met:    " if met else "MISSED: ") + text)
    return all(met for met, _ in verdicts)
