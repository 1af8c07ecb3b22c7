#!/usr/bin/env bash
# check_vhdl.sh FOLDER [NAME]: GHDL analyses and elaborates FOLDER/NAME.vhd (NAME defaults to
# demo) under VHDL-93 and VHDL-2008, and a testbench reads all 256 addresses through the ROM
# and checks each word against FOLDER/NAME.hex. Exit 77 (skipped) when GHDL is not installed.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 FOLDER [NAME]" >&2
  exit 2
fi
folder=$(cd "$1" && pwd)
name=${2:-demo}
if ! command -v ghdl >/dev/null 2>&1; then
  echo "SKIPPED: ghdl is not installed (Debian package ghdl), so the VHDL ROM cannot be checked"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/rom_bench.vhd" <<VHDL
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity rom_bench is
end entity rom_bench;

architecture check of rom_bench is
  signal clk         : std_logic := '0';
  signal address     : std_logic_vector(7 downto 0) := (others => '0');
  signal instruction : std_logic_vector(15 downto 0);
  signal done        : boolean := false;

  function digit (c : character) return integer is
  begin
    case c is
      when '0' to '9' => return character'pos(c) - character'pos('0');
      when 'A' to 'F' => return character'pos(c) - character'pos('A') + 10;
      when others => return -1;
    end case;
  end function digit;
begin
  rom : entity work.${name}
    port map (clk => clk, address => address, instruction => instruction);

  clock : process
  begin
    while not done loop
      clk <= '0';
      wait for 5 ns;
      clk <= '1';
      wait for 5 ns;
    end loop;
    wait;
  end process clock;

  reader : process
    file hex_file   : text open read_mode is "${folder}/${name}.hex";
    variable l      : line;
    variable value  : integer;
    variable errors : natural := 0;
  begin
    for a in 0 to 255 loop
      assert not endfile(hex_file)
        report "hex file ends before address " & integer'image(a) severity failure;
      readline(hex_file, l);
      -- Four digits; the carriage return of the line end may still be there.
      assert l'length = 4 or (l'length = 5 and l(l'low + 4) = CR)
        report "hex line " & integer'image(a) & " is not four digits" severity failure;
      value := 0;
      for i in 0 to 3 loop
        assert digit(l(l'low + i)) >= 0
          report "hex line " & integer'image(a) & " has a non-digit" severity failure;
        value := value * 16 + digit(l(l'low + i));
      end loop;
      address <= std_logic_vector(to_unsigned(a, 8));
      wait until rising_edge(clk);
      wait for 1 ns;
      if instruction /= std_logic_vector(to_unsigned(value, 16)) then
        report "address " & integer'image(a) & ": ROM gives "
          & integer'image(to_integer(unsigned(instruction))) & ", hex file "
          & integer'image(value) severity error;
        errors := errors + 1;
      end if;
    end loop;
    assert endfile(hex_file) report "hex file holds more than 256 lines" severity failure;
    assert errors = 0
      report integer'image(errors) & " words differ" severity failure;
    report "ROM BENCH VERDICT: all 256 words match";
    done <= true;
    wait;
  end process reader;
end architecture check;
VHDL

for std in 93 08; do
  library="$work/lib$std"
  mkdir "$library"
  ghdl -a --std=$std --workdir="$library" "$folder/$name.vhd" "$work/rom_bench.vhd"
  ghdl -e --std=$std --workdir="$library" rom_bench
  output=$(cd "$work" && ghdl -r --std=$std --workdir="$library" rom_bench 2>&1) || {
    echo "$output"
    echo "FAIL: the VHDL-$std simulation stopped"
    exit 1
  }
  echo "$output"
  if ! grep -q "ROM BENCH VERDICT: all 256 words match" <<<"$output"; then
    echo "FAIL: the VHDL-$std simulation gave no verdict"
    exit 1
  fi
done
echo "PASS: $name.vhd holds the words of $name.hex"
