// rovan_system.v: the core as a design uses it, for synthesis and its figures: a program memory
// of 256 words that answers one clock after the address, the ports on pins, and the dbg_ ports
// left open so that synthesis removes what only a testbench reads.
// SPDX-License-Identifier: MIT

module rovan_system #(
  parameter PROGRAM = "program.hex"  // the 256 words, as $readmemh reads them
) (
  input  wire       clk,
  input  wire       reset,
  output wire [7:0] io_port,
  input  wire [7:0] io_in,
  output wire       io_read,
  output wire [7:0] io_out,
  output wire       io_write,
  input  wire       irq,
  output wire       irq_ack,
  output wire       fault
);
  wire [7:0]  address;
  reg  [15:0] instruction;
  reg  [15:0] memory [0:255];
  initial $readmemh(PROGRAM, memory);
  always @(posedge clk)
    instruction <= memory[address];

  rovan_core core (
    .clk(clk), .reset(reset), .address(address), .instruction(instruction),
    .io_port(io_port), .io_in(io_in), .io_read(io_read), .io_out(io_out), .io_write(io_write),
    .irq(irq), .irq_ack(irq_ack), .fault(fault),
    .dbg_pc(), .dbg_z(), .dbg_c(), .dbg_ie(), .dbg_stack_depth(), .dbg_regs());
endmodule
