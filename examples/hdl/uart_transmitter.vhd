-- uart_transmitter.vhd: a serial transmitter on the ROVAN's ports, for the uart_tx firmware.
-- Port 01 reads the status (bit 0: 1 when it can take the next byte); writing a byte to port 02
-- sends it on `tx`: a start bit (0), the eight data bits from bit 0 up, a stop bit (1), each
-- bit lasting BIT_CLOCKS clocks. While it sends, it is busy and takes no further byte.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity uart_transmitter is
  generic (
    BIT_CLOCKS : positive := 8);
  port (
    clk      : in  std_logic;
    reset    : in  std_logic;
    io_port  : in  std_logic_vector(7 downto 0);
    io_out   : in  std_logic_vector(7 downto 0);
    io_write : in  std_logic;
    io_in    : out std_logic_vector(7 downto 0);
    tx       : out std_logic);
end entity uart_transmitter;

architecture rtl of uart_transmitter is
  signal shift  : std_logic_vector(9 downto 0) := (others => '1');  -- stop, data, start
  signal bits   : integer range 0 to 10 := 0;  -- still to send
  signal clocks : integer range 0 to BIT_CLOCKS - 1 := 0;
begin
  io_in <= "0000000" & '1' when io_port = x"01" and bits = 0 else (others => '0');
  tx <= shift(0) when bits /= 0 else '1';

  send : process (clk)
  begin
    if rising_edge(clk) then
      if reset = '1' then
        bits <= 0;
        clocks <= 0;
        shift <= (others => '1');
      elsif bits = 0 then
        if io_write = '1' and io_port = x"02" then
          shift <= '1' & io_out & '0';
          bits <= 10;
          clocks <= BIT_CLOCKS - 1;
        end if;
      elsif clocks /= 0 then
        clocks <= clocks - 1;
      else
        shift <= '1' & shift(9 downto 1);
        bits <= bits - 1;
        clocks <= BIT_CLOCKS - 1;
      end if;
    end if;
  end process send;
end architecture rtl;
