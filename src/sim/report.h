#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "sim/machine.h"

namespace rovan::sim {

/// The last line of standard error: "stop: REASON at cycle N: PC XX Z z C c IE i stack d regs …".
std::string stop_line(const Stop& stop, const State& state);

/// One trace line, "N XX WWWW STATEMENT"; a JUMP or CALL names `target` when it is not empty.
std::string trace_line(std::uint64_t cycle, std::uint8_t address, std::uint16_t word,
                       const isa::Instruction& instruction, std::string_view target = {});

/// The trace line of an interrupt entry, "N XX ---- interrupt", XX the address it pushes.
std::string interrupt_line(std::uint64_t cycle, std::uint8_t pushed);

}  // namespace rovan::sim
