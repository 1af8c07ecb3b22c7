-- uart_tb.vhd: runs uart_system and reads its serial line as a receiver would; the firmware must
-- send "Hi!" and a line feed, and nothing else, within the time it takes.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity uart_tb is
end entity uart_tb;

architecture check of uart_tb is
  constant BIT_CLOCKS : positive := 8;
  constant PERIOD : time := 10 ns;
  signal clk   : std_logic := '0';
  signal reset : std_logic := '1';
  signal tx    : std_logic;
  signal done  : boolean := false;
begin
  system : entity work.uart_system
    generic map (BIT_CLOCKS => BIT_CLOCKS)
    port map (clk => clk, reset => reset, tx => tx);

  clk <= not clk after PERIOD / 2 when not done;

  receive : process
    type text is array (1 to 4) of std_logic_vector(7 downto 0);
    constant expected : text := (x"48", x"69", x"21", x"0A");  -- "Hi!" and a line feed
    variable byte : std_logic_vector(7 downto 0);
  begin
    wait for 2 * PERIOD;
    reset <= '0';
    for n in expected'range loop
      wait until tx = '0' for 2000 * PERIOD;  -- a start bit
      assert tx = '0' report "uart_tb: byte " & integer'image(n) & " never came" severity failure;
      wait for BIT_CLOCKS * PERIOD / 2;  -- to the middle of the start bit
      for b in 0 to 7 loop
        wait for BIT_CLOCKS * PERIOD;
        byte(b) := tx;
      end loop;
      wait for BIT_CLOCKS * PERIOD;
      assert tx = '1' report "uart_tb: no stop bit after byte " & integer'image(n)
        severity failure;
      assert byte = expected(n)
        report "uart_tb: byte " & integer'image(n) & " is " &
               integer'image(to_integer(unsigned(byte))) severity failure;
    end loop;
    wait until tx = '0' for 500 * PERIOD;
    assert tx = '1' report "uart_tb: more than the four bytes" severity failure;
    report "uart_tb: the transmitter sent ""Hi!"" and a line feed";
    done <= true;
    wait;
  end process receive;
end architecture check;
