"""The one file of measured figures that the documentation quotes: bench/figures.json.

Each part of bench/run records its figures here as it finishes, merged into what the file holds,
so a run of some parts leaves the others' figures as they were. A figure is the text the
documentation shows ("79.48 MHz"), what it measures, and when and where it was measured;
tools/docs/figures writes them into README.md and docs/ and checks in CI that every figure
there is one of these.
"""

import datetime
import json
import os

FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "figures.json")


def machine():
    """Where a figure was measured: the cores and how busy they were."""
    try:
        load = os.getloadavg()[0]
    except OSError:
        load = float("nan")
    return f"{os.cpu_count()} cores, load {load:.1f}"


def record(name, value, what):
    """Keeps one figure; `value` is the text as the documentation shows it."""
    try:
        with open(FILE, encoding="utf-8") as f:
            figures = json.load(f)
    except FileNotFoundError:
        figures = {}
    figures[name] = {"value": value, "what": what,
                     "measured": datetime.date.today().isoformat(), "machine": machine()}
    with open(FILE + ".new", "w", encoding="utf-8") as out:
        json.dump(figures, out, indent=2, sort_keys=True, ensure_ascii=False)
        out.write("\n")
    os.replace(FILE + ".new", FILE)


def number(value, digits=0):
    """A figure's number as the documentation writes it: thousands separated by commas."""
    return f"{value:,.{digits}f}"
