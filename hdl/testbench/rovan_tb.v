// rovan_tb.v: runs a program on rovan_core as rovan-sim runs it, for run-firmware.
// Icarus drives `clk` from hdl/testbench/rovan_tb_clock.v, Verilator from its C++ main.
//
// It reads, from the current folder (run-firmware writes them):
//   program.hex   the 256 program words
//   stimulus.txt  sixteen-digit numbers, one a line: the first cycle at which nothing may start
//                 any more, the period of `interrupt every` (0: none), whether there are listed
//                 requests and the last of them, then for each port 00 to FF how many values
//                 it gives
//   values.txt    the port values, port after port, two digits a line: each is read when an
//                 INPUT moves on to it, so their number has no limit
//   raises.txt    the cycles of the listed requests, ascending, without repeats, sixteen digits
//                 a line
// and writes record.txt: an `o CYCLE PORT VALUE` line for each OUTPUT, then one line
// `s KIND CYCLE PC Z C IE DEPTH s0 .. sF`, KIND 0 halted, 1 cycle limit, 2 fault of an
// instruction, 3 fault of an interrupt entry; `x TEXT` lines say where the core broke its timing.
// Everything is hexadecimal. Run with +waves, it also writes waves.txt: for each cycle a line
// `w CYCLE ADDRESS INSTRUCTION IO_PORT IO_IN IO_READ IO_OUT IO_WRITE IRQ IRQ_ACK FAULT PC Z C IE
// DEPTH REGS PENDING`, the core's ports and state in the cycle's middle and whether a request
// is waiting (REGS: 32 digits, sF first).
// SPDX-License-Identifier: MIT

module rovan_tb #(
  parameter integer STACK_DEPTH = 15
) (
  input wire clk
);
  reg          reset = 1'b1;
  wire [7:0]   address;
  reg  [15:0]  instruction = 16'h0000;
  wire [7:0]   io_port, io_out;
  wire         io_read, io_write, irq_ack, fault;
  reg          irq = 1'b0;
  wire [7:0]   dbg_pc, dbg_stack_depth;
  wire         dbg_z, dbg_c, dbg_ie;
  wire [127:0] dbg_regs;

  reg [15:0] memory [0:255];
  reg [63:0] first [0:255];
  reg [63:0] count [0:255];
  reg [63:0] next [0:255];
  reg [7:0]  current [0:255];  // the value an INPUT from each port reads now

  wire [7:0] io_in = current[io_port];

  rovan_core #(.STACK_DEPTH(STACK_DEPTH)) core (
    .clk(clk), .reset(reset), .address(address), .instruction(instruction),
    .io_port(io_port), .io_in(io_in), .io_read(io_read), .io_out(io_out), .io_write(io_write),
    .irq(irq), .irq_ack(irq_ack), .fault(fault),
    .dbg_pc(dbg_pc), .dbg_z(dbg_z), .dbg_c(dbg_c), .dbg_ie(dbg_ie),
    .dbg_stack_depth(dbg_stack_depth), .dbg_regs(dbg_regs));

  reg [63:0] limit_start, every, every_at, last_raise, raise_at, cycle, next_cycle;
  reg        raises_listed, raise_left, running, pending;
  integer    stimulus, values, raises, record, waves, port, k, edges, hold;
  reg [63:0] number, total, left;
  reg [7:0]  fetched;
  reg [7:0]  held_pc, held_depth;
  reg        held_z, held_c, held_ie;
  reg [127:0] held_regs;

  task next_raise;
    begin
      raise_left = $fscanf(raises, "%h", raise_at) == 1;
    end
  endtask

  // Port value `index` of values.txt, three bytes a line, reached in steps a 32-bit offset holds.
  task read_value;
    input  [63:0] index;
    output [7:0]  value;
    begin
      k = $fseek(values, 0, 0);
      for (left = index * 3; left > 64'h40000000; left = left - 64'h40000000)
        k = $fseek(values, 32'h40000000, 1);
      k = $fseek(values, left[31:0], 1);
      k = $fscanf(values, "%h", number);
      value = number[7:0];
    end
  endtask

  initial begin
    $readmemh("program.hex", memory);
    stimulus = $fopen("stimulus.txt", "r");
    values = $fopen("values.txt", "r");
    raises = $fopen("raises.txt", "r");
    record = $fopen("record.txt", "w");
    waves = 0;
    if ($test$plusargs("waves"))
      waves = $fopen("waves.txt", "w");
    if (stimulus == 0 || values == 0 || raises == 0 || record == 0 ||
        ($test$plusargs("waves") && waves == 0)) begin
      $display("rovan_tb: cannot open the run's files");
      $finish;
    end
    k = $fscanf(stimulus, "%h %h %h %h", limit_start, every, number, last_raise);
    raises_listed = number != 0;
    total = 0;
    for (port = 0; port < 256; port = port + 1) begin
      k = $fscanf(stimulus, "%h", number);
      first[port] = total;
      count[port] = number;
      next[port] = 0;
      total = total + number;
      current[port] = 8'h00;
      if (count[port] != 0)
        read_value(first[port], current[port]);
    end
    next_raise;
    every_at = every;
    cycle = 0;
    running = 1'b0;
    pending = 1'b0;
    edges = 0;
    hold = 0;
  end

  task finish_with;
    input [3:0] kind;
    begin
      $fwrite(record, "s %h %h %h %h %h %h %h", kind, cycle, dbg_pc, dbg_z, dbg_c, dbg_ie,
              dbg_stack_depth);
      for (port = 0; port < 16; port = port + 1)
        $fwrite(record, " %h", dbg_regs[8*port +: 8]);
      $fwrite(record, "\n");
      if (kind >= 2) begin
        // A fault freezes the core: watch that it stays so for a few cycles.
        held_pc = dbg_pc; held_z = dbg_z; held_c = dbg_c; held_ie = dbg_ie;
        held_depth = dbg_stack_depth; held_regs = dbg_regs;
        hold = 4;
      end else begin
        $fclose(record);
        if (waves != 0)
          $fclose(waves);
        $finish;
      end
    end
  endtask

  // Each rising edge ends a cycle: first what the core showed in it, and whether the run stops
  // at its boundary (every value read here is still the cycle's own); then the program memory,
  // the port values, the request line and the cycle count for the next one.
  always @(posedge clk) begin
    if (running && waves != 0)
      $fwrite(waves, "w %h %h %h %h %h %h %h %h %h %h %h %h %h %h %h %h %h %h\n", cycle, address,
              instruction, io_port, io_in, io_read, io_out, io_write, irq, irq_ack, fault, dbg_pc,
              dbg_z, dbg_c, dbg_ie, dbg_stack_depth, dbg_regs, pending || irq);
    if (running) begin
      if (io_write)
        $fwrite(record, "o %h %h %h\n", cycle - 64'd1, io_port, io_out);
      if (hold != 0) begin
        if (!fault || io_read || io_write || irq_ack || dbg_pc != held_pc || dbg_z != held_z ||
            dbg_c != held_c || dbg_ie != held_ie || dbg_stack_depth != held_depth ||
            dbg_regs != held_regs)
          $fwrite(record, "x the core did not hold still after its fault, cycle %h\n", cycle);
        hold = hold - 1;
        if (hold == 0) begin
          $fclose(record);
          if (waves != 0)
            $fclose(waves);
          $finish;
        end
      end else if (cycle[0]) begin
        if (fault || irq_ack)
          $fwrite(record, "x fault or irq_ack in the second cycle %h\n", cycle);
      end else if (dbg_ie && (pending || irq)) begin
        if (cycle >= limit_start)
          finish_with(1);
        else if (fault)
          finish_with(3);
        else if (!irq_ack)
          $fwrite(record, "x no irq_ack for the entry at cycle %h\n", cycle);
      end else if (memory[dbg_pc] == {8'h81, dbg_pc} &&
                   !(dbg_ie && (every != 0 || (raises_listed && last_raise > cycle))))
        finish_with(0);
      else if (cycle >= limit_start)
        finish_with(1);
      else if (fault)
        finish_with(2);
      else if (irq_ack)
        $fwrite(record, "x irq_ack without an entry at cycle %h\n", cycle);

      if (irq_ack)
        pending <= 1'b0;
      else if (irq)
        pending <= 1'b1;
      if (io_read && next[io_port] + 1 < count[io_port]) begin
        next[io_port] <= next[io_port] + 1;
        read_value(first[io_port] + next[io_port] + 1, fetched);
        current[io_port] <= fetched;
      end
    end

    instruction <= memory[address];
    edges = edges + 1;
    if (edges == 2)
      reset <= 1'b0;
    if (edges >= 2) begin
      next_cycle = edges == 2 ? 64'd0 : cycle + 64'd1;
      cycle <= next_cycle;
      running <= 1'b1;
      irq <= 1'b0;
      if (raise_left && raise_at == next_cycle) begin
        irq <= 1'b1;
        next_raise;
      end
      if (every != 0 && every_at == next_cycle) begin
        irq <= 1'b1;
        every_at = every_at + every;
      end
    end
  end
endmodule
