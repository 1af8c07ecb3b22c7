// rovan_core.v: the ROVAN processor, exact to the cycle of rovan-sim's machine.
// Verilog-2005, synthesisable; hdl/rovan_core.vhd is the same design in VHDL-93.
//
// Every instruction and every interrupt entry takes two cycles, b and b+1. The program memory
// answers one clock after `address`, so the core asks for the next instruction's word in cycle
// b+1 and has it in cycle b: everything that decides whether the instruction runs (the interrupt
// request, the faults) is known in its first cycle, and it runs at the edge that ends b+1.
//
// docs/hdl-core.md ("The core in your design") has the port table and the timing diagram.
// SPDX-License-Identifier: MIT

module rovan_core #(
  parameter integer STACK_DEPTH = 15  // 0 to 255 return addresses
) (
  input  wire         clk,
  input  wire         reset,           // synchronous, active high
  output wire [7:0]   address,         // to the program memory
  input  wire [15:0]  instruction,     // the word at `address`, one clock later
  output wire [7:0]   io_port,
  input  wire [7:0]   io_in,
  output wire         io_read,
  output wire [7:0]   io_out,
  output wire         io_write,
  input  wire         irq,
  output wire         irq_ack,
  output wire         fault,
  output wire [7:0]   dbg_pc,
  output wire         dbg_z,
  output wire         dbg_c,
  output wire         dbg_ie,
  output wire [7:0]   dbg_stack_depth,
  output wire [127:0] dbg_regs
);

  // A stack of no entries still needs one element to be declared.
  localparam integer SLOTS = STACK_DEPTH > 0 ? STACK_DEPTH : 1;
  localparam integer SLOT_BITS = SLOTS > 1 ? $clog2(SLOTS) : 1;

  // The machine's state. The registers and the stack are memories with one write port and
  // reads registered at the edge that ends an instruction's first cycle, so that synthesis can
  // put them in block RAM; a register never written since reset reads 00. Nothing else reads
  // them (dbg_regs has its own copy below).
  reg [7:0] pc;
  (* ram_style = "block" *) reg [7:0] regs [0:15];
  reg [15:0] written;
  reg       z, c, ie, saved_z, saved_c;
  reg [7:0] depth;
  reg [7:0] stack [0:SLOTS-1];
  reg       pending;   // a request raised while it could not be taken

  // The sequencing.
  reg        second;   // in the second cycle of an instruction or entry
  reg        entering; // the second cycle belongs to an interrupt entry
  reg        stopped;  // a fault was met: nothing changes until reset
  reg [15:0] ir;       // the word being executed, kept from the first cycle

  // ---- First cycle: does the instruction run, and may it? ----
  wire [15:0] w = instruction;
  wire take_irq = ie && (pending || irq);

  function taken;  // the flag test of JUMP, CALL and RETURN: word bits 12 to 10
    input [2:0] test;
    input       zf, cf;
    begin
      case (test[1:0])
        2'b00: taken = !test[2] || zf;
        2'b01: taken = !test[2] || !zf;
        2'b10: taken = !test[2] || cf;
        default: taken = !test[2] || !cf;
      endcase
    end
  endfunction

  reg w_valid;
  always @* begin
    case (w[15:12])
      4'h8, 4'h9:
        if (!w[12] && w[11:10] != 2'b00)
          w_valid = 1'b0;
        else
          case (w[9:8])
            2'b01, 2'b11: w_valid = 1'b1;
            2'b10: w_valid = 1'b0;
            default:
              w_valid = w[7:0] == 8'h80 ||
                        (!w[12] && (w[7:0] == 8'hF0 || w[7:0] == 8'hD0 ||
                                    w[7:0] == 8'h30 || w[7:0] == 8'h10));
          endcase
      4'hA, 4'hB, 4'hE, 4'hF: w_valid = !w[12] || w[3:0] == 4'h0;
      4'hC: w_valid = !w[3];
      4'hD: w_valid = w[7:4] == 4'h0 && (!w[0] || w[2:1] == 2'b11);
      default: w_valid = 1'b1;
    endcase
  end

  wire w_flow    = w[15:13] == 3'b100;
  wire w_call    = w_flow && w[9:8] == 2'b11;
  wire w_return  = w_flow && w[9:8] == 2'b00 && w[7:0] == 8'h80;
  wire w_returni = w_flow && w[9:8] == 2'b00 && (w[7:0] == 8'hF0 || w[7:0] == 8'hD0);
  /* verilator lint_off UNSIGNED */  // constant for a stack of no entries
  wire full      = {24'd0, depth} >= STACK_DEPTH;
  /* verilator lint_on UNSIGNED */
  wire empty     = depth == 8'd0;

  wire refused = take_irq ? full
               : !w_valid || (w_call && taken(w[12:10], z, c) && full) ||
                 (w_return && taken(w[12:10], z, c) && empty) || (w_returni && empty);
  wire fault_now = !second && !stopped && refused;

  // ---- Second cycle: the instruction itself ----
  reg [7:0] x_read, y_read, top;
  reg       x_written, y_written;
  wire [7:0] x = x_written ? x_read : 8'h00;
  wire [7:0] y = y_written ? y_read : 8'h00;
  // Where the next return address goes, and where the newest one is.
  wire [SLOT_BITS-1:0] push_slot = depth[SLOT_BITS-1:0];
  wire [SLOT_BITS-1:0] top_slot = push_slot - {{(SLOT_BITS-1){1'b0}}, 1'b1};
  wire ir_taken = taken(ir[12:10], z, c);
  wire [3:0] group = ir[15:12];
  wire is_input  = group == 4'hA || group == 4'hB;
  wire is_output = group == 4'hE || group == 4'hF;
  wire executing = second && !entering;

  // The ALU: register and constant forms share it, the operation code in ir[14:12] or ir[2:0].
  wire [2:0] alu_op = group == 4'hC ? ir[2:0] : ir[14:12];
  wire [7:0] operand = group == 4'hC ? y : ir[7:0];
  reg  [8:0] alu;  // bit 8 the carry or borrow
  always @* begin
    case (alu_op)
      3'd0: alu = {1'b0, operand};
      3'd1: alu = {1'b0, x & operand};
      3'd2: alu = {1'b0, x | operand};
      3'd3: alu = {1'b0, x ^ operand};
      3'd4: alu = {1'b0, x} + {1'b0, operand};
      3'd5: alu = {1'b0, x} + {1'b0, operand} + {8'd0, c};
      3'd6: alu = {1'b0, x} - {1'b0, operand};
      default: alu = {1'b0, x} - {1'b0, operand} - {8'd0, c};
    endcase
  end

  // Shifts: ir[3] right or left; ir[2:1] what fills the free bit.
  reg fill;
  always @* begin
    case (ir[2:1])
      2'b00: fill = c;
      2'b01: fill = x[7];
      2'b10: fill = x[0];
      default: fill = ir[0];
    endcase
  end
  wire [7:0] shifted = ir[3] ? {fill, x[7:1]} : {x[6:0], fill};
  wire shifted_out = ir[3] ? x[0] : x[7];

  reg [7:0] next_pc;
  always @* begin
    next_pc = pc + 8'd1;
    if (entering)
      next_pc = 8'hFF;
    else if (group == 4'h8 || group == 4'h9) begin
      if (ir[8] && ir_taken)  // JUMP and CALL
        next_pc = ir[7:0];
      else if (ir[9:8] == 2'b00 && ((ir[7:0] == 8'h80 && ir_taken) ||
                                    ir[7:0] == 8'hF0 || ir[7:0] == 8'hD0))
        next_pc = top;
    end
  end

  assign address  = reset ? 8'h00 : second ? next_pc : pc;
  assign io_port  = ir[12] ? y : ir[7:0];
  assign io_out   = x;
  assign io_read  = executing && is_input;
  assign io_write = executing && is_output;
  assign irq_ack  = !reset && !second && !stopped && take_irq && !full;
  assign fault    = !reset && (stopped || fault_now);

  // What the second cycle writes into the two memories.
  wire alu_form = group[3] == 1'b0 || group == 4'hC;
  wire reg_write = executing && !stopped && (alu_form || group == 4'hD || is_input);
  wire [7:0] reg_value = group == 4'hD ? shifted : is_input ? io_in : alu[7:0];
  wire push = second && !stopped &&
              (entering || (group[3:1] == 3'b100 && ir[9:8] == 2'b11 && ir_taken));
  wire [7:0] pushed = entering ? pc : pc + 8'd1;

  // Both memories are read at every edge: what the edge that ends a first cycle reads is what
  // the second uses.
  always @(posedge clk) begin
    x_read <= regs[w[11:8]];
    y_read <= regs[w[7:4]];
    top <= stack[top_slot];
    if (reg_write)
      regs[ir[11:8]] <= reg_value;
    if (push)
      stack[push_slot] <= pushed;
  end

  always @(posedge clk) begin
    if (reset) begin
      pc <= 8'h00;
      written <= 16'h0000;
      x_written <= 1'b0;
      y_written <= 1'b0;
      z <= 1'b0;
      c <= 1'b0;
      ie <= 1'b0;
      saved_z <= 1'b0;
      saved_c <= 1'b0;
      depth <= 8'd0;
      pending <= 1'b0;
      second <= 1'b0;
      entering <= 1'b0;
      stopped <= 1'b0;
      ir <= 16'h0000;
    end else if (!stopped) begin
      if (!second) begin
        if (fault_now)
          stopped <= 1'b1;
        else begin
          second <= 1'b1;
          entering <= take_irq;
          ir <= w;
          x_written <= written[w[11:8]];
          y_written <= written[w[7:4]];
          // An entry takes in every request raised up to and including its first cycle.
          pending <= take_irq ? 1'b0 : pending || irq;
        end
      end else begin
        second <= 1'b0;
        pending <= pending || irq;
        pc <= next_pc;
        if (reg_write)
          written[ir[11:8]] <= 1'b1;
        if (entering) begin
          depth <= depth + 8'd1;
          saved_z <= z;
          saved_c <= c;
          ie <= 1'b0;
        end else
          case (group)
            4'h0, 4'h1, 4'h2, 4'h3, 4'h4, 4'h5, 4'h6, 4'h7, 4'hC: begin
              if (alu_op != 3'd0) begin
                z <= alu[7:0] == 8'h00;
                c <= alu[8];
              end
            end
            4'hD: begin
              z <= shifted == 8'h00;
              c <= shifted_out;
            end
            4'h8, 4'h9:
              if (ir[9:8] == 2'b11) begin
                if (ir_taken)
                  depth <= depth + 8'd1;
              end else if (ir[9:8] == 2'b00)
                case (ir[7:0])
                  8'h80:
                    if (ir_taken)
                      depth <= depth - 8'd1;
                  8'hF0, 8'hD0: begin
                    depth <= depth - 8'd1;
                    z <= saved_z;
                    c <= saved_c;
                    ie <= ir[5];
                  end
                  8'h30: ie <= 1'b1;
                  8'h10: ie <= 1'b0;
                  default: ;
                endcase
            default: ;
          endcase
      end
    end
  end

  assign dbg_pc = pc;
  assign dbg_z = z;
  assign dbg_c = c;
  assign dbg_ie = ie;
  assign dbg_stack_depth = depth;
  // dbg_regs shows a copy of the registers in flip-flops, written with them and cleared by
  // reset, so that the registers keep their two read ports and stay in block RAM wherever
  // dbg_regs is connected; a design that leaves it open loses the copy in synthesis.
  reg [127:0] shown;
  always @(posedge clk) begin
    if (reset)
      shown <= 128'd0;
    else if (reg_write)
      shown[8*ir[11:8] +: 8] <= reg_value;
  end
  assign dbg_regs = shown;

endmodule
