// uart_tb.v: uart_tb.vhd in Verilog: reads the serial line of uart_system as a receiver would;
// the firmware must send "Hi!" and a line feed, and nothing else.
// SPDX-License-Identifier: MIT

`timescale 1ns / 1ns
module uart_tb;
  localparam integer BIT_CLOCKS = 8;
  localparam integer PERIOD = 10;
  reg clk = 1'b0;
  reg reset = 1'b1;
  wire tx;
  reg [7:0] expected [1:4];
  reg [7:0] byte_read;
  integer n, b, waited;

  uart_system #(.BIT_CLOCKS(BIT_CLOCKS)) system (.clk(clk), .reset(reset), .tx(tx));

  always #(PERIOD / 2) clk = !clk;

  task fail;
    input [8*48-1:0] why;
    begin
      $display("uart_tb: %0s", why);
      $fatal(1);
    end
  endtask

  initial begin
    expected[1] = 8'h48;  // "Hi!" and a line feed
    expected[2] = 8'h69;
    expected[3] = 8'h21;
    expected[4] = 8'h0A;
    #(2 * PERIOD) reset = 1'b0;
    for (n = 1; n <= 4; n = n + 1) begin
      waited = 0;
      while (tx !== 1'b0 && waited < 2000) begin  // a start bit
        #(PERIOD) waited = waited + 1;
      end
      if (tx !== 1'b0)
        fail("a byte never came");
      #(BIT_CLOCKS * PERIOD / 2);  // to the middle of the start bit
      for (b = 0; b < 8; b = b + 1) begin
        #(BIT_CLOCKS * PERIOD) byte_read[b] = tx;
      end
      #(BIT_CLOCKS * PERIOD);
      if (tx !== 1'b1)
        fail("no stop bit");
      if (byte_read !== expected[n]) begin
        $display("uart_tb: byte %0d is %h, not %h", n, byte_read, expected[n]);
        $fatal(1);
      end
    end
    for (waited = 0; waited < 500; waited = waited + 1) begin
      #(PERIOD);
      if (tx !== 1'b1)
        fail("more than the four bytes");
    end
    $display("uart_tb: the transmitter sent \"Hi!\" and a line feed");
    $finish;
  end
endmodule
