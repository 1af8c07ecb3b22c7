"""Times what the README's quick start promises, on a fresh clone of HEAD: its first command
(building the tools and assembling the demo) and its second, the full test run (tools/run-tests,
which as root first installs what the machine lacks; CI runs it and then brief fuzzing).

Called by `bench/run --ci [--build-only | --whole-ci]`; the figures it records are the
README's.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import figures


def quick_start_commands(root):
    """The two commands of the README's quick start, as its test reads them."""
    commands, in_section, in_block = [], False, False
    with open(os.path.join(root, "README.md"), encoding="utf-8") as readme:
        for line in readme.read().splitlines():
            if line.startswith("## "):
                in_section = line == "## Quick start"
            elif in_section and line == "```sh":
                in_block = True
            elif in_block and line == "```":
                in_block = False
            elif in_block:
                commands.append(line)
    if len(commands) != 2:
        sys.exit("bench: the README's quick start does not hold two commands")
    return commands


def listed_packages(root):
    """The Debian packages tools/run-tests installs when they are missing."""
    with open(os.path.join(root, "tools", "run-tests"), encoding="utf-8") as script:
        found = re.search(r"^packages=\(([^)]*)\)", script.read(), re.M)
    return found.group(1).split()


def ci_rest(root):
    """The commands .ci/run gives after the full test run (its brief fuzzing)."""
    with open(os.path.join(root, ".ci", "run"), encoding="utf-8") as script:
        lines = [line.strip() for line in script.read().splitlines()]
    if "tools/run-tests" not in lines:
        sys.exit("bench: .ci/run does not run tools/run-tests")
    rest = lines[lines.index("tools/run-tests") + 1:]
    return [line for line in rest if line and not line.startswith("#")]


def duration(seconds):
    minutes, seconds = divmod(round(seconds), 60)
    return f"{minutes} min {seconds} s" if minutes else f"{seconds} s"


def timed(command, folder, log):
    print(f"bench: $ {command}   (in a fresh clone, log {log})", flush=True)
    start = time.monotonic()
    with open(log, "w") as out:
        done = subprocess.run(["bash", "-e", "-c", command], cwd=folder, stdout=out,
                              stderr=subprocess.STDOUT, check=False)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"bench: `{command}` failed with status {done.returncode}; see {log}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--build-only", action="store_true",
                        help="time the first command only, not the full test run")
    parser.add_argument("--whole-ci", action="store_true",
                        help="after the full test run, the rest of .ci/run in the same clone, so "
                        "the two together are CI's run on a fresh clone")
    args = parser.parse_args()

    first, second = quick_start_commands(args.root)
    packages = listed_packages(args.root)
    figures.record("test_packages", str(len(packages)),
                   "Debian packages in tools/run-tests' list (installed with their dependencies)")
    work = tempfile.mkdtemp(prefix="rovan-ci-bench-")
    clone = os.path.join(work, "rovan")
    subprocess.run(["git", "clone", "-q", args.root, clone], check=True)
    cores = os.cpu_count()
    seconds = timed(first, clone, os.path.join(work, "quick-start.log"))
    figures.record("quick_start_time", duration(seconds),
                   f"the quick start's first command on a fresh clone, {cores} cores")
    print(f"bench: the first command took {duration(seconds)}")
    if not args.build_only:
        log = os.path.join(work, "test-run.log")
        seconds = timed(second, clone, log)
        figures.record("test_run_time", duration(seconds),
                       f"the quick start's second command, the full test run, on a fresh clone, "
                       f"{cores} cores")
        with open(log, errors="replace") as text:
            installed = re.findall(r"(\d+) newly installed", text.read())
        if installed:
            figures.record("test_run_installed", installed[-1], "packages apt-get installed in "
                           "that run, dependencies included")
        print(f"bench: the second command took {duration(seconds)}")
        if args.whole_ci:
            rest = " && ".join(ci_rest(args.root))
            seconds += timed(rest, clone, os.path.join(work, "ci-rest.log"))
            figures.record("ci_time", duration(seconds),
                           f".ci/run (the full test run, then its brief fuzzing) on a fresh "
                           f"clone, {cores} cores")
            print(f"bench: .ci/run as a whole took {duration(seconds)}")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
