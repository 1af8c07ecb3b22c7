// reset_tb.v: reset in the middle of a run, which run-firmware's testbench never does. While
// reset is 1 the address is 00 and nothing is strobed; afterwards the core is in the reset state
// (registers read 00, a pending request is gone) and the program runs again from cycle 0.
// SPDX-License-Identifier: MIT

module reset_tb;
  reg clk = 1'b0, reset = 1'b1, irq = 1'b0;
  wire [7:0] address, io_port, io_out, dbg_pc, dbg_stack_depth;
  wire io_read, io_write, irq_ack, fault, dbg_z, dbg_c, dbg_ie;
  wire [127:0] dbg_regs;
  reg [15:0] instruction = 16'h0000;
  reg [15:0] memory [0:255];
  integer k, failures = 0, writes = 0, acks = 0;

  rovan_core core (
    .clk(clk), .reset(reset), .address(address), .instruction(instruction),
    .io_port(io_port), .io_in(8'h00), .io_read(io_read), .io_out(io_out), .io_write(io_write),
    .irq(irq), .irq_ack(irq_ack), .fault(fault), .dbg_pc(dbg_pc), .dbg_z(dbg_z), .dbg_c(dbg_c),
    .dbg_ie(dbg_ie), .dbg_stack_depth(dbg_stack_depth), .dbg_regs(dbg_regs));

  always #5 clk = !clk;
  always @(posedge clk) begin
    instruction <= memory[address];
    if (io_write) writes = writes + 1;
    if (irq_ack) acks = acks + 1;
  end

  task check;
    input ok;
    input [8*60-1:0] what;
    if (!ok) begin
      $display("reset_tb: %0s", what);
      failures = failures + 1;
    end
  endtask

  task cycles;
    input integer n;
    for (k = 0; k < n; k = k + 1) @(negedge clk);
  endtask

  initial begin
    for (k = 0; k < 256; k = k + 1) memory[k] = 16'h0000;
    memory[0] = 16'h0107;  // LOAD s1, 07
    memory[1] = 16'hE105;  // OUTPUT s1, 05
    memory[2] = 16'h8030;  // ENABLE INTERRUPT
    memory[3] = 16'h8103;  // JUMP 03
    memory[8'hFF] = 16'h8F00;  // not an instruction: an entry would end in a fault
    @(negedge clk); @(negedge clk);
    reset = 1'b0;  // cycle 0 begins with the next edge
    @(posedge clk);
    irq = 1'b1;  // raised while interrupts are off: pending
    @(posedge clk);
    irq = 1'b0;
    cycles(2);  // the middle of cycle 3, the second cycle of the OUTPUT
    check(io_write, "no OUTPUT before the reset");
    reset = 1'b1;
    @(negedge clk);
    check(address == 8'h00 && !io_write && !io_read && !irq_ack && !fault,
          "address or a strobe during reset");
    @(posedge clk); @(negedge clk);
    check(address == 8'h00, "address during reset");
    reset = 1'b0;
    writes = 0;
    check(dbg_pc == 8'h00 && dbg_regs == 128'd0 && !dbg_ie && !dbg_z && !dbg_c &&
          dbg_stack_depth == 8'd0, "not the reset state");
    cycles(20);
    check(writes == 1, "the OUTPUT did not run once again");
    check(acks == 0, "the request pending before the reset was taken");
    check(!fault, "a fault");
    check(dbg_pc == 8'h03 && dbg_ie && dbg_regs[15:8] == 8'h07, "not waiting at 03");
    if (failures != 0)
      $fatal(1);
    $display("reset_tb: PASS");
    $finish;
  end
endmodule
