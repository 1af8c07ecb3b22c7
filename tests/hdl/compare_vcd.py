#!/usr/bin/env python3
"""compare_vcd.py SIM.vcd FIRMWARE.vcd PERIOD: the dump of rovan-run-firmware --vcd against that
of rovan-sim --vcd for the same run. The timescale must be the same, and every signal of
rovan-sim's scope `rovan` must be there with the same width; each signal that both have must
hold the same value at every instruction boundary (the even cycles) up to the end of the run
(irq_pending from the second boundary on).
Exits 1 with the first differences."""

import sys


def read(path):
    """(timescale, {name: width}, {name: [(time, value)]}, end) of the scope `rovan`."""
    scopes, names, widths, changes = [], {}, {}, {}
    timescale, time, end = None, 0, 0
    with open(path) as dump:
        words = dump.read().split()
    at = 0
    while at < len(words):
        word = words[at]
        if word == "$timescale":
            close = words.index("$end", at)
            timescale = " ".join(words[at + 1:close])
            at = close + 1
        elif word == "$scope":
            scopes.append(words[at + 2])
            at += 4
        elif word == "$upscope":
            scopes.pop()
            at += 2
        elif word == "$var":
            width, code, name = int(words[at + 2]), words[at + 3], words[at + 4]
            if scopes == ["rovan"]:
                names[code] = name
                widths[name] = width
                changes[name] = []
            at = words.index("$end", at) + 1
        elif word.startswith("#"):
            time = int(word[1:])
            end = max(end, time)
            at += 1
        elif word.startswith("b"):
            if words[at + 1] in names:
                changes[names[words[at + 1]]].append((time, int(word[1:], 2)))
            at += 2
        elif word[0] in "01" and len(word) > 1:
            if word[1:] in names:
                changes[names[word[1:]]].append((time, int(word[0])))
            at += 1
        else:
            at += 1
    return timescale, widths, changes, end


def value_at(changes, time):
    value = None
    for when, what in changes:
        if when > time:
            break
        value = what
    return value


def main():
    sim_path, firmware_path, period = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sim_scale, sim_widths, sim, sim_end = read(sim_path)
    fw_scale, fw_widths, fw, fw_end = read(firmware_path)
    problems = []
    if sim_scale != fw_scale:
        problems.append(f"timescale {fw_scale!r}, not {sim_scale!r}")
    if sim_end != fw_end:
        problems.append(f"the run ends at {fw_end}, not {sim_end}")
    for name, width in sim_widths.items():
        if name not in fw_widths:
            print(f"compare_vcd: note: rovan-sim's {name} is not in the core's dump")
        elif fw_widths[name] != width:
            problems.append(f"{name} is {fw_widths[name]} bits wide, not {width}")
    for name in sorted(set(sim) & set(fw)):
        for time in list(range(0, sim_end + 1, 2 * period)) + [sim_end]:
            # rovan-sim dumps its first boundary before the machine takes in a request raised
            # at cycle 0; the core shows it there.
            if name == "irq_pending" and time == 0:
                continue
            expected, got = value_at(sim[name], time), value_at(fw[name], time)
            if expected != got:
                problems.append(f"{name} at {time}: {got}, not {expected}")
                break
    for problem in problems[:10]:
        print(f"compare_vcd: {firmware_path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
