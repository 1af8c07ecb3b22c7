-- rovan_core.vhd: the ROVAN processor, exact to the cycle of rovan-sim's machine.
-- VHDL-93, synthesisable; hdl/rovan_core.v is the same design in Verilog.
--
-- Every instruction and every interrupt entry takes two cycles, b and b+1. The program memory
-- answers one clock after `address`, so the core asks for the next instruction's word in cycle
-- b+1 and has it in cycle b: everything that decides whether the instruction runs (the interrupt
-- request, the faults) is known in its first cycle, and it runs at the edge that ends b+1.
--
-- docs/hdl-core.md ("The core in your design") has the port table and the timing diagram.
-- SPDX-License-Identifier: MIT

library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity rovan_core is
  generic (
    STACK_DEPTH : integer range 0 to 255 := 15);
  port (
    clk             : in  std_logic;
    reset           : in  std_logic;  -- synchronous, active high
    address         : out std_logic_vector(7 downto 0);
    instruction     : in  std_logic_vector(15 downto 0);
    io_port         : out std_logic_vector(7 downto 0);
    io_in           : in  std_logic_vector(7 downto 0);
    io_read         : out std_logic;
    io_out          : out std_logic_vector(7 downto 0);
    io_write        : out std_logic;
    irq             : in  std_logic;
    irq_ack         : out std_logic;
    fault           : out std_logic;
    dbg_pc          : out std_logic_vector(7 downto 0);
    dbg_z           : out std_logic;
    dbg_c           : out std_logic;
    dbg_ie          : out std_logic;
    dbg_stack_depth : out std_logic_vector(7 downto 0);
    dbg_regs        : out std_logic_vector(127 downto 0));
end entity rovan_core;

architecture rtl of rovan_core is
  -- A stack of no entries still needs one element to be declared.
  function max1 (n : integer) return integer is
  begin
    if n > 0 then
      return n;
    end if;
    return 1;
  end function max1;
  constant SLOTS : integer := max1(STACK_DEPTH);
  -- The stack's slots are numbered by the low bits of the depth.
  function bits_for (n : integer) return integer is
    variable b : integer := 1;
  begin
    while 2 ** b < n loop
      b := b + 1;
    end loop;
    return b;
  end function bits_for;
  constant SLOT_BITS : integer := bits_for(SLOTS);

  subtype byte is unsigned(7 downto 0);
  type byte_array is array (natural range <>) of byte;

  -- The machine's state. The registers and the stack are memories with one write port and
  -- reads registered at the edge that ends an instruction's first cycle, so that synthesis can
  -- put them in block RAM; a register never written since reset reads 00. Nothing else reads
  -- them (dbg_regs has its own copy below).
  signal pc      : byte := (others => '0');
  signal regs    : byte_array(0 to 15) := (others => (others => '0'));
  signal written : std_logic_vector(15 downto 0) := (others => '0');
  signal shown   : std_logic_vector(127 downto 0) := (others => '0');
  signal z, c, ie, saved_z, saved_c : std_logic := '0';
  signal depth   : byte := (others => '0');
  signal stack   : byte_array(0 to 2 ** SLOT_BITS - 1);
  signal pending : std_logic := '0';  -- a request raised while it could not be taken

  -- The sequencing.
  signal second   : std_logic := '0';  -- in the second cycle of an instruction or entry
  signal entering : std_logic := '0';  -- the second cycle belongs to an interrupt entry
  signal stopped  : std_logic := '0';  -- a fault was met: nothing changes until reset
  signal ir       : std_logic_vector(15 downto 0) := (others => '0');

  signal take_irq, full, empty, fault_now, executing : std_logic;
  signal x_read, y_read, top : byte;
  signal x_written, y_written : std_logic := '0';
  signal x, y, next_pc, shifted, reg_value, pushed : byte;
  signal pc_plus : byte;  -- pc + 1, added once for each value of pc
  -- The registers a word names, converted once for each word.
  signal x_index, y_index : integer range 0 to 15;
  signal reg_write, push, is_input : std_logic;
  signal alu : unsigned(8 downto 0);  -- bit 8 the carry or borrow
  signal shifted_out : std_logic;

  -- The flag test of JUMP, CALL and RETURN: word bits 12 to 10.
  function taken (test : std_logic_vector(2 downto 0); zf, cf : std_logic) return boolean is
  begin
    if test(2) = '0' then
      return true;
    end if;
    case test(1 downto 0) is
      when "00"   => return zf = '1';
      when "01"   => return zf = '0';
      when "10"   => return cf = '1';
      when others => return cf = '0';
    end case;
  end function taken;

  function valid (w : std_logic_vector(15 downto 0)) return boolean is
  begin
    case w(15 downto 12) is
      when "1000" | "1001" =>
        if w(12) = '0' and w(11 downto 10) /= "00" then
          return false;
        end if;
        case w(9 downto 8) is
          when "01" | "11" => return true;
          when "10"        => return false;
          when others =>
            return w(7 downto 0) = x"80" or
              (w(12) = '0' and (w(7 downto 0) = x"F0" or w(7 downto 0) = x"D0" or
                                w(7 downto 0) = x"30" or w(7 downto 0) = x"10"));
        end case;
      when "1010" | "1011" | "1110" | "1111" =>
        return w(12) = '0' or w(3 downto 0) = "0000";
      when "1100" =>
        return w(3) = '0';
      when "1101" =>
        return w(7 downto 4) = "0000" and (w(0) = '0' or w(2 downto 1) = "11");
      when others =>
        return true;
    end case;
  end function valid;

  function to_bit (b : boolean) return std_logic is
  begin
    if b then
      return '1';
    end if;
    return '0';
  end function to_bit;

  signal push_slot, top_slot : unsigned(SLOT_BITS - 1 downto 0);

begin
  -- ---- First cycle: does the instruction run, and may it? ----
  take_irq <= ie and (pending or irq);
  full     <= to_bit(to_integer(depth) >= STACK_DEPTH);
  empty    <= to_bit(depth = 0);

  refuse : process (instruction, take_irq, full, empty, z, c, second, stopped)
    variable w : std_logic_vector(15 downto 0);
    variable flow, refused : boolean;
  begin
    w := instruction;
    flow := w(15 downto 13) = "100";
    if take_irq = '1' then
      refused := full = '1';
    elsif not valid(w) then
      refused := true;
    elsif flow and w(9 downto 8) = "11" then  -- CALL
      refused := taken(w(12 downto 10), z, c) and full = '1';
    elsif flow and w(9 downto 8) = "00" and w(7 downto 0) = x"80" then  -- RETURN
      refused := taken(w(12 downto 10), z, c) and empty = '1';
    elsif flow and w(9 downto 8) = "00" and (w(7 downto 0) = x"F0" or w(7 downto 0) = x"D0") then
      refused := empty = '1';
    else
      refused := false;
    end if;
    fault_now <= to_bit(second = '0' and stopped = '0' and refused);
  end process refuse;

  -- ---- Second cycle: the instruction itself ----
  x <= x_read when x_written = '1' else (others => '0');
  y <= y_read when y_written = '1' else (others => '0');
  executing <= second and not entering;

  -- The ALU: register and constant forms share it, the operation code in ir(14..12) or ir(2..0).
  arithmetic : process (ir, x, y, c)
    variable op : std_logic_vector(2 downto 0);
    variable operand : unsigned(8 downto 0);
    variable a, carry : unsigned(8 downto 0);
  begin
    if ir(15 downto 12) = "1100" then
      op := ir(2 downto 0);
      operand := '0' & y;
    else
      op := ir(14 downto 12);
      operand := '0' & unsigned(ir(7 downto 0));
    end if;
    a := '0' & x;
    carry := (0 => c, others => '0');
    case op is
      when "000"  => alu <= operand;
      when "001"  => alu <= a and operand;
      when "010"  => alu <= a or operand;
      when "011"  => alu <= a xor operand;
      when "100"  => alu <= a + operand;
      when "101"  => alu <= a + operand + carry;
      when "110"  => alu <= a - operand;
      when others => alu <= a - operand - carry;
    end case;
  end process arithmetic;

  -- Shifts: ir(3) right or left; ir(2..1) what fills the free bit.
  shifter : process (ir, x, c)
    variable fill : std_logic;
  begin
    case ir(2 downto 1) is
      when "00"   => fill := c;
      when "01"   => fill := x(7);
      when "10"   => fill := x(0);
      when others => fill := ir(0);
    end case;
    if ir(3) = '1' then
      shifted <= fill & x(7 downto 1);
      shifted_out <= x(0);
    else
      shifted <= x(6 downto 0) & fill;
      shifted_out <= x(7);
    end if;
  end process shifter;

  pc_plus <= pc + 1;

  next_address : process (pc_plus, entering, ir, z, c, top)
  begin
    next_pc <= pc_plus;
    if entering = '1' then
      next_pc <= x"FF";
    elsif ir(15 downto 13) = "100" then
      if ir(8) = '1' and taken(ir(12 downto 10), z, c) then  -- JUMP and CALL
        next_pc <= unsigned(ir(7 downto 0));
      elsif ir(9 downto 8) = "00" and
        ((ir(7 downto 0) = x"80" and taken(ir(12 downto 10), z, c)) or
         ir(7 downto 0) = x"F0" or ir(7 downto 0) = x"D0") then
        next_pc <= top;
      end if;
    end if;
  end process next_address;

  address <= x"00" when reset = '1' else
             std_logic_vector(next_pc) when second = '1' else
             std_logic_vector(pc);
  io_port <= std_logic_vector(y) when ir(12) = '1' else ir(7 downto 0);
  io_out <= std_logic_vector(x);
  io_read <= executing when ir(15 downto 13) = "101" else '0';
  io_write <= executing when ir(15 downto 13) = "111" else '0';
  irq_ack <= not reset and not second and not stopped and take_irq and not full;
  fault <= not reset and (stopped or fault_now);

  -- What the second cycle writes into the two memories.
  is_input <= to_bit(ir(15 downto 13) = "101");
  reg_write <= executing and not stopped and
               to_bit(ir(15) = '0' or ir(15 downto 12) = "1100" or ir(15 downto 12) = "1101" or
                      is_input = '1');
  reg_value <= shifted when ir(15 downto 12) = "1101" else
               unsigned(io_in) when is_input = '1' else
               alu(7 downto 0);
  push <= second and not stopped and
          (entering or to_bit(ir(15 downto 13) = "100" and ir(9 downto 8) = "11" and
                              taken(ir(12 downto 10), z, c)));
  pushed <= pc when entering = '1' else pc_plus;
  push_slot <= depth(SLOT_BITS - 1 downto 0);
  top_slot <= push_slot - 1;

  -- Both memories are read at every edge: what the edge that ends a first cycle reads is what
  -- the second uses. to_01: before the program memory's first answer, a quiet 0 as the index.
  x_index <= to_integer(to_01(unsigned(instruction(11 downto 8))));
  y_index <= to_integer(to_01(unsigned(instruction(7 downto 4))));

  register_file : process (clk)
  begin
    if rising_edge(clk) then
      x_read <= regs(x_index);
      y_read <= regs(y_index);
      if reg_write = '1' then
        regs(to_integer(unsigned(ir(11 downto 8)))) <= reg_value;
      end if;
    end if;
  end process register_file;

  call_stack : process (clk)
  begin
    if rising_edge(clk) then
      top <= stack(to_integer(top_slot));
      if push = '1' then
        stack(to_integer(push_slot)) <= pushed;
      end if;
    end if;
  end process call_stack;

  state : process (clk)
    variable target : integer range 0 to 15;
  begin
    if rising_edge(clk) then
      if reset = '1' then
        pc <= (others => '0');
        written <= (others => '0');
        x_written <= '0';
        y_written <= '0';
        z <= '0';
        c <= '0';
        ie <= '0';
        saved_z <= '0';
        saved_c <= '0';
        depth <= (others => '0');
        pending <= '0';
        second <= '0';
        entering <= '0';
        stopped <= '0';
        ir <= (others => '0');
      elsif stopped = '0' then
        if second = '0' then
          if fault_now = '1' then
            stopped <= '1';
          else
            second <= '1';
            entering <= take_irq;
            ir <= instruction;
            x_written <= written(x_index);
            y_written <= written(y_index);
            -- An entry takes in every request raised up to and including its first cycle.
            if take_irq = '1' then
              pending <= '0';
            else
              pending <= pending or irq;
            end if;
          end if;
        else
          second <= '0';
          pending <= pending or irq;
          pc <= next_pc;
          -- Bit by bit: GHDL 2.0's synthesis fails on a bit vector written at a variable index.
          -- The index as an integer, compared sixteen times at little cost in simulation.
          if reg_write = '1' then
            target := to_integer(unsigned(ir(11 downto 8)));
            for k in written'range loop
              if target = k then
                written(k) <= '1';
              end if;
            end loop;
          end if;
          if entering = '1' then
            depth <= depth + 1;
            saved_z <= z;
            saved_c <= c;
            ie <= '0';
          else
            case ir(15 downto 12) is
              when "0000" | "0001" | "0010" | "0011" | "0100" | "0101" | "0110" | "0111" |
                "1100" =>
                if not (ir(15 downto 12) = "0000" or
                        (ir(15 downto 12) = "1100" and ir(2 downto 0) = "000")) then
                  z <= to_bit(alu(7 downto 0) = 0);
                  c <= alu(8);
                end if;
              when "1101" =>
                z <= to_bit(shifted = 0);
                c <= shifted_out;
              when "1000" | "1001" =>
                if ir(9 downto 8) = "11" then
                  if taken(ir(12 downto 10), z, c) then
                    depth <= depth + 1;
                  end if;
                elsif ir(9 downto 8) = "00" then
                  case ir(7 downto 0) is
                    when x"80" =>
                      if taken(ir(12 downto 10), z, c) then
                        depth <= depth - 1;
                      end if;
                    when x"F0" | x"D0" =>
                      depth <= depth - 1;
                      z <= saved_z;
                      c <= saved_c;
                      ie <= ir(5);
                    when x"30" => ie <= '1';
                    when x"10" => ie <= '0';
                    when others => null;
                  end case;
                end if;
              when others => null;
            end case;
          end if;
        end if;
      end if;
    end if;
  end process state;

  dbg_pc <= std_logic_vector(pc);
  dbg_z <= z;
  dbg_c <= c;
  dbg_ie <= ie;
  dbg_stack_depth <= std_logic_vector(depth);
  -- dbg_regs shows a copy of the registers in flip-flops, written with them and cleared by
  -- reset, so that the registers keep their two read ports and stay in block RAM wherever
  -- dbg_regs is connected; a design that leaves it open loses the copy in synthesis.
  debug_copy : process (clk)
    variable target : integer range 0 to 15;
  begin
    if rising_edge(clk) then
      if reset = '1' then
        shown <= (others => '0');
      else
        -- Register by register, as `written` is, for GHDL's synthesis.
        if reg_write = '1' then
          target := to_integer(unsigned(ir(11 downto 8)));
          for g in 0 to 15 loop
            if target = g then
              shown(8 * g + 7 downto 8 * g) <= std_logic_vector(reg_value);
            end if;
          end loop;
        end if;
      end if;
    end if;
  end process debug_copy;
  dbg_regs <= shown;

end architecture rtl;
