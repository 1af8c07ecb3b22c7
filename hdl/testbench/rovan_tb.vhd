-- rovan_tb.vhd: runs a program on rovan_core as rovan-sim runs it, for run-firmware (GHDL).
-- The same testbench as rovan_tb.v, in VHDL-2008 for its text procedures; the files it reads and
-- the record it writes are described there.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity rovan_tb is
  generic (
    STACK_DEPTH : integer range 0 to 255 := 15;
    WAVES       : boolean := false);  -- also write waves.txt, as rovan_tb.v does with +waves
end entity rovan_tb;

architecture run of rovan_tb is
  signal clk         : std_logic := '0';
  signal reset       : std_logic := '1';
  signal address     : std_logic_vector(7 downto 0);
  signal instruction : std_logic_vector(15 downto 0) := (others => '0');
  signal io_port, io_out : std_logic_vector(7 downto 0);
  signal io_in       : std_logic_vector(7 downto 0) := (others => '0');
  signal io_read, io_write, irq_ack, fault : std_logic;
  signal irq         : std_logic := '0';
  signal dbg_pc, dbg_stack_depth : std_logic_vector(7 downto 0);
  signal dbg_z, dbg_c, dbg_ie : std_logic;
  signal dbg_regs    : std_logic_vector(127 downto 0);
begin
  core : entity work.rovan_core
    generic map (STACK_DEPTH => STACK_DEPTH)
    port map (
      clk => clk, reset => reset, address => address, instruction => instruction,
      io_port => io_port, io_in => io_in, io_read => io_read, io_out => io_out,
      io_write => io_write, irq => irq, irq_ack => irq_ack, fault => fault,
      dbg_pc => dbg_pc, dbg_z => dbg_z, dbg_c => dbg_c, dbg_ie => dbg_ie,
      dbg_stack_depth => dbg_stack_depth, dbg_regs => dbg_regs);

  clock : process
  begin
    clk <= '0';
    wait for 5 ns;
    clk <= '1';
    wait for 5 ns;
  end process clock;

  bench : process
    subtype word is std_logic_vector(15 downto 0);
    subtype number is unsigned(63 downto 0);
    type words is array (0 to 255) of word;
    type int_list is array (0 to 255) of integer;
    file stimulus_file : text open read_mode is "stimulus.txt";
    file values_file   : text open read_mode is "values.txt";
    file raises_file   : text open read_mode is "raises.txt";
    file program_file  : text open read_mode is "program.hex";
    file record_file   : text open write_mode is "record.txt";
    file waves_file    : text;
    variable wave_line : line;
    variable next_in   : std_logic_vector(7 downto 0);
    variable waiting   : std_logic;
    variable memory : words;
    -- One character a port value, as many as the input file gives.
    variable values : line;
    variable first, count, next_value : int_list;
    variable l, out_line : line;
    variable v8 : std_logic_vector(7 downto 0);
    variable v16 : word;
    variable v64 : std_logic_vector(63 downto 0);
    variable limit_start, every, every_at, last_raise, raise_at, cycle : number;
    variable raises_listed, raise_left, pending, running : boolean := false;
    variable total, hold, port_number : integer := 0;
    variable held_pc, held_depth : std_logic_vector(7 downto 0);
    variable held_flags : std_logic_vector(2 downto 0);
    variable held_regs : std_logic_vector(127 downto 0);

    impure function read_number return number is
    begin
      readline(stimulus_file, l);
      hread(l, v64);
      return unsigned(v64);
    end function read_number;

    procedure next_raise is
    begin
      raise_left := not endfile(raises_file);
      if raise_left then
        readline(raises_file, l);
        hread(l, v64);
        raise_at := unsigned(v64);
      end if;
    end procedure next_raise;

    procedure text (s : string) is
    begin
      write(out_line, s);
    end procedure text;

    procedure finish_record is
    begin
      file_close(record_file);
      if WAVES then
        file_close(waves_file);
      end if;
      std.env.finish;
    end procedure finish_record;

    procedure finish_with (kind : integer) is
    begin
      text("s " & integer'image(kind) & " " & to_hstring(cycle) & " " & to_hstring(dbg_pc) & " " &
           std_logic'image(dbg_z)(2) & " " & std_logic'image(dbg_c)(2) & " " &
           std_logic'image(dbg_ie)(2) & " " & to_hstring(dbg_stack_depth));
      for r in 0 to 15 loop
        text(" " & to_hstring(dbg_regs(8 * r + 7 downto 8 * r)));
      end loop;
      writeline(record_file, out_line);
      if kind >= 2 then
        -- A fault freezes the core: watch that it stays so for a few cycles.
        held_pc := dbg_pc;
        held_flags := dbg_z & dbg_c & dbg_ie;
        held_depth := dbg_stack_depth;
        held_regs := dbg_regs;
        hold := 4;
      else
        finish_record;
      end if;
    end procedure finish_with;

    procedure broken (s : string) is
    begin
      text("x " & s & " " & to_hstring(cycle));
      writeline(record_file, out_line);
    end procedure broken;

  begin
    for a in 0 to 255 loop
      readline(program_file, l);
      hread(l, v16);
      memory(a) := v16;
    end loop;
    limit_start := read_number;
    every := read_number;
    raises_listed := read_number /= 0;
    last_raise := read_number;
    for p in 0 to 255 loop
      first(p) := total;
      count(p) := to_integer(read_number(31 downto 0));
      next_value(p) := 0;
      total := total + count(p);
    end loop;
    values := new string(1 to total);
    for k in 1 to total loop
      readline(values_file, l);
      hread(l, v8);
      values(k) := character'val(to_integer(unsigned(v8)));
    end loop;
    next_raise;
    every_at := every;
    if WAVES then
      file_open(waves_file, "waves.txt", write_mode);
    end if;

    -- Two edges in reset; cycle 0 ends with the first edge at which reset is 0.
    for e in 1 to 2 loop
      wait until rising_edge(clk);
      instruction <= memory(to_integer(unsigned(address)));
    end loop;
    reset <= '0';
    cycle := (others => '0');
    loop
      -- The cycle has begun: the request line for it.
      irq <= '0';
      if raise_left and raise_at = cycle then
        irq <= '1';
        next_raise;
      end if;
      if every /= 0 and every_at = cycle then
        irq <= '1';
        every_at := every_at + every;
      end if;

      -- Its middle: what the core shows, the value an INPUT would read, and the boundary's checks.
      wait until falling_edge(clk);
      port_number := to_integer(unsigned(io_port));
      if count(port_number) = 0 then
        next_in := (others => '0');
      else
        next_in := std_logic_vector(to_unsigned(
          character'pos(values(first(port_number) + next_value(port_number) + 1)), 8));
      end if;
      io_in <= next_in;
      if WAVES then
        waiting := '0';
        if pending or irq = '1' then
          waiting := '1';
        end if;
        write(wave_line, "w " & to_hstring(cycle) & " " & to_hstring(address) & " " &
              to_hstring(instruction) & " " & to_hstring(io_port) & " " & to_hstring(next_in) &
              " " & std_logic'image(io_read)(2) & " " & to_hstring(io_out) & " " &
              std_logic'image(io_write)(2) & " " & std_logic'image(irq)(2) & " " &
              std_logic'image(irq_ack)(2) & " " & std_logic'image(fault)(2) & " " &
              to_hstring(dbg_pc) & " " & std_logic'image(dbg_z)(2) & " " &
              std_logic'image(dbg_c)(2) & " " & std_logic'image(dbg_ie)(2) & " " &
              to_hstring(dbg_stack_depth) & " " & to_hstring(dbg_regs) & " " &
              std_logic'image(waiting)(2));
        writeline(waves_file, wave_line);
      end if;
      if io_write = '1' then
        text("o " & to_hstring(cycle - 1) & " " & to_hstring(io_port) & " " & to_hstring(io_out));
        writeline(record_file, out_line);
      end if;
      if hold /= 0 then
        if fault /= '1' or io_read = '1' or io_write = '1' or irq_ack = '1' or
          dbg_pc /= held_pc or (dbg_z & dbg_c & dbg_ie) /= held_flags or
          dbg_stack_depth /= held_depth or dbg_regs /= held_regs then
          broken("the core did not hold still after its fault, cycle");
        end if;
        hold := hold - 1;
        if hold = 0 then
          finish_record;
        end if;
      elsif cycle(0) = '1' then
        if fault = '1' or irq_ack = '1' then
          broken("fault or irq_ack in the second cycle");
        end if;
      elsif dbg_ie = '1' and (pending or irq = '1') then
        if cycle >= limit_start then
          finish_with(1);
        elsif fault = '1' then
          finish_with(3);
        elsif irq_ack /= '1' then
          broken("no irq_ack for the entry at cycle");
        end if;
      elsif memory(to_integer(unsigned(dbg_pc))) = x"81" & dbg_pc and
        not (dbg_ie = '1' and (every /= 0 or (raises_listed and last_raise > cycle))) then
        finish_with(0);
      elsif cycle >= limit_start then
        finish_with(1);
      elsif fault = '1' then
        finish_with(2);
      elsif irq_ack = '1' then
        broken("irq_ack without an entry at cycle");
      end if;

      -- Its end: the edge the core acts on.
      wait until rising_edge(clk);
      instruction <= memory(to_integer(unsigned(address)));
      if irq_ack = '1' then
        pending := false;
      elsif irq = '1' then
        pending := true;
      end if;
      if io_read = '1' and next_value(port_number) + 1 < count(port_number) then
        next_value(port_number) := next_value(port_number) + 1;
      end if;
      cycle := cycle + 1;
    end loop;
  end process bench;
end architecture run;
