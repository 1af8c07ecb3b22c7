// The stop line and the trace line, written out by hand.

#include "sim/report.h"

#include <gtest/gtest.h>

namespace rovan::sim {
namespace {

// Builds one machine state and checks that every stop reason renders in front of the same register
// and flag tail.
TEST(Report, StopLineForEveryReason) {
  State state;
  state.pc = 0x3A;
  state.z = true;
  state.ie = true;
  state.stack_depth = 2;
  // Register r holds r × 0x11 (00, 11, … FF), so a register printed out of place shows in the
  // tail; r = 10 gives AA.
  for (std::size_t r = 0; r < 16; ++r)
    state.registers[r] = static_cast<std::uint8_t>(r * 0x11);
  const std::string tail =
      ": PC 3A Z 1 C 0 IE 1 stack 2 regs 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF";
  struct Case {
    Stop stop;
    const char* reason;
  };
  // Only faults name the PC ("fault at 3A"), and only not_an_instruction prints the third field,
  // the word, as four hex digits.
  const Case cases[] = {
      {{StopReason::halted, 12, 0}, "halted at cycle 12"},
      {{StopReason::cycle_limit, 10'000'000, 0}, "cycle limit at cycle 10000000"},
      {{StopReason::not_an_instruction, 0, 0x8F00},
       "fault at 3A: word 8F00 is not an instruction at cycle 0"},
      {{StopReason::stack_full, 30, 0}, "fault at 3A: call stack full at cycle 30"},
      {{StopReason::stack_empty, 4, 0}, "fault at 3A: call stack empty at cycle 4"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string("stop: ") + c.reason + tail, stop_line(c.stop, state));

  // A value-initialised Stop and State render as a halt at cycle 0 with every field zero.
  EXPECT_EQ(
      "stop: halted at cycle 0: PC 00 Z 0 C 0 IE 0 stack 0 regs 00 00 00 00 00 00 00 00 00 00 00 "
      "00 00 00 00 00",
      stop_line({}, State{}));
}

TEST(Report, InterruptLine) {
  // An interrupt entry puts "----" where a trace line puts the instruction word.
  EXPECT_EQ("1234 0A ---- interrupt", interrupt_line(1234, 0x0A));
}

TEST(Report, TraceLine) {
  // Cycle is decimal with no padding, PC two hex digits and the word four; with a label given, the
  // target prints as that name instead of its address.
  EXPECT_EQ("12 3A 8105 JUMP 05", trace_line(12, 0x3A, 0x8105, isa::decode_word(0x8105)));
  EXPECT_EQ("1234567890 05 950A JUMP NZ, loop",
            trace_line(1234567890, 0x05, 0x950A, isa::decode_word(0x950A), "loop"));
  EXPECT_EQ("0 00 C3B4 ADD s3, sB", trace_line(0, 0x00, 0xC3B4, isa::decode_word(0xC3B4)));
}

}  // namespace
}  // namespace rovan::sim
