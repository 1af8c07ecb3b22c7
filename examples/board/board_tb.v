// board_tb.v: the board's serial line read as a receiver reads it, clock by clock, from the
// netlist that synthesis maps to iCE40 cells (run by board_check.py with yosys's cell models).
// It fails unless the line idles high from configuration on, then carries exactly the expected
// bytes, each framed by a start and a stop bit, every change of level on a bit boundary of the
// start bit's falling edge (k * BIT_CLOCKS +/- 1 clocks) and every run of equal bits m *
// BIT_CLOCKS +/- 1 long; and unless the LEDs end as the program left them.
//   expected.hex   the bytes, one a line
//   +bytes=N       how many;  +leds=HEX   the LED pins at the end;  +wait=N   the clocks a byte
//                  may keep the line waiting
// SPDX-License-Identifier: MIT

`timescale 1ns / 1ps
module board_tb;
  parameter integer LEDS = 5;
  parameter integer BIT_CLOCKS = 104;  // 12 MHz / 115,200 baud
  localparam integer FRAME = 10 * BIT_CLOCKS;

  reg clk = 1'b0;
  wire tx;
  wire [LEDS-1:0] led;
  rovan_board board (.clk(clk), .tx(tx), .led(led));
  always #41.667 clk = !clk;  // 12 MHz

  reg [7:0] expected [0:255];
  reg [7:0] received;
  reg [LEDS-1:0] leds_expected;
  reg previous;
  integer bytes, wait_limit, now, start, last_change, offset, k, error, run, n;
  integer shortest, longest;  // of the runs of one bit

  task fail;
    input [8*64-1:0] why;
    begin
      $display("board_tb: FAIL: %0s (clock %0d)", why, now);
      $fatal(1);
    end
  endtask

  // One clock: the line is read in the middle of the low phase, away from every edge.
  task tick;
    begin
      @(negedge clk);
      now = now + 1;
      if (tx !== 1'b0 && tx !== 1'b1)
        fail("the serial line is neither 0 nor 1");
    end
  endtask

  // A change of level at `now` inside the frame that started at `start`.
  task level_change;
    begin
      offset = now - start;
      k = (offset + BIT_CLOCKS / 2) / BIT_CLOCKS;
      error = offset - k * BIT_CLOCKS;
      if (k < 1 || k > 9 || error < -1 || error > 1) begin
        $display("board_tb: byte %0d: the line changes %0d clocks after its start bit began",
                 n + 1, offset);
        fail("a change of level off the bit boundaries");
      end
      run = now - last_change;
      k = (run + BIT_CLOCKS / 2) / BIT_CLOCKS;
      if (run < k * BIT_CLOCKS - 1 || run > k * BIT_CLOCKS + 1) begin
        $display("board_tb: byte %0d: %0d clocks of one level", n + 1, run);
        fail("a run of bits that is not a whole number of bits long");
      end
      if (k == 1 && run < shortest)
        shortest = run;
      if (k == 1 && run > longest)
        longest = run;
      last_change = now;
    end
  endtask

  initial begin
    if (!$value$plusargs("bytes=%d", bytes) || !$value$plusargs("leds=%h", leds_expected)) begin
      $display("board_tb: +bytes=N and +leds=HEX are needed");
      $fatal(1);
    end
    if (!$value$plusargs("wait=%d", wait_limit))
      wait_limit = 200000;
    if (bytes > 0)
      $readmemh("expected.hex", expected, 0, bytes - 1);
    now = 0;
    shortest = FRAME;
    longest = 0;
    tick;
    if (tx !== 1'b1)
      fail("the serial line is not idle (1) after configuration");
    for (n = 0; n < bytes; n = n + 1) begin
      start = now;
      while (tx === 1'b1) begin
        tick;
        if (now - start > wait_limit) begin
          $display("board_tb: byte %0d never came (%0d clocks waited)", n + 1, wait_limit);
          $fatal(1);
        end
      end
      start = now;
      last_change = now;
      // Through the start bit, the eight data bits and all of the stop bit that must be there.
      previous = tx;
      while (now - start < FRAME - 2) begin
        tick;
        if (tx !== previous)
          level_change;
        previous = tx;
        offset = now - start;
        if (offset > BIT_CLOCKS && offset < 9 * BIT_CLOCKS && offset % BIT_CLOCKS == BIT_CLOCKS / 2)
          received[offset / BIT_CLOCKS - 1] = tx;
        if (offset == 9 * BIT_CLOCKS + BIT_CLOCKS / 2 && tx !== 1'b1) begin
          $display("board_tb: byte %0d has no stop bit", n + 1);
          $fatal(1);
        end
      end
      if (received !== expected[n]) begin
        $display("board_tb: byte %0d is %h, not %h", n + 1, received, expected[n]);
        $fatal(1);
      end
      $display("board_tb: byte %0d: %h", n + 1, received);
    end
    // Nothing more: the line stays idle for two frames after the last stop bit.
    start = now;
    while (now - start < 2 * FRAME) begin
      tick;
      if (tx !== 1'b1)
        fail("a byte more than expected");
    end
    if (led !== leds_expected) begin
      $display("board_tb: the LED pins are %b, not %b", led, leds_expected);
      $fatal(1);
    end
    if (bytes > 0)
      $display("board_tb: PASS: %0d bytes, each bit %0d to %0d clocks (%0d +/- 1 wanted)",
               bytes, shortest, longest, BIT_CLOCKS);
    else
      $display("board_tb: PASS: no byte, as expected");
    $finish;
  end
endmodule
