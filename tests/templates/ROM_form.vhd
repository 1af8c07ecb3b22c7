Program memory template for a ROVAN program.
Nothing up to and including the begin marker is copied; below it {name} becomes
the program's base name and each block placeholder the 64 digits of its 16 words.
{begin template}
-- Program memory for {name}, written by rovan from ROM_form.vhd.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity program_memory is
  port (clk         : in  std_logic;
        address     : in  std_logic_vector(7 downto 0);
        instruction : out std_logic_vector(15 downto 0));
end program_memory;

architecture blocks of program_memory is
  type block_table is array (0 to 15) of std_logic_vector(255 downto 0);
  -- block n holds the words of addresses 16n+15 down to 16n
  constant memory : block_table := (
    X"{block_00}",
    X"{block_01}",
    X"{block_02}",
    X"{block_03}",
    X"{block_04}",
    X"{block_05}",
    X"{block_06}",
    X"{block_07}",
    X"{block_08}",
    X"{block_09}",
    X"{block_0A}",
    X"{block_0B}",
    X"{block_0C}",
    X"{block_0D}",
    X"{block_0E}",
    X"{block_0F}");
begin
  read_word : process (clk)
    variable word_number : integer range 0 to 255;
  begin
    if rising_edge(clk) then
      word_number := to_integer(unsigned(address));
      instruction <= memory(word_number / 16)(16 * (word_number mod 16) + 15 downto 16 * (word_number mod 16));
    end if;
  end process read_word;
end blocks;
