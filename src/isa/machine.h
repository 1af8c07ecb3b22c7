// The machine beside its instructions: where an interrupt goes, how long an instruction takes,
// and what its registers are called.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "isa/limits.h"

namespace rovan::isa {

/// The address an interrupt calls: the last word of program memory.
inline constexpr std::uint8_t kInterruptVector = 0xFF;
/// Every instruction, and an interrupt entry, takes this many clock cycles.
inline constexpr std::uint8_t kCyclesPerInstruction = 2;

/// The registers' own names, s0 to sF: the ones a program uses until NAMEREG renames them.
inline constexpr std::array<std::string_view, kRegisterCount> kRegisterNames = {
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "sA", "sB", "sC", "sD", "sE", "sF"};

/// The name of register `index` (0 to 15; higher bits are ignored).
constexpr std::string_view register_name(unsigned index) {
  return kRegisterNames[index & 0xFU];
}

/// The register whose own name `name` is in any case ("s3", "SA"), if it is one.
constexpr std::optional<unsigned> register_named_in_any_case(std::string_view name) {
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  for (unsigned index = 0; index < kRegisterNames.size(); ++index) {
    const std::string_view own = kRegisterNames[index];
    if (name.size() == own.size() && upper(name[0]) == upper(own[0]) &&
        upper(name[1]) == upper(own[1]))
      return index;
  }
  return std::nullopt;
}

}  // namespace rovan::isa
