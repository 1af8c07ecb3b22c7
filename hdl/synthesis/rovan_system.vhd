-- rovan_system.vhd: the core inside a design, for `ghdl --synth` (tools/hdl-synth): a program
-- memory of 256 words that answers one clock after the address and is loaded through a write
-- port, the ports on the design's own, and the dbg_ ports left open.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity rovan_system is
  port (
    clk, reset    : in  std_logic;
    load          : in  std_logic;  -- writes load_word at load_address
    load_address  : in  std_logic_vector(7 downto 0);
    load_word     : in  std_logic_vector(15 downto 0);
    io_port       : out std_logic_vector(7 downto 0);
    io_in         : in  std_logic_vector(7 downto 0);
    io_read       : out std_logic;
    io_out        : out std_logic_vector(7 downto 0);
    io_write      : out std_logic;
    irq           : in  std_logic;
    irq_ack       : out std_logic;
    fault         : out std_logic);
end entity rovan_system;

architecture rtl of rovan_system is
  type words is array (0 to 255) of std_logic_vector(15 downto 0);
  signal memory      : words;
  signal address     : std_logic_vector(7 downto 0);
  signal instruction : std_logic_vector(15 downto 0);
begin
  program : process (clk)
  begin
    if rising_edge(clk) then
      if load = '1' then
        memory(to_integer(unsigned(load_address))) <= load_word;
      end if;
      instruction <= memory(to_integer(unsigned(address)));
    end if;
  end process program;

  core : entity work.rovan_core
    port map (
      clk => clk, reset => reset, address => address, instruction => instruction,
      io_port => io_port, io_in => io_in, io_read => io_read, io_out => io_out,
      io_write => io_write, irq => irq, irq_ack => irq_ack, fault => fault,
      dbg_pc => open, dbg_z => open, dbg_c => open, dbg_ie => open,
      dbg_stack_depth => open, dbg_regs => open);
end architecture rtl;
