#!/usr/bin/env bash
# figures_test.sh FIGURES SCRATCH: tools/docs/figures on a small tree of its own. A page that
# quotes the file passes; a stale quote, a figure outside a mark, a mark naming no figure and a
# package count that is not the list's each fail and name the place; --update mends a stale
# quote; a limit ("at most 50 ms") and a figure in code are left alone; a time spelled out
# counts.
set -euo pipefail
figures=$1 scratch=$2
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$scratch"
mkdir -p "$scratch/bench" "$scratch/docs" "$scratch/tools" "$scratch/examples/board"
cd "$scratch"
printf 'packages=(cmake g++\n  make)\n' >tools/run-tests
printf '# board\n' >examples/board/README.md
write_figures() {
  cat >bench/figures.json <<END
{"sim_rate": {"value": "$1 instructions/s", "what": "rovan-sim", "measured": "2026-12-13",
              "machine": "2 cores, load 1.0"},
 "test_packages": {"value": "$2", "what": "listed", "measured": "2026-12-13",
                   "machine": "2 cores, load 1.0"}}
END
}
page='# rovan

It runs <!--fig:sim_rate-->900,000,000 instructions/s<!--/fig-->, at most 50 ms a change, and
needs <!--fig:test_packages-->3<!--/fig--> packages.

```
$ bench/run
rovan-sim: 123.4 ms
```
'
printf '%s' "$page" >README.md
printf '# Figures\n\n<!-- figures: made by `tools/docs/figures --update` from bench/figures.json -->\n<!-- end of the figures -->\n' >docs/bench.md
write_figures 900,000,000 3
"$figures" --root . --update >/dev/null
grep -q '| `sim_rate` | rovan-sim | 900,000,000 instructions/s |' docs/bench.md ||
  fail "--update did not write the table"
"$figures" --root . --check >out.txt || { cat out.txt; fail "a page that quotes the file fails"; }

# Each fault alone, and what the check says of it.
expect() {
  local what=$1 pattern=$2
  if "$figures" --root . --check >out.txt; then fail "$what passes"; fi
  grep -q -- "$pattern" out.txt || { cat out.txt; fail "$what: no line '$pattern'"; }
}
write_figures 950,000,000 3
expect "a stale quote" "README.md: its figures are not those of bench/figures.json"
"$figures" --root . --update >/dev/null
grep -q '<!--fig:sim_rate-->950,000,000 instructions/s<!--/fig-->' README.md ||
  fail "--update did not mend the quote"
"$figures" --root . --check >out.txt || { cat out.txt; fail "the mended page fails"; }

printf 'A change takes 12.5 ms.\n' >>README.md
expect "a figure outside a mark" "README.md:10: '12.5 ms' is a figure outside a mark"
printf '%s' "$page" | sed 's/900,000,000/950,000,000/' >README.md
printf 'It builds in about two minutes.\n' >>README.md
expect "a time spelled out" "README.md:10: 'two minutes' is a figure outside a mark"
printf '%s' "$page" | sed 's/900,000,000/950,000,000/' >README.md
printf 'It holds <!--fig:nothing-->1<!--/fig-->.\n' >>README.md
expect "a mark naming no figure" "no figure 'nothing'"
printf '%s' "$page" | sed 's/900,000,000/950,000,000/' >README.md
write_figures 950,000,000 2
"$figures" --root . --update >/dev/null || true
expect "a stale package count" "test_packages is not the 3 packages of tools/run-tests"
echo "PASS: the figures check takes quotes of the file, and names each other figure"
