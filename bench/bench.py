"""Times the release build of rovan against the file work it cannot avoid.

Called by bench/run, which builds what this needs.

A typical run (the shipped demo of about 100 lines with the shipped templates) is timed against
the floor program bench/floor.c, which does the same file work with the same bytes and nothing
else. bench/measure times the two in interleaved pairs; the median of the pairs' ratios is what
the assembler costs beyond the file work, mostly its start-up.

Then the large sources. For each size it writes a source of that many
lines (a full 256-word program with labels, constants and NAMEREGs, padded with comment,
label-only and empty lines), assembles it in a folder of its own with the console going to a
file, and measures the run with bench/measure: wall seconds, peak resident memory, and the bytes
the process passed to read() and write() (rchar and wchar of /proc/<pid>/io, so the console,
the source, the templates and every pass file and output count). Then it times a plain copy that
reads and writes exactly as many bytes in 256 KiB blocks, and prints the ratio of the two times.
"""

import argparse
import json
import os
import resource
import shutil
import subprocess
import sys

import figures
from hdl_bench import bench_board, bench_speed, bench_synthesis
from sim_bench import PROGRAM, bench_sim

INSTRUCTIONS = 256
LABEL_ONLY_LINES = 600  # with the 32 instruction labels well inside the 1000 labels allowed
CONSTANTS = 16
REGISTER_NAMES = [("s0", "acc"), ("s1", "tmp"), ("s2", "cnt"), ("s3", "ptr")]


def instruction(i):
    """The i-th of the 256 instructions; every eighth one carries a label."""
    block = i // 8 * 8
    kind = i % 8
    if kind == 0:
        return f"w{i:03d}: LOAD acc, k{i % CONSTANTS:02d}    ; start of block {i // 8}"
    if kind == 1:
        return "        ADD tmp, acc"
    if kind == 2:
        return "        OUTPUT acc, 10        ; show the sum"
    if kind == 3:
        return "        INPUT tmp, (cnt)"
    if kind == 4:
        return "        SUB cnt, 01"
    if kind == 5:
        return "        SR0 acc"
    if kind == 6:
        return f"        JUMP NZ, w{block:03d}"
    return f"        CALL w{(block + 8) % INSTRUCTIONS:03d}"


def program_lines():
    """The lines that make the program, in order, without padding."""
    lines = ["; rovan benchmark program: 256 words with labels, constants and register names"]
    lines += [f"        CONSTANT k{n:02d}, {n * 7 % 256:02X}" for n in range(CONSTANTS)]
    lines += [f"        NAMEREG {reg}, {name}" for reg, name in REGISTER_NAMES]
    label = 0
    for i in range(INSTRUCTIONS):
        lines.append(instruction(i))
        while label < LABEL_ONLY_LINES and label * INSTRUCTIONS // LABEL_ONLY_LINES <= i:
            lines.append(f"p{label:04d}:")
            label += 1
    return lines


def write_source(path, total_lines):
    program = program_lines()
    if total_lines < len(program):
        sys.exit(f"a source needs at least {len(program)} lines")
    with open(path, "w", encoding="ascii", newline="", buffering=1 << 20) as out:
        placed = 0
        for t in range(total_lines):
            # The program's lines are spread evenly over the source.
            if placed < len(program) and placed * total_lines // len(program) <= t:
                out.write(program[placed] + "\r\n")
                placed += 1
            elif t % 5 == 0:
                out.write("\r\n")
            else:
                out.write(f"; line {t:07d}: commentary that the assembler only carries along\r\n")


def measure_run(measure, work, rovan):
    console = os.path.join(work, "console.txt")
    fields = os.popen(f"'{measure}' run '{work}' '{console}' '{rovan}' prog").read().split()
    if len(fields) != 5:
        sys.exit("measuring the run failed")
    seconds, rss, read_bytes, written_bytes, status = fields
    return float(seconds), int(rss), int(read_bytes), int(written_bytes), int(status)


def clear_outputs(work):
    keep = {"prog.rvn", "ROM_form.vhd", "ROM_form.coe"}
    for name in os.listdir(work):
        if name not in keep:
            os.remove(os.path.join(work, name))


def last_console_line(work):
    with open(os.path.join(work, "console.txt"), "rb") as console:
        lines = [line.strip() for line in console.read()[-4096:].splitlines() if line.strip()]
    return lines[-1].decode(errors="replace") if lines else ""


def bench_size(args, lines):
    work = os.path.join(args.work, f"lines-{lines}")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_source(os.path.join(work, "prog.rvn"), lines)
    for template in ("ROM_form.vhd", "ROM_form.coe"):
        shutil.copy(os.path.join(args.templates, template), work)

    runs = []
    for _ in range(args.repeat):
        clear_outputs(work)
        runs.append(measure_run(args.measure, work, args.rovan))
    seconds = min(run[0] for run in runs)
    rss = max(run[1] for run in runs)
    _, _, read_bytes, written_bytes, status = runs[-1]
    ending = last_console_line(work)

    copies = []
    for _ in range(args.repeat):
        target = os.path.join(work, "copy.out")
        out = os.popen(f"'{args.measure}' copy '{os.path.join(work, 'prog.rvn')}' '{target}' "
                       f"{read_bytes} {written_bytes}").read().split()
        os.remove(target)
        copies.append(float(out[0]))
    copy_seconds = min(copies)
    if not args.keep:
        shutil.rmtree(work)
    return {"lines": lines, "seconds": seconds, "rss": rss, "read": read_bytes,
            "written": written_bytes, "copy": copy_seconds, "status": status, "ending": ending}

TYPICAL_RATIO_TARGET = 1.2
OUTPUT_NAMES = ["pass1.dat", "pass2.dat", "pass3.dat", "pass4.dat", "pass5.dat", "constant.txt",
                "labels.txt", "prog.log", "prog.coe", "prog.vhd", "prog.fmt", "prog.hex",
                "prog.dec"]


def c_bytes(data):
    """Bytes as the body of a C array initialiser."""
    return ",".join(str(b) for b in data) if data else "0"


def write_floor_data(path, outputs, console):
    with open(path, "w", encoding="ascii") as out:
        out.write("/* Generated by bench/bench.py from a run of the assembler. */\n")
        for index, name in enumerate(OUTPUT_NAMES):
            out.write(f"static const char kBytes{index}[] = {{{c_bytes(outputs[name])}}};\n")
        out.write(f"static const char kConsole[] = {{{c_bytes(console)}}};\n")
        out.write(f"static const size_t kConsoleSize = {len(console)};\n")
        out.write("static const struct Output kOutputs[] = {\n")
        for index, name in enumerate(OUTPUT_NAMES):
            out.write(f'    {{"{name}", kBytes{index}, {len(outputs[name])}}},\n')
        out.write("};\n")
        out.write(f"static const size_t kOutputCount = {len(OUTPUT_NAMES)};\n")
        for kind in ("log", "coe", "vhd", "fmt", "hex", "dec"):
            out.write(f'static const char* const k{kind.capitalize()} = "prog.{kind}";\n')


def outputs_of(work):
    outputs = {}
    for name in OUTPUT_NAMES:
        with open(os.path.join(work, name), "rb") as f:
            outputs[name] = f.read()
    return outputs


def bench_typical(args):
    """The ratio of a typical run's time to the floor's, timed in interleaved pairs."""
    work = os.path.join(args.work, "typical")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(args.examples, "demo.rvn"), os.path.join(work, "prog.rvn"))
    for template in ("ROM_form.vhd", "ROM_form.coe"):
        shutil.copy(os.path.join(args.examples, template), work)

    run = subprocess.run([args.rovan, "prog"], cwd=work, stdout=subprocess.PIPE, check=False)
    if run.returncode != 0:
        sys.exit(f"the typical run ended with exit status {run.returncode}")
    outputs = outputs_of(work)
    floor_dir = os.path.dirname(args.floor)
    write_floor_data(os.path.join(floor_dir, "floor_data.h"), outputs, run.stdout)
    subprocess.run(["cc", "-O2", "-Wall", "-Wextra", "-I", floor_dir, "-o", args.floor,
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.c")],
                   check=True)
    floor = subprocess.run([args.floor], cwd=work, stdout=subprocess.PIPE, check=False)
    if floor.returncode != 0 or floor.stdout != run.stdout or outputs_of(work) != outputs:
        sys.exit("the floor program does not leave what the assembler leaves")

    # Warm the page cache and the binaries, then time in interleaved pairs.
    subprocess.run([args.measure, "pair", work, "20", args.floor, args.rovan, "prog"],
                   stdout=subprocess.DEVNULL, check=True)
    fields = subprocess.run([args.measure, "pair", work, str(args.pairs), args.floor, args.rovan,
                             "prog"], stdout=subprocess.PIPE, check=True, text=True).stdout.split()
    floor_seconds, rovan_seconds, ratio = (float(field) for field in fields)
    if not args.keep:
        shutil.rmtree(work)
    return {"floor": floor_seconds, "rovan": rovan_seconds, "ratio": ratio}


def print_typical(typical):
    print()
    print(f"typical run (demo): median {typical['rovan'] * 1e3:.3f} ms, floor median "
          f"{typical['floor'] * 1e3:.3f} ms; median ratio of the pairs {typical['ratio']:.2f}")
    figures.record("typical_ms", f"{typical['rovan'] * 1e3:.3f} ms",
                   "a typical run (the demo): median time")
    figures.record("typical_floor_ms", f"{typical['floor'] * 1e3:.3f} ms",
                   "the floor program's file work for the demo: median time")
    figures.record("typical_ratio", f"{typical['ratio']:.2f}",
                   "a typical run against its floor: median ratio of the pairs")
    met = typical["ratio"] <= TYPICAL_RATIO_TARGET
    print(("met:    " if met else "MISSED: ") +
          f"a typical run takes {typical['ratio']:.2f} times the floor "
          f"(at most {TYPICAL_RATIO_TARGET})")
    return met


def print_table(rows):
    print()
    print("| lines | wall s | lines/s | peak RSS KiB | read MB | written MB | copy s | ratio |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        print(f"| {r['lines']:,} | {r['seconds']:.4f} | {r['lines'] / r['seconds']:,.0f} "
              f"| {r['rss']:,} | {r['read'] / 1e6:.1f} | {r['written'] / 1e6:.1f} "
              f"| {r['copy']:.4f} | {r['seconds'] / r['copy']:.2f} |")
    for r in rows:
        what = f"a source of {r['lines']:,} lines"
        figures.record(f"lines_{r['lines']}_rate", f"{figures.number(r['lines'] / r['seconds'])} "
                       "lines/s", what + ": lines assembled per second")
        figures.record(f"lines_{r['lines']}_rss", f"{figures.number(r['rss'])} KiB",
                       what + ": peak memory")
        figures.record(f"lines_{r['lines']}_ratio", f"{r['seconds'] / r['copy']:.2f}",
                       what + ": time against a plain copy of the same bytes")
    print()
    for r in rows:
        print(f"{r['lines']:>9,} lines: exit status {r['status']}, console ends \"{r['ending']}\"")


def check_targets(rows):
    by_lines = {r["lines"]: r for r in rows}
    verdicts = []
    big, mid, small = by_lines.get(1_000_000), by_lines.get(100_000), by_lines.get(10_000)
    if big:
        ratio = big["seconds"] / big["copy"]
        verdicts.append((ratio <= 3.0, f"1,000,000 lines take {ratio:.2f} times the plain copy "
                                       "(at most 3)"))
    if big and mid:
        growth = (big["seconds"] / big["lines"]) / (mid["seconds"] / mid["lines"])
        verdicts.append((growth <= 1.3, f"time per line at 1,000,000 is {growth:.2f} times that "
                                        "at 100,000 (at most 1.3)"))
    if big and small:
        extra = big["rss"] - small["rss"]
        verdicts.append((extra <= 1024, f"peak memory at 1,000,000 lines is {extra:+,} KiB beside "
                                        "10,000 lines (at most +1,024)"))
    print()
    for met, text in verdicts:
        print(("met:    " if met else "MISSED: ") + text)
    return all(met for met, _ in verdicts)


LSP_LINES = 10_000
LSP_TARGET_MS = 50


def bench_lsp(lsp_change, work, repeat):
    """The language server's row: processor time from a change of a 10,000-line buffer to its
    diagnostics, the debounce left out (bench/lsp_change.cpp)."""
    os.makedirs(work, exist_ok=True)
    source = os.path.join(work, "lsp-buffer.rvn")
    write_source(source, LSP_LINES)
    fields = os.popen(f"'{lsp_change}' '{source}' {max(20, repeat * 10)}").read().split()
    if len(fields) != 3:
        sys.exit("measuring the language server failed")
    median, worst = float(fields[0]), float(fields[1])
    print()
    print(f"language server: change of a {LSP_LINES:,}-line buffer to its diagnostics, "
          f"processor time median {median:.1f} ms, worst {worst:.1f} ms")
    figures.record("lsp_change_ms", f"{median:.1f} ms", f"language server: a change of a "
                   f"{LSP_LINES:,}-line buffer to its diagnostics, median processor time")
    met = median <= LSP_TARGET_MS
    print(("met:    " if met else "MISSED: ") +
          f"change to diagnostics at most {LSP_TARGET_MS} ms of processor time")
    return met


LSP_BUFFER_LINES = 1_000_000
LSP_MEMORY_TARGET = 40  # times the text
LSP_OPEN_TARGET = 2  # times the assembler's processor time on the same text on disk


def write_short_source(path, total_lines):
    """The program spread over short comment lines (about 10 bytes a line, as an editor's
    buffer that has grown long by lines rather than by text): what costs memory per line, not
    per byte, shows."""
    program = program_lines()
    with open(path, "w", encoding="ascii", newline="", buffering=1 << 20) as out:
        placed = 0
        for t in range(total_lines):
            if placed < len(program) and placed * total_lines // len(program) <= t:
                out.write(program[placed] + "\r\n")
                placed += 1
            else:
                out.write(f"; {t:06d}\r\n")


def processor_time(command, cwd, stdin_path):
    """Processor seconds (user and system) and peak resident bytes of one run of a command."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as devnull:
        child = subprocess.Popen(command, cwd=cwd, stdin=stdin, stdout=devnull, stderr=devnull)
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) < 0:
        sys.exit(f"{command[0]} ended by a signal")
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def bench_lsp_buffer(lsp, rovan, templates, work, repeat):
    """The language server on a 1,000,000-line buffer: its peak memory against the text, and
    its processor time from the didOpen to the first diagnostics (the whole process: reading
    the message, the run in memory, the answer) against the assembler's own run of the same
    text on disk."""
    folder = os.path.join(work, "lsp-large")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(folder, "prog.rvn")
    write_short_source(source, LSP_BUFFER_LINES)
    for name in ("ROM_form.vhd", "ROM_form.coe"):
        shutil.copy(os.path.join(templates, name), folder)
    with open(source, "rb") as f:
        text = f.read().decode("ascii")
    session = os.path.join(folder, "session")
    with open(session, "wb") as out:
        for message in (
                {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}},
                {"jsonrpc": "2.0", "method": "textDocument/didOpen",
                 "params": {"textDocument": {"uri": "file:///prog.rvn", "languageId": "rovan",
                                             "version": 1, "text": text}}},
                {"jsonrpc": "2.0", "id": 2, "method": "shutdown"},
                {"jsonrpc": "2.0", "method": "exit"}):
            body = json.dumps(message).encode()
            out.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    server_times, assembler_times, peak = [], [], 0
    for _ in range(max(1, repeat)):
        seconds, rss = processor_time([lsp], folder, session)
        server_times.append(seconds)
        peak = max(peak, rss)
        seconds, _ = processor_time([rovan, "prog"], folder, os.devnull)
        assembler_times.append(seconds)
    server, assembler = min(server_times), min(assembler_times)
    memory = peak / len(text)
    print()
    print(f"language server: a {LSP_BUFFER_LINES:,}-line buffer ({len(text) / 1e6:.1f} MB): "
          f"peak memory {peak / 1e6:.0f} MB = {memory:.1f}x the text; processor time to its "
          f"first diagnostics {server:.2f} s = {server / assembler:.2f}x the assembler's "
          f"{assembler:.2f} s on disk")
    what = f"language server: a {LSP_BUFFER_LINES:,}-line buffer"
    figures.record("lsp_buffer_memory", f"{memory:.1f}", what + ": peak memory in times the text")
    figures.record("lsp_buffer_time", f"{server / assembler:.2f}",
                   what + ": processor time to its diagnostics in times the assembler's")
    met_memory = memory <= LSP_MEMORY_TARGET
    met_time = server <= LSP_OPEN_TARGET * assembler
    print(("met:    " if met_memory else "MISSED: ") +
          f"peak memory at most {LSP_MEMORY_TARGET}x the text")
    print(("met:    " if met_time else "MISSED: ") +
          f"processor time to the first diagnostics at most {LSP_OPEN_TARGET}x the assembler's")
    shutil.rmtree(folder, ignore_errors=True)
    return met_memory and met_time


DAP_CYCLES = 1_000_000_000
DAP_STEP_TARGET_MS = 10
DAP_RATE_TARGET = 0.9
DAP_CONDITION_TARGET = 100e6


def bench_dap(dap_steps, rovan, sim, templates, work, repeat):
    """The debug adapter's rows: processor time from request to answer for a step and a step back
    at the end of a run of 10^9 cycles, and the instructions per second of processor time of the
    continue that ran there, with ten breakpoints never hit, against rovan-sim's on the same
    program, and of a continue past a breakpoint in the hot loop whose condition is false
    (bench/dap_steps.cpp); the best of `repeat` runs of each."""
    folder = os.path.join(work, "dap")
    os.makedirs(folder, exist_ok=True)
    for name in ("ROM_form.coe", "ROM_form.vhd"):
        shutil.copy(os.path.join(templates, name), folder)
    with open(os.path.join(folder, "bench.rvn"), "w") as out:
        out.write(PROGRAM)
    subprocess.run([rovan, "bench"], cwd=folder, stdout=subprocess.DEVNULL, check=True)
    sim_seconds = []
    for _ in range(max(1, repeat)):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run([sim, "-n", str(DAP_CYCLES), os.path.join(folder, "bench.hex")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        sim_seconds.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    sim_rate = DAP_CYCLES / 2 / min(sim_seconds)
    results = []
    for _ in range(max(1, repeat)):
        fields = subprocess.run([dap_steps, os.path.join(folder, "bench.rvn"), str(DAP_CYCLES),
                                 "50"], capture_output=True, text=True, check=True).stdout.split()
        if len(fields) != 6:
            sys.exit("measuring the debug adapter failed")
        results.append([float(field) for field in fields])
    step = min(r[0] for r in results)
    step_worst = max(r[1] for r in results)
    back = min(r[2] for r in results)
    back_worst = max(r[3] for r in results)
    rate = max(r[4] for r in results)
    conditional = max(r[5] for r in results)
    print()
    print(f"debug adapter: step {step:.3f} ms (worst {step_worst:.3f}), step back at the end of "
          f"{DAP_CYCLES:,} cycles {back:.3f} ms (worst {back_worst:.3f}) of processor time")
    print(f"debug adapter: continue with ten breakpoints not hit {rate / 1e6:.0f} M instructions "
          f"per second of processor time, rovan-sim {sim_rate / 1e6:.0f} M: "
          f"{rate / sim_rate:.2f} of it")
    figures.record("dap_step_ms", f"{step:.3f} ms", "debug adapter: a step, processor time")
    figures.record("dap_step_back_ms", f"{back:.3f} ms", f"debug adapter: a step back at the end "
                   f"of {DAP_CYCLES:,} cycles, processor time")
    figures.record("dap_continue_share", f"{rate / sim_rate:.2f}", "debug adapter: continue with "
                   "ten breakpoints not hit, instructions per second in times rovan-sim's")
    met = True
    for what, value in (("a step", step_worst), ("a step back", back_worst)):
        ok = value <= DAP_STEP_TARGET_MS
        met = met and ok
        print(("met:    " if ok else "MISSED: ") +
              f"{what} at most {DAP_STEP_TARGET_MS} ms of processor time")
    ok = rate >= DAP_RATE_TARGET * sim_rate
    print(("met:    " if ok else "MISSED: ") +
          f"continue keeps at least {DAP_RATE_TARGET:.0%} of rovan-sim's instructions per second")
    print(f"debug adapter: continue past a false condition every ten instructions "
          f"{conditional / 1e6:.0f} M instructions per second of processor time")
    figures.record("dap_condition_rate", f"{conditional / 1e6:.0f} million",
                   "debug adapter: continue past a false condition every ten instructions, "
                   "instructions per second of processor time")
    held = conditional >= DAP_CONDITION_TARGET
    print(("met:    " if held else "MISSED: ") +
          f"a false condition in the hot loop keeps at least {DAP_CONDITION_TARGET / 1e6:.0f} M "
          "instructions per second")
    return met and ok and held


# What bench/run can measure, in the order it runs them; `--parts` picks some.
PARTS = ("typical", "sizes", "sim", "synthesis", "board", "hdl", "lsp", "lsp-buffer", "dap")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rovan", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--templates", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--keep", action="store_true", help="keep the generated folders")
    parser.add_argument("--sim", help="rovan-sim, for the simulator row")
    parser.add_argument("--sim-loops", help="bench/sim_loops.cpp built, for the loop rows")
    parser.add_argument("--firmware", help="run-firmware, for the HDL rows")
    parser.add_argument("--root", help="the source tree, for the synthesis rows")
    parser.add_argument("--examples", required=True, help="folder of demo.rvn and its templates")
    parser.add_argument("--floor", required=True, help="where to build the floor program")
    parser.add_argument("--pairs", type=int, default=500, help="timed pairs of the typical run")
    parser.add_argument("--lsp-change", help="bench/lsp_change.cpp built, for the server row")
    parser.add_argument("--lsp", help="rovan-lsp, for the large buffer's rows")
    parser.add_argument("--dap-steps", help="bench/dap_steps.cpp built, for the adapter rows")
    parser.add_argument("--parts", default=",".join(PARTS),
                        help="the parts to run, of " + ",".join(PARTS))
    args = parser.parse_args()
    parts = set(args.parts.split(",")) - {""}
    if parts - set(PARTS):
        sys.exit(f"bench: no part {', '.join(sorted(parts - set(PARTS)))}; the parts are "
                 + ",".join(PARTS))

    met = True
    if "typical" in parts:
        print("timing a typical run against the floor ...", flush=True)
        met = print_typical(bench_typical(args))
    if not args.sizes:
        sys.exit(0 if met else 1)
    if "sizes" in parts:
        rows = []
        for lines in (int(size) for size in args.sizes.split(",")):
            print(f"assembling {lines:,} lines ...", flush=True)
            rows.append(bench_size(args, lines))
        print_table(rows)
        met = check_targets(rows) and met
    if args.sim and "sim" in parts:
        met = bench_sim(args.sim, args.rovan, args.measure, args.templates, args.work,
                        args.repeat, args.sim_loops) and met
    if args.root and "synthesis" in parts:
        met = bench_synthesis(args.root) and met
    if args.root and "board" in parts:
        met = bench_board(args.root, args.rovan, args.work) and met
    if args.firmware and "hdl" in parts:
        met = bench_speed(args.firmware, args.rovan, args.root, args.templates, args.work) and met
    if args.lsp_change and "lsp" in parts:
        met = bench_lsp(args.lsp_change, args.work, args.repeat) and met
    if args.lsp and "lsp-buffer" in parts:
        met = bench_lsp_buffer(args.lsp, args.rovan, args.templates, args.work,
                               args.repeat) and met
    if args.dap_steps and args.sim and "dap" in parts:
        met = bench_dap(args.dap_steps, args.rovan, args.sim, args.templates, args.work,
                        args.repeat) and met
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
