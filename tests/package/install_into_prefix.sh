#!/usr/bin/env bash
# install_into_prefix.sh CMAKE BUILD SCRATCH "PROGRAMS": installs BUILD into the prefix SCRATCH
# and checks that each program is in bin with its page in share/man/man1, that the examples and
# both templates are in share/doc/rovan/examples without leftovers of earlier runs, that the files
# only the Debian package holds are left out, and that the installed rovan assembles the
# installed demo.
set -euo pipefail
cmake=$1 build=$2 prefix=$3
read -r -a programs <<<"$4"
fail() {
  echo "FAIL: $*"
  exit 1
}
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for program in "${programs[@]}"; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "the page of $program is not installed"
  [ "$("$prefix/bin/$program" --version)" = "$program 1.10" ] || fail "$program --version"
  gzip -dc "$page" | head -n 1 | grep -q '^\.TH ' || fail "$page is not a compressed page"
done
examples="$prefix/share/doc/rovan/examples"
for file in demo.rvn ROM_form.coe ROM_form.vhd; do
  [ -f "$examples/$file" ] || fail "examples/$file is not installed"
done
leftovers=$(cd "$examples" && ls -d pass?.dat constant.txt labels.txt *.log *.fmt *.hex *.dec \
  demo.coe demo.vhd 2>/dev/null || true)
[ -z "$leftovers" ] || fail "outputs of a run were installed: $leftovers"
[ -f "$prefix/share/doc/rovan/copyright" ] || fail "the copyright file is not installed"
for debian_only in share/doc/rovan/changelog.Debian.gz share/lintian; do
  [ ! -e "$prefix/$debian_only" ] || fail "$debian_only belongs to the Debian package alone"
done

work="$prefix/work"
mkdir "$work"
cp "$examples"/* "$work/"
(cd "$work" && "$prefix/bin/rovan" demo >console.txt) || fail "the installed rovan failed"
grep -q '^ROVAN successful\.$' "$work/console.txt" || fail "the demo was not assembled"
[ "$(wc -l <"$work/demo.hex")" -eq 256 ] || fail "demo.hex does not hold 256 words"
echo "PASS: ${programs[*]} installed with their pages, the examples and the templates"
