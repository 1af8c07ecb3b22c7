-- rovan_tb.vhd: runs a program on rovan_core as rovan-sim runs it, for run-firmware (GHDL).
-- The same testbench as rovan_tb.v, in VHDL-2008 for its text procedures; the files it reads and
-- the record it writes are described there, and so is the waiting self-jump it jumps over.
--
-- Kept lean for speed, since GHDL pays for every process woken and every operation on a vector:
-- one process drives the clock and does all the testbench's work, waking twice a cycle; the
-- cycle count is an integer within a stretch of 2**30 cycles, compared with the stretch's own
-- offsets of the limit and the requests, and written as a number only into the record.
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

  bench : process
    subtype word is std_logic_vector(15 downto 0);
    subtype number is unsigned(63 downto 0);
    type words is array (0 to 255) of word;
    type int_list is array (0 to 255) of integer;
    type flags is array (0 to 255) of boolean;
    constant STRETCH : integer := 2**30;  -- even, so an offset's parity is the cycle's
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
    variable self_jump : flags;  -- the word at the address jumps to itself
    -- One character a port value, as many as the input file gives.
    variable values : line;
    variable first, count, next_value : int_list;
    variable l, out_line : line;
    variable v16 : word;
    variable v8 : std_logic_vector(7 downto 0);
    variable v64 : std_logic_vector(63 downto 0);
    variable limit_start, every, every_at, last_raise, raise_at, base : number;
    variable raises_listed, raise_left, pending, leap, odd : boolean := false;
    variable total, hold, port_number, pc : integer := 0;
    -- The cycle is base + now; the limit and the next requests as offsets from base, STRETCH
    -- when they lie beyond the stretch.
    variable now, limit_in, raise_in, every_in, leap_to : integer := 0;
    variable irq_now : std_logic := '0';
    variable held_pc, held_depth : std_logic_vector(7 downto 0);
    variable held_flags : std_logic_vector(2 downto 0);
    variable held_regs : std_logic_vector(127 downto 0);

    -- A byte as an index, without numeric_std's checks for values the core never shows.
    function index_of (v : std_logic_vector(7 downto 0)) return integer is
      variable n : integer := 0;
    begin
      for b in 7 downto 0 loop
        n := n * 2;
        if v(b) = '1' then
          n := n + 1;
        end if;
      end loop;
      return n;
    end function index_of;

    impure function read_number return number is
    begin
      readline(stimulus_file, l);
      hread(l, v64);
      return unsigned(v64);
    end function read_number;

    impure function offset_of (at : number) return integer is
    begin
      if at - base >= STRETCH then
        return STRETCH;
      end if;
      return to_integer(at - base);
    end function offset_of;

    impure function cycle return number is
    begin
      return base + to_unsigned(now, 64);
    end function cycle;

    procedure next_raise is
    begin
      raise_left := not endfile(raises_file);
      raise_in := STRETCH;
      if raise_left then
        readline(raises_file, l);
        hread(l, v64);
        raise_at := unsigned(v64);
        raise_in := offset_of(raise_at);
      end if;
    end procedure next_raise;

    procedure next_every is
    begin
      every_in := STRETCH;
      if every /= 0 then
        every_in := offset_of(every_at);
      end if;
    end procedure next_every;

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
      self_jump(a) := v16 = x"81" & std_logic_vector(to_unsigned(a, 8));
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
    base := (others => '0');
    limit_in := offset_of(limit_start);
    next_raise;
    every_at := every;
    next_every;
    if WAVES then
      file_open(waves_file, "waves.txt", write_mode);
    end if;

    -- Two edges in reset; cycle 0 ends with the first edge at which reset is 0. Each edge is a
    -- pulse of two delta cycles: the core acts on its rise, and the program memory, the request
    -- line and the port value answer one delta after it, as a register clocked with it would.
    for e in 1 to 2 loop
      wait for 5 ns;
      clk <= '1';
      wait for 0 ns;
      clk <= '0';
      instruction <= memory(index_of(address));
    end loop;
    reset <= '0';
    loop
      -- The cycle has begun: the request line for it.
      irq_now := '0';
      if raise_in = now then
        irq_now := '1';
        next_raise;
      end if;
      if every_in = now then
        irq_now := '1';
        every_at := every_at + every;
        next_every;
      end if;
      irq <= irq_now;

      -- Its middle: what the core shows, the value an INPUT would read, and the boundary's checks.
      wait for 5 ns;
      -- The core reads io_in only in the cycle that shows io_read.
      if io_read = '1' or WAVES then
        port_number := index_of(io_port);
        if count(port_number) = 0 then
          next_in := (others => '0');
        else
          next_in := std_logic_vector(to_unsigned(
            character'pos(values(first(port_number) + next_value(port_number) + 1)), 8));
        end if;
        io_in <= next_in;
      end if;
      if WAVES then
        waiting := '0';
        if pending or irq_now = '1' then
          waiting := '1';
        end if;
        write(wave_line, "w " & to_hstring(cycle) & " " & to_hstring(address) & " " &
              to_hstring(instruction) & " " & to_hstring(io_port) & " " & to_hstring(next_in) &
              " " & std_logic'image(io_read)(2) & " " & to_hstring(io_out) & " " &
              std_logic'image(io_write)(2) & " " & std_logic'image(irq_now)(2) & " " &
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
      elsif odd then
        if fault = '1' or irq_ack = '1' then
          broken("fault or irq_ack in the second cycle");
        end if;
        if leap and irq_now = '0' then
          -- The self-jump ends here and nothing has been requested: wait in one step, to the
          -- last boundary before the limit or the next request.
          leap_to := limit_in;
          if raise_in < leap_to then
            leap_to := raise_in;
          end if;
          if every_in < leap_to then
            leap_to := every_in;
          end if;
          leap_to := leap_to - leap_to mod 2;
          if leap_to > now + 1 then
            now := leap_to - 1;
          end if;
        end if;
        leap := false;
      else
        pc := index_of(dbg_pc);
        if dbg_ie = '1' and (pending or irq_now = '1') then
          if now >= limit_in then
            finish_with(1);
          elsif fault = '1' then
            finish_with(3);
          elsif irq_ack /= '1' then
            broken("no irq_ack for the entry at cycle");
          end if;
        elsif self_jump(pc) and
          not (dbg_ie = '1' and (every /= 0 or (raises_listed and last_raise > cycle))) then
          finish_with(0);
        elsif now >= limit_in then
          finish_with(1);
        elsif fault = '1' then
          finish_with(2);
        else
          if irq_ack = '1' then
            broken("irq_ack without an entry at cycle");
          end if;
          leap := self_jump(pc) and not WAVES;
        end if;
      end if;
      if irq_ack = '1' then
        pending := false;
      elsif irq_now = '1' then
        pending := true;
      end if;
      if io_read = '1' and next_value(port_number) + 1 < count(port_number) then
        next_value(port_number) := next_value(port_number) + 1;
      end if;

      -- Its end: the edge the core acts on.
      wait for 5 ns;
      clk <= '1';
      wait for 0 ns;
      clk <= '0';
      instruction <= memory(index_of(address));
      odd := not odd;
      now := now + 1;
      if now = STRETCH then
        base := base + STRETCH;
        now := 0;
        limit_in := offset_of(limit_start);
        if raise_left then
          raise_in := offset_of(raise_at);
        end if;
        next_every;
      end if;
    end loop;
  end process bench;
end architecture run;
