#include "sim/report.h"

#include <cstdio>

namespace rovan::sim {

namespace {

std::string hex2(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

std::string hex4(unsigned value) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

std::string reason_text(const Stop& stop, const State& state) {
  switch (stop.reason) {
    case StopReason::halted:
      return "halted";
    case StopReason::cycle_limit:
      return "cycle limit";
    case StopReason::not_an_instruction:
      return "fault at " + hex2(state.pc) + ": word " + hex4(stop.word) + " is not an instruction";
    case StopReason::stack_full:
      return "fault at " + hex2(state.pc) + ": call stack full";
    case StopReason::stack_empty:
      return "fault at " + hex2(state.pc) + ": call stack empty";
  }
  return {};
}

}  // namespace

std::string stop_line(const Stop& stop, const State& state) {
  std::string line =
      "stop: " + reason_text(stop, state) + " at cycle " + std::to_string(stop.cycle) + ": PC " +
      hex2(state.pc) + " Z " + (state.z ? "1" : "0") + " C " + (state.c ? "1" : "0") + " IE " +
      (state.ie ? "1" : "0") + " stack " + std::to_string(state.stack_depth) + " regs";
  for (const std::uint8_t value : state.registers)
    line += " " + hex2(value);
  return line;
}

std::string trace_line(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                       const isa::Instruction& instruction, std::string_view target) {
  return std::to_string(cycle) + " " + hex2(address) + " " + hex4(word) + " " +
         isa::statement_text(instruction, target);
}

}  // namespace rovan::sim
