#!/usr/bin/env python3
"""The proof without a board, run by `make check` (README.md): two checks of one board's build.

1. The bitstream (always): unpacked, it differs from the placed bitstream (the one with the random
   placeholder words) only in the RAM block that held those words, and that block now holds the
   program's 256 words.
2. The netlist (given the program's expected output, --expected): the netlist yosys wrote
   after mapping, its program memory given the contents of that RAM block in the bitstream,
   runs in Icarus Verilog on yosys's models of the iCE40 cells under board_tb.v, which reads
   the serial line and the LEDs.

Synthesis may wire the memory's 16 data bits to the RAM block in any order. Each bit of the
placeholder is a random column of 256 values, so each bit of the block is found again by its
column, as icebram finds them; the program's words are read back through the same order.
"""
# SPDX-License-Identifier: MIT

import argparse
import re
import subprocess
import sys
from pathlib import Path

WORDS = 256
WIDTH = 16
LINES = 16  # of a RAM block in the text form of a bitstream; INIT_0 to INIT_F in the netlist


class CheckFailed(Exception):
    pass


def read_words(path):
    """A word list as rovan writes it: 256 lines of 4 hexadecimal digits."""
    lines = Path(path).read_text().split()
    if len(lines) != WORDS or not all(re.fullmatch(r"[0-9A-Fa-f]{4}", line) for line in lines):
        raise CheckFailed(f"{path} is not {WORDS} words of 4 hexadecimal digits")
    return [int(line, 16) for line in lines]


def read_blocks(path):
    """The RAM blocks of a bitstream in its text form: (x, y) to its 16 lines of hex digits, and
    every line of the file, with the line numbers each block's contents take."""
    lines = Path(path).read_text().splitlines()
    blocks, spans = {}, {}
    for number, line in enumerate(lines):
        if line.startswith(".ram_data "):
            _, x, y = line.split()
            contents = lines[number + 1 : number + 1 + LINES]
            if len(contents) != LINES or not all(re.fullmatch(r"[0-9a-f]{64}", c)
                                                 for c in contents):
                raise CheckFailed(f"{path}:{number + 1}: a RAM block without its {LINES} lines")
            blocks[(int(x), int(y))] = contents
            spans[(int(x), int(y))] = range(number + 1, number + 1 + LINES)
    return blocks, spans, lines


def bit_columns(block):
    """The block's 16 data bits, each as a number whose bit a is the bit's value at address a.
    Line k holds addresses 16k to 16k+15, 16 bits each, the lowest address in the lowest bits."""
    values = [int(line, 16) for line in block]
    columns = [0] * WIDTH
    for address in range(WORDS):
        word = (values[address // 16] >> (WIDTH * (address % 16))) & 0xFFFF
        for bit in range(WIDTH):
            columns[bit] |= ((word >> bit) & 1) << address
    return columns


def word_columns(words):
    return [sum(((word >> bit) & 1) << address for address, word in enumerate(words))
            for bit in range(WIDTH)]


def wiring(block, placeholder):
    """For a block holding the placeholder: which bit of the word each of its bits holds; None
    for any other block."""
    wanted = {column: bit for bit, column in enumerate(word_columns(placeholder))}
    order = [wanted.get(column) for column in bit_columns(block)]
    return order if None not in order and len(set(order)) == WIDTH else None


def read_back(block, order):
    words = [0] * WORDS
    for bit, column in enumerate(bit_columns(block)):
        for address in range(WORDS):
            words[address] |= ((column >> address) & 1) << order[bit]
    return words


def program_memory(blocks, placeholder, what):
    found = [(place, order) for place, block in blocks.items()
             if (order := wiring(block, placeholder)) is not None]
    if len(found) != 1:
        raise CheckFailed(f"{what} has {len(found)} RAM blocks holding the placeholder, not one")
    return found[0]


def check_bitstream(args, placeholder, image):
    placed, placed_spans, placed_lines = read_blocks(args.placed)
    place, order = program_memory(placed, placeholder, args.placed)
    blocks, _, lines = read_blocks(args.bitstream)
    if len(lines) != len(placed_lines):
        raise CheckFailed(f"{args.bitstream} and {args.placed} differ in length")
    inside = set(placed_spans[place])
    for number, (a, b) in enumerate(zip(placed_lines, lines)):
        if a != b and number not in inside:
            raise CheckFailed(f"{args.bitstream}:{number + 1} differs from the placed bitstream "
                              f"outside the program memory")
    words = read_back(blocks[place], order)
    wrong = [address for address in range(WORDS) if words[address] != image[address]]
    if wrong:
        address = wrong[0]
        raise CheckFailed(f"the bitstream's program memory holds {words[address]:04X} at "
                          f"{address:02X}, not {image[address]:04X} ({len(wrong)} words differ)")
    print(f"board_check: the bitstream's program memory (RAM block {place[0]} {place[1]}) holds "
          f"the {WORDS} words of {args.image}; nothing else differs from the placed bitstream")
    return place, blocks[place], placed[place]


def netlist_with(netlist, placed_block, new_block):
    """The netlist with the RAM cell that holds the placed block given the new block instead."""
    text = Path(netlist).read_text()
    cells = list(re.finditer(r"SB_RAM40_4K\s*#\((.*?)\)\s*\S+\s*\(", text, re.S))
    target = None
    for cell in cells:
        init = dict(re.findall(r"\.INIT_([0-9A-F])\(256'h([0-9a-fx]{64})\)", cell.group(1)))
        if [init.get(f"{k:X}") for k in range(LINES)] == placed_block:
            if target is not None:
                raise CheckFailed(f"{netlist} has two RAM cells holding the placeholder")
            target = cell
    if target is None:
        raise CheckFailed(f"{netlist} has no RAM cell holding the placed program memory")
    parameters = target.group(1)
    for k in range(LINES):
        parameters = parameters.replace(f".INIT_{k:X}(256'h{placed_block[k]})",
                                        f".INIT_{k:X}(256'h{new_block[k]})")
    return text[: target.start(1)] + parameters + text[target.end(1) :]


def expected_output(path, leds, active_low):
    """The bytes the program writes to port 02 and its last value on port 01 (the LEDs), from
    rovan-sim's output lines: CYCLE PORT VALUE."""
    sent, lights = [], 0
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        fields = line.split()
        if len(fields) != 3 or not all(re.fullmatch(r"[0-9A-Fa-f]+", f) for f in fields):
            raise CheckFailed(f"{path}:{number}: not an output line of rovan-sim")
        port, value = int(fields[1], 16), int(fields[2], 16)
        if port == 0x02:
            sent.append(value)
        elif port == 0x01:
            lights = value
    if len(sent) > 256:
        raise CheckFailed(f"{path}: more than the 256 bytes the testbench can expect")
    pins = (lights ^ active_low) & ((1 << leds) - 1)
    return sent, pins


def check_netlist(args, new_block, placed_block):
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    (work / "netlist.v").write_text(netlist_with(args.netlist, placed_block, new_block))
    sent, pins = expected_output(args.expected, args.leds, args.led_active_low)
    (work / "expected.hex").write_text("".join(f"{byte:02x}\n" for byte in sent))
    print(f"board_check: {args.expected}: {len(sent)} bytes ({' '.join(f'{b:02x}' for b in sent)})"
          f", LED pins {pins:0{args.leds}b} at the end")
    compiled = work / "board_tb.vvp"
    # Icarus takes no default values of ports, which the models give unless told not to; the
    # netlist connects every port of its cells anyway.
    subprocess.run([args.iverilog, "-g2005", "-DNO_ICE40_DEFAULT_ASSIGNMENTS", "-s", "board_tb",
                    "-o", str(compiled), f"-Pboard_tb.LEDS={args.leds}", args.cells,
                    str(work / "netlist.v"), args.testbench], check=True)
    run = subprocess.run([args.vvp, "-n", compiled.name, f"+bytes={len(sent)}",
                          f"+leds={pins:x}"], cwd=work, stdout=subprocess.PIPE, text=True)
    sys.stdout.write(run.stdout)
    if run.returncode != 0 or "board_tb: PASS" not in run.stdout:
        raise CheckFailed("the netlist does not send what the program sends")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("netlist", "placeholder", "placed", "bitstream", "image"):
        parser.add_argument(f"--{option}", required=True)
    # The netlist's run, when an expected output is given.
    for option in ("expected", "work", "cells", "testbench"):
        parser.add_argument(f"--{option}")
    parser.add_argument("--leds", type=int, default=8)
    parser.add_argument("--led-active-low", type=lambda text: int(text, 0), default=0)
    parser.add_argument("--iverilog", default="iverilog")
    parser.add_argument("--vvp", default="vvp")
    args = parser.parse_args()
    if args.expected and not (args.work and args.cells and args.testbench):
        parser.error("--expected needs --work, --cells and --testbench")
    try:
        placeholder = read_words(args.placeholder)
        image = read_words(args.image)
        _, new_block, placed_block = check_bitstream(args, placeholder, image)
        if args.expected:
            check_netlist(args, new_block, placed_block)
    except (CheckFailed, OSError, subprocess.CalledProcessError) as failure:
        print(f"board_check: FAIL: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
