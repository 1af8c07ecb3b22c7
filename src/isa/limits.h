#pragma once

#include <cstddef>

namespace rovan::isa {

/// Words of program memory, at addresses 00 to FF.
inline constexpr int kMemorySize = 256;
/// Registers s0 to sF.
inline constexpr int kRegisterCount = 16;
/// Return addresses the call stack holds; an interrupt takes one as well.
inline constexpr int kCallStackDepth = 15;
/// The longest line the assembler collects; beyond it its text storage counts as exhausted ("Out
/// of string space"). The tools read a labels listing up to the same length.
inline constexpr std::size_t kLongestLine = std::size_t{16} << 20;
/// Line labels the assembler holds, and so the most a labels listing names.
inline constexpr std::size_t kLabelCapacity = 1000;

}  // namespace rovan::isa
