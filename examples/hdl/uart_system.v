// uart_system.v: uart_system.vhd in Verilog: the core, its program memory loaded from the
// uart_tx.hex that `rovan uart_tx` writes, and the transmitter on its ports.
// SPDX-License-Identifier: MIT

module uart_system #(
  parameter integer BIT_CLOCKS = 8
) (
  input  wire clk,
  input  wire reset,
  output wire tx
);
  wire [7:0]  address, io_port, io_in, io_out;
  wire        io_write;
  reg  [15:0] instruction;
  reg  [15:0] program [0:255];
  initial $readmemh("uart_tx.hex", program);
  always @(posedge clk)
    instruction <= program[address];

  rovan_core core (
    .clk(clk), .reset(reset), .address(address), .instruction(instruction),
    .io_port(io_port), .io_in(io_in), .io_read(), .io_out(io_out), .io_write(io_write),
    .irq(1'b0), .irq_ack(), .fault(),
    .dbg_pc(), .dbg_z(), .dbg_c(), .dbg_ie(), .dbg_stack_depth(), .dbg_regs());

  uart_transmitter #(.BIT_CLOCKS(BIT_CLOCKS)) transmitter (
    .clk(clk), .reset(reset), .io_port(io_port), .io_out(io_out), .io_write(io_write),
    .io_in(io_in), .tx(tx));
endmodule
