// rovan_board.v: the core on an iCE40 board, with its program memory, a serial transmitter and
// the board's LEDs. Ports as the example programs use them:
//   output port 01  the LEDs (bit n lights LED n)
//   output port 02  a byte to send on the serial line, 8 data bits, no parity, 1 stop bit
//   input port 01   bit 0 is 1 when the transmitter can take the next byte
// The board's pin file names the pins; the Makefile sets the parameters for each board.
// SPDX-License-Identifier: MIT

module rovan_board #(
  // The 256 words synthesis puts in the program memory. The Makefile gives a file of random
  // words and swaps the program in afterwards: a memory holding a real program could be partly
  // folded into logic, and its words could not be found again in the bitstream.
  parameter PROGRAM = "placeholder.hex",
  parameter integer CLOCK_HZ = 12000000,
  parameter integer BAUD = 115200,
  parameter integer LEDS = 5,             // 1 to 8
  parameter [7:0] LED_ACTIVE_LOW = 8'h00  // bit n: LED n lights when its pin is 0
) (
  input  wire            clk,
  output reg             tx = 1'b1,
  output wire [LEDS-1:0] led
);
  // The clocks of one bit, rounded: 104 at 12 MHz and 115,200 baud (0.16 % fast).
  localparam integer BIT_CLOCKS = (CLOCK_HZ + BAUD / 2) / BAUD;

  // The board has no reset line for the core: it is held in reset for the first 1,024 clocks
  // after configuration, counted by flip-flops that configuration clears.
  reg [10:0] starting = 11'd0;
  wire reset = !starting[10];
  always @(posedge clk)
    if (reset)
      starting <= starting + 11'd1;

  wire [7:0]  address, io_port, io_in, io_out;
  wire        io_write;
  reg  [15:0] instruction;
  reg  [15:0] memory [0:255];
  initial $readmemh(PROGRAM, memory);
  always @(posedge clk)
    instruction <= memory[address];

  rovan_core core (
    .clk(clk), .reset(reset), .address(address), .instruction(instruction),
    .io_port(io_port), .io_in(io_in), .io_read(), .io_out(io_out), .io_write(io_write),
    .irq(1'b0), .irq_ack(), .fault(),
    .dbg_pc(), .dbg_z(), .dbg_c(), .dbg_ie(), .dbg_stack_depth(), .dbg_regs());

  wire serial;
  uart_transmitter #(.BIT_CLOCKS(BIT_CLOCKS)) transmitter (
    .clk(clk), .reset(reset), .io_port(io_port), .io_out(io_out), .io_write(io_write),
    .io_in(io_in), .tx(serial));
  // Through a flip-flop to the pin, so that the line never carries a glitch of the logic
  // behind it.
  always @(posedge clk)
    tx <= serial;

  reg [7:0] lights = 8'h00;
  always @(posedge clk)
    if (reset)
      lights <= 8'h00;
    else if (io_write && io_port == 8'h01)
      lights <= io_out;
  assign led = lights[LEDS-1:0] ^ LED_ACTIVE_LOW[LEDS-1:0];
endmodule
