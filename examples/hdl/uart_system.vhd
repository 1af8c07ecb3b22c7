-- uart_system.vhd: a small design around the ROVAN: the core, its program memory uart_tx.vhd
-- (written by `rovan uart_tx` from ROM_form.vhd, as it stands) and the transmitter on its ports.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;

entity uart_system is
  generic (
    BIT_CLOCKS : positive := 8);
  port (
    clk   : in  std_logic;
    reset : in  std_logic;
    tx    : out std_logic);
end entity uart_system;

architecture rtl of uart_system is
  signal address, io_port, io_in, io_out : std_logic_vector(7 downto 0);
  signal instruction : std_logic_vector(15 downto 0);
  signal io_write : std_logic;
begin
  program : entity work.uart_tx
    port map (clk => clk, address => address, instruction => instruction);

  core : entity work.rovan_core
    port map (
      clk => clk, reset => reset, address => address, instruction => instruction,
      io_port => io_port, io_in => io_in, io_read => open, io_out => io_out,
      io_write => io_write, irq => '0', irq_ack => open, fault => open,
      dbg_pc => open, dbg_z => open, dbg_c => open, dbg_ie => open,
      dbg_stack_depth => open, dbg_regs => open);

  transmitter : entity work.uart_transmitter
    generic map (BIT_CLOCKS => BIT_CLOCKS)
    port map (
      clk => clk, reset => reset, io_port => io_port, io_out => io_out, io_write => io_write,
      io_in => io_in, tx => tx);
end architecture rtl;
