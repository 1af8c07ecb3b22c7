#!/usr/bin/env python3
"""tutorial_test.py CMAKE BUILD SCRATCH PAGE: follows PAGE (docs/tutorial.md) as a newcomer would.

The tools of BUILD are installed into a scratch prefix, and every ```sh block of the page is run
in order, in one shell, in an empty folder, with nothing in the environment but HOME (a fresh one)
and a PATH of the system's folders and the prefix's bin: what the page does not set up, the run
does not have. A block must end with status 0, or with N where its fence says ```sh exit=N; any
other fence (```shell for a step that needs hardware, ``` for output) is not run.
"""

import os
import re
import shutil
import subprocess
import sys

SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def blocks(page):
    """(line, expected status, text) of each shell block, in order."""
    found, current = [], None
    with open(page, encoding="utf-8") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if current is None:
                fence = re.fullmatch(r"```sh(?: exit=(\d+))?", line)
                if fence:
                    current = (number, int(fence.group(1) or 0), [])
            elif line == "```":
                found.append((current[0], current[1], "\n".join(current[2]) + "\n"))
                current = None
            else:
                current[2].append(line)
    if current is not None:
        sys.exit(f"FAIL: {page}:{current[0]}: the block never ends")
    return found


def main():
    cmake, build, scratch, page = sys.argv[1:5]
    shutil.rmtree(scratch, ignore_errors=True)
    prefix, home, work = (os.path.join(scratch, name) for name in ("prefix", "home", "work"))
    for folder in (home, work):
        os.makedirs(folder)
    subprocess.run([cmake, "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)

    # One shell for the whole page, as a reader's terminal: a block that fails where it should
    # not ends it; a block meant to fail runs in a subshell, so it changes nothing after it.
    driver = ["set -e"]
    found = blocks(page)
    for index, (line, status, text) in enumerate(found):
        script = os.path.join(scratch, f"block{index}.sh")
        with open(script, "w", encoding="utf-8") as out:
            out.write(text)
        where = f"{os.path.basename(page)}:{line}"
        driver.append(f"echo '--- the block at {where}'")
        if status == 0:
            driver.append(f"set -e; . '{script}'")
        else:
            driver.append(f"status=0; (set -e; . '{script}') || status=$?")
            driver.append(f"[ $status -eq {status} ] || {{ echo 'FAIL: the block at {where} "
                          f"ended with status '$status', not {status}'; exit 1; }}")
    driver.append("echo 'PASS: every block of the tutorial ran as it says'")
    with open(os.path.join(scratch, "driver.sh"), "w", encoding="utf-8") as out:
        out.write("\n".join(driver) + "\n")

    environment = {"HOME": home, "PATH": os.path.join(prefix, "bin") + ":" + SYSTEM_PATH,
                   "LANG": "C.UTF-8"}
    done = subprocess.run(["bash", os.path.join(scratch, "driver.sh")], cwd=work,
                          env=environment, check=False)
    if done.returncode != 0:
        print(f"FAIL: the tutorial stopped with status {done.returncode} (see the block above)")
    sys.exit(0 if done.returncode == 0 and found else 1)


if __name__ == "__main__":
    main()
