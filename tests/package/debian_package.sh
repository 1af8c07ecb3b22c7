#!/usr/bin/env bash
# debian_package.sh CPACK CONFIG SCRATCH "PROGRAMS" [VSIX]: builds the Debian package, requires
# lintian to report no error (E:) about it, unpacks it into a scratch root, checks its changelog
# and the editor extension (when the build made one), assembles the demo with the unpacked rovan
# and runs the firmware examples through the unpacked rovan and rovan-sim.
set -euo pipefail
cpack=$1 config=$2 scratch=$3
read -r -a programs <<<"$4"
vsix=${5:-}
fail() {
  echo "FAIL: $*"
  exit 1
}
command -v lintian >/dev/null || fail "lintian is not installed"
command -v dpkg-deb >/dev/null || fail "dpkg-deb is not installed"
rm -rf "$scratch"
mkdir -p "$scratch"
"$cpack" -G DEB --config "$config" -B "$scratch" >"$scratch/cpack.txt" 2>&1 ||
  { cat "$scratch/cpack.txt"; fail "cpack failed"; }
debs=("$scratch"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb"
deb=${debs[0]}

# lintian refuses to run as root unless told it may.
lintian --allow-root --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || true
cat "$scratch/lintian.txt"
if grep -q '^E: ' "$scratch/lintian.txt"; then
  fail "lintian reports errors"
fi
grep -q '^Description: ' <(dpkg-deb -f "$deb") || fail "no description"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
"$(dirname "$0")/changelog_names.sh" "$root/usr/share/doc/rovan/changelog.Debian.gz" \
  "${programs[@]}" || fail "the package's changelog"
if [ -n "$vsix" ]; then
  cmp "$vsix" "$root/usr/share/rovan/rovan.vsix" || fail "usr/share/rovan/rovan.vsix is not the extension built"
fi
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not in the package"
  [ -f "$root/usr/share/man/man1/$program.1.gz" ] || fail "the page of $program is not in the package"
  [ "$("$root/usr/bin/$program" --version)" = "$program 1.10" ] || fail "$program --version"
done
# The licence travels with the package, in the Debian machine-readable form.
copyright="$root/usr/share/doc/rovan/copyright"
[ -f "$copyright" ] || fail "no copyright file in the package"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" ||
  fail "the copyright file is not machine-readable"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file does not state the MIT licence"
work="$scratch/work"
mkdir "$work"
find "$root/usr/share/doc/rovan/examples" -maxdepth 1 -type f -exec cp {} "$work/" \;
(cd "$work" && "$root/usr/bin/rovan" demo >console.txt) || fail "the unpacked rovan failed"
grep -q '^ROVAN successful\.$' "$work/console.txt" || fail "the demo was not assembled"
# The firmware examples, through the unpacked assembler and simulator, give their expected output.
if [[ " ${programs[*]} " == *" rovan-sim "* ]]; then
  "$(dirname "$0")/../sim/run_examples.sh" "$root/usr/bin/rovan" "$root/usr/bin/rovan-sim" \
    "$root/usr/share/doc/rovan/examples" "$scratch/sim" || fail "the unpacked examples"
fi
# The unpacked rovan-run-firmware finds the core beside it, in usr/share/rovan/hdl.
(cd "$work" && ROVAN_HDL_CACHE="$work/cache" "$root/usr/bin/rovan-run-firmware" \
  --simulator icarus -n 100 demo.hex >/dev/null 2>run.err) || [ $? -eq 1 ] ||
  fail "the unpacked rovan-run-firmware failed: $(cat "$work/run.err")"
grep -q '^stop: ' "$work/run.err" || fail "the unpacked rovan-run-firmware gave no stop line"
echo "PASS: $(basename "$deb") is lintian-clean of errors and its rovan assembles the demo"
