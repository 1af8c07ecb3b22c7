"""Times the release build of this tree against that of another commit, in one run.

Called by `bench/run --against [REV]`, which builds both. It first checks that the two builds
leave the same bytes: the files, console and exit status of the shipped demo, and rovan-sim's
output, stop line and exit status on the simulator's two bench programs (sim_bench.py). Then
bench/measure times the two builds in interleaved pairs, the one that goes first alternating, on
three rows: a typical run (the demo with its templates, as bench.py's), and rovan-sim for a few
tenths of a second on the loop-heavy program and on the one with interrupts and ports. The target
is that each row's median for this tree lies within 3 % of the other commit's.
"""

import argparse
import os
import shutil
import subprocess
import sys

from sim_bench import assemble_program

# A few tenths of a second a run: long beside the start-up, short enough for many pairs.
SIM_CYCLES = 400_000_000
TOLERANCE = 0.03


def folder_bytes(folder):
    """Every file of a folder, by name."""
    contents = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            contents[name] = f.read()
    return contents


def demo_folder(examples, folder):
    """A fresh folder holding the demo as prog.rvn and its templates."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(examples, "demo.rvn"), os.path.join(folder, "prog.rvn"))
    for template in ("ROM_form.vhd", "ROM_form.coe"):
        shutil.copy(os.path.join(examples, template), folder)
    return folder


def same_results(args, work, sim_rows):
    """The names of what the two builds do not leave alike; empty when all is the same."""
    differ = []
    demo = []
    for side, rovan in (("old", args.old_rovan), ("new", args.rovan)):
        folder = demo_folder(args.examples, os.path.join(work, "demo-" + side))
        run = subprocess.run([rovan, "prog"], cwd=folder, capture_output=True, check=False)
        demo.append((run.returncode, run.stdout, run.stderr, folder_bytes(folder)))
        shutil.rmtree(folder)
    if demo[0] != demo[1]:
        differ.append("the demo")
    for name, arguments in sim_rows:
        runs = [subprocess.run([sim] + arguments, cwd=work, capture_output=True, check=False)
                for sim in (args.old_sim, args.sim)]
        old, new = ((run.returncode, run.stdout, run.stderr) for run in runs)
        if old != new:
            differ.append("rovan-sim on " + name)
    return differ


def time_versus(measure, folder, pairs, old, new, arguments):
    """Median old and new seconds and the median of the pairs' new-to-old ratios."""
    fields = subprocess.run([measure, "versus", folder, str(pairs), old, new] + arguments,
                            stdout=subprocess.PIPE, check=True, text=True).stdout.split()
    return tuple(float(field) for field in fields)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rev", required=True, help="the other commit's name, for the report")
    parser.add_argument("--old-rovan", required=True)
    parser.add_argument("--old-sim", required=True)
    parser.add_argument("--rovan", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--measure", required=True)
    parser.add_argument("--templates", required=True, help="the templates for the sim programs")
    parser.add_argument("--examples", required=True, help="folder of demo.rvn and its templates")
    parser.add_argument("--work", required=True)
    parser.add_argument("--pairs", type=int, default=500,
                        help="pairs of the typical run; rovan-sim's rows take a tenth of them")
    args = parser.parse_args()

    work = os.path.join(args.work, "against")
    assemble_program(args.rovan, args.templates, work)
    cycles = ["-n", str(SIM_CYCLES)]
    sim_rows = [("the bench program", cycles + ["prog.hex"]),
                ("interrupts and ports", cycles + ["-i", "irq.in", "irq.hex"])]

    print(f"checking that {args.rev} and this tree leave the same bytes ...", flush=True)
    differ = same_results(args, work, sim_rows)
    if differ:
        print("DIFFERENT: " + ", ".join(differ) + f" differ between {args.rev} and this tree")
    else:
        print(f"same: the demo's files and console, and rovan-sim's output on both programs, are "
              f"byte for byte those of {args.rev}")

    demo = demo_folder(args.examples, os.path.join(work, "demo"))
    sim_pairs = max(5, args.pairs // 10)
    rows = [(f"typical run (demo), {args.pairs} pairs", demo, args.pairs, args.old_rovan,
             args.rovan, ["prog"])]
    rows += [(f"rovan-sim, {name}, {SIM_CYCLES:,} cycles, {sim_pairs} pairs", work, sim_pairs,
              args.old_sim, args.sim, arguments) for name, arguments in sim_rows]
    print(f"timing {args.rev} against this tree in interleaved pairs ...", flush=True)
    print()
    print(f"| row | {args.rev} median | this tree median | change | median ratio of the pairs |")
    print("|---|---:|---:|---:|---:|")
    changes = []
    for name, folder, pairs, old, new, arguments in rows:
        # Warm the page cache and the binaries first.
        time_versus(args.measure, folder, max(2, pairs // 25), old, new, arguments)
        old_seconds, new_seconds, ratio = time_versus(args.measure, folder, pairs, old, new,
                                                      arguments)
        changes.append(new_seconds / old_seconds - 1)
        print(f"| {name} | {old_seconds * 1e3:.3f} ms | {new_seconds * 1e3:.3f} ms "
              f"| {changes[-1]:+.1%} | {ratio:.3f} |", flush=True)
    shutil.rmtree(work)

    met = all(abs(change) <= TOLERANCE for change in changes)
    print()
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    print(("met:    " if met else "MISSED: ") + f"every median within {TOLERANCE * 100:.0f} % of "
          f"{args.rev}'s (" + ", ".join(f"{change:+.1%}" for change in changes) + ")")
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
