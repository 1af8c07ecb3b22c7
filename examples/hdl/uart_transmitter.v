// uart_transmitter.v: the transmitter of uart_transmitter.vhd in Verilog (see there).
// SPDX-License-Identifier: MIT

module uart_transmitter #(
  parameter integer BIT_CLOCKS = 8
) (
  input  wire       clk,
  input  wire       reset,
  input  wire [7:0] io_port,
  input  wire [7:0] io_out,
  input  wire       io_write,
  output wire [7:0] io_in,
  output wire       tx
);
  reg [9:0]  shift = 10'h3FF;  // stop, data, start
  reg [3:0]  bits = 4'd0;      // still to send
  reg [15:0] clocks = 16'd0;

  assign io_in = {7'd0, io_port == 8'h01 && bits == 4'd0};
  assign tx = bits != 4'd0 ? shift[0] : 1'b1;

  always @(posedge clk) begin
    if (reset) begin
      bits <= 4'd0;
      clocks <= 16'd0;
      shift <= 10'h3FF;
    end else if (bits == 4'd0) begin
      if (io_write && io_port == 8'h02) begin
        shift <= {1'b1, io_out, 1'b0};
        bits <= 4'd10;
        clocks <= BIT_CLOCKS - 1;
      end
    end else if (clocks != 16'd0)
      clocks <= clocks - 16'd1;
    else begin
      shift <= {1'b1, shift[9:1]};
      bits <= bits - 4'd1;
      clocks <= BIT_CLOCKS - 1;
    end
  end
endmodule
