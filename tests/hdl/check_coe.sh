#!/usr/bin/env bash
# check_coe.sh FOLDER [NAME]: checks FOLDER/NAME.coe (NAME defaults to demo) against the
# coefficient-file grammar: the non-empty lines of FOLDER/ROM_form.coe with the first {name}
# replaced by NAME, a header that sets radix 16 and ends with the vector keyword, then exactly
# 256 words of four hexadecimal digits in 16 lines, separated by commas, the last followed by
# ";". The words must be those of FOLDER/NAME.hex, in address order. Every line ends in CR LF.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 FOLDER [NAME]" >&2
  exit 2
fi
folder=$1
name=${2:-demo}
coe="$folder/$name.coe"
hex="$folder/$name.hex"

fail() {
  echo "FAIL: $*"
  exit 1
}

# The lines of a file written with CR LF ends, without them; anything else is a failure.
read_crlf_lines() {
  local file=$1
  local -n lines=$2
  [ -s "$file" ] || fail "$file is missing or empty"
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "$file does not end in CR LF"
  mapfile -t lines <"$file"
  local i
  for i in "${!lines[@]}"; do
    [[ ${lines[i]} == *$'\r' ]] || fail "$file line $((i + 1)) does not end in CR LF"
    lines[i]=${lines[i]%$'\r'}
    [[ ${lines[i]} != *$'\r'* ]] || fail "$file line $((i + 1)) holds a stray CR"
  done
}

header=()
while IFS= read -r line; do
  [ -n "$line" ] || continue
  header+=("${line/"{name}"/"$name"}")
done < <(tr '\r' '\n' <"$folder/ROM_form.coe")

read_crlf_lines "$coe" coe_lines
read_crlf_lines "$hex" hex_lines

[ ${#coe_lines[@]} -eq $((${#header[@]} + 16)) ] ||
  fail "$coe has ${#coe_lines[@]} lines, not ${#header[@]} header lines and 16 rows"
radix=no
for i in "${!header[@]}"; do
  [ "${coe_lines[i]}" = "${header[i]}" ] || fail "$coe line $((i + 1)) is not the template's"
  [ "${header[i]}" != "memory_initialization_radix=16;" ] || radix=yes
done
[ $radix = yes ] || fail "the header does not set radix 16"
[ "${header[${#header[@]} - 1]}" = "memory_initialization_vector=" ] ||
  fail "the header does not end with the vector keyword"

[ ${#hex_lines[@]} -eq 256 ] || fail "$hex has ${#hex_lines[@]} lines, not 256"
word='[0-9A-F]{4}'
for row in $(seq 0 15); do
  text=${coe_lines[${#header[@]} + row]}
  if [ "$row" -lt 15 ]; then end=','; else end=';'; fi
  pattern="^($word, ){15}$word\\$end\$"
  [[ $text =~ $pattern ]] || fail "row $row does not read as 16 words ending in '$end': $text"
  expected=$(IFS=,; echo "${hex_lines[*]:16*row:16}")
  [ "${text%?}" = "${expected//,/, }" ] || fail "row $row differs from the words of $hex"
done
echo "PASS: $name.coe has the template's header and the 256 words of $name.hex"
