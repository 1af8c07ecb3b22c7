--
-- Program memory of the ROVAN processor for the program demo.rvn,
-- written by rovan from the template ROM_form.vhd.
-- 256 words of 16 bits: the word at address appears on instruction
-- after the next rising edge of clk.
--
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
--
entity demo is
  port (
    clk         : in  std_logic;
    address     : in  std_logic_vector(7 downto 0);
    instruction : out std_logic_vector(15 downto 0));
end entity demo;
--
architecture rtl of demo is
  -- Sixteen blocks of sixteen words. The word at the highest address of a
  -- block stands first, so word k of block n holds bits 16k + 15 downto 16k.
  subtype block_type is std_logic_vector(255 downto 0);
  type block_array is array (0 to 15) of block_type;
  constant blocks : block_array := (
    0  => X"C3044001C54335FFC4622480C451140FB6200203A502A4008030C30001010000",
    1  => X"D704D707D10681049D04F420E004E1019329831DC6577600C5666501C3455300",
    2  => X"000000000000000080809480010180809880D80CD808D80AD80FD80ED102D700",
    3  => X"0000000000000000000000000000000000000000000000000000000000000000",
    4  => X"0000000000000000000000000000000000000000000080D080F0914440108010",
    5  => X"0000000000000000000000000000000000000000000000000000000000000000",
    6  => X"0000000000000000000000000000000000000000000000000000000000000000",
    7  => X"0000000000000000000000000000000000000000000000000000000000000000",
    8  => X"0000000000000000000000000000000000000000000000000000000000000000",
    9  => X"0000000000000000000000000000000000000000000000000000000000000000",
    10 => X"0000000000000000000000000000000000000000000000000000000000000000",
    11 => X"0000000000000000000000000000000000000000000000000000000000000000",
    12 => X"0000000000000000000000000000000000000000000000000000000000000000",
    13 => X"0000000000000000000000000000000000000000000000000000000000000000",
    14 => X"0000000000000000000000000000000000000000000000000000000000000000",
    15 => X"8140000000000000000000000000000000000000000000000000000000000000");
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
