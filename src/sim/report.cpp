/*
 * Turns a machine's stop, state and executed steps into the simulator's text lines. reason_text
 * chooses the words for each stop reason, and stop_line wraps them with the cycle, PC, flags,
 * stack depth and registers. trace_line and interrupt_line each format one trace entry, with bytes
 * and words in hex via isa.
 */
#include "sim/report.h"

namespace rovan::sim {

namespace {

// Fault reasons take the PC from `state`, so the caller must pass the state at the stop. Only
// not_an_instruction also shows the refused word.
std::string reason_text(const Stop& stop, const State& state) {
  switch (stop.reason) {
    case StopReason::halted:
      return "halted";
    case StopReason::cycle_limit:
      return "cycle limit";
    case StopReason::not_an_instruction:
      return "fault at " + isa::hex_byte(state.pc) + ": word " + isa::hex_word(stop.word) +
             " is not an instruction";
    case StopReason::stack_full:
      return "fault at " + isa::hex_byte(state.pc) + ": call stack full";
    case StopReason::stack_empty:
      return "fault at " + isa::hex_byte(state.pc) + ": call stack empty";
  }
  // Reached only for a value outside the listed reasons; it gives an empty reason.
  return {};
}

}  // namespace

std::string stop_line(const Stop& stop, const State& state) {
  std::string line =
      "stop: " + reason_text(stop, state) + " at cycle " + std::to_string(stop.cycle) + ": PC " +
      isa::hex_byte(state.pc) + " Z " + (state.z ? "1" : "0") + " C " + (state.c ? "1" : "0") +
      " IE " + (state.ie ? "1" : "0") + " stack " + std::to_string(state.stack_depth) + " regs";
  // Registers follow in index order, each as a space and two hex digits.
  for (const std::uint8_t value : state.registers)
    line += " " + isa::hex_byte(value);
  return line;
}

std::string trace_line(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                       const isa::Instruction& instruction, std::string_view target) {
  return std::to_string(cycle) + " " + isa::hex_byte(address) + " " + isa::hex_word(word) + " " +
         isa::statement_text(instruction, target);
}

std::string interrupt_line(std::uint64_t cycle, std::uint8_t pushed) {
  return std::to_string(cycle) + " " + isa::hex_byte(pushed) + " ---- interrupt";
}

}  // namespace rovan::sim
