// rovan_tb_clock.v: the clock of rovan_tb for simulators that run a testbench on their own.
// SPDX-License-Identifier: MIT

module rovan_tb_clock;
  parameter integer STACK_DEPTH = 15;
  reg clk = 1'b0;
  always #5 clk = !clk;
  rovan_tb #(.STACK_DEPTH(STACK_DEPTH)) tb (.clk(clk));
endmodule
