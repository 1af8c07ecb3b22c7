-- ROM_form.vhd: the template from which rovan writes the VHDL program memory.
--
-- Lines up to and including the one that holds the begin marker are notes to
-- the designer and are not copied. In every later line rovan replaces the
-- first {name} by the program's name, and then the first pair of braces, with
-- what stands between them, by one block of sixteen program words: the two
-- characters before the closing brace pick the block, 00 to 0F, and the block
-- is written as 64 hexadecimal digits, the word at the block's highest address
-- first. Blank lines are dropped. Keep to one placeholder and one {name} on a
-- line, and to no other braces, below the marker.
--
-- The program's name becomes the entity's name, so name the source so that it
-- is a VHDL identifier (prog.rvn, not 1st-prog.rvn).
{begin template}
--
-- Program memory of the ROVAN processor for the program {name}.rvn,
-- written by rovan from the template ROM_form.vhd.
-- 256 words of 16 bits: the word at address appears on instruction
-- after the next rising edge of clk.
--
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
--
entity {name} is
  port (
    clk         : in  std_logic;
    address     : in  std_logic_vector(7 downto 0);
    instruction : out std_logic_vector(15 downto 0));
end entity {name};
--
architecture rtl of {name} is
  -- Sixteen blocks of sixteen words. The word at the highest address of a
  -- block stands first, so word k of block n holds bits 16k + 15 downto 16k.
  subtype block_type is std_logic_vector(255 downto 0);
  type block_array is array (0 to 15) of block_type;
  constant blocks : block_array := (
    0  => X"{block_00}",
    1  => X"{block_01}",
    2  => X"{block_02}",
    3  => X"{block_03}",
    4  => X"{block_04}",
    5  => X"{block_05}",
    6  => X"{block_06}",
    7  => X"{block_07}",
    8  => X"{block_08}",
    9  => X"{block_09}",
    10 => X"{block_0A}",
    11 => X"{block_0B}",
    12 => X"{block_0C}",
    13 => X"{block_0D}",
    14 => X"{block_0E}",
    15 => X"{block_0F}");
  --
  subtype word_type is std_logic_vector(15 downto 0);
  type word_array is array (0 to 255) of word_type;
  --
  function unpack (b : block_array) return word_array is
    variable words : word_array;
  begin
    for a in words'range loop
      words(a) := b(a / 16)(16 * (a mod 16) + 15 downto 16 * (a mod 16));
    end loop;
    return words;
  end function unpack;
  --
  constant rom : word_array := unpack(blocks);
begin
  read_word : process (clk)
  begin
    if rising_edge(clk) then
      instruction <= rom(to_integer(unsigned(address)));
    end if;
  end process read_word;
end architecture rtl;
