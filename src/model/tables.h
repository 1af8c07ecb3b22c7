#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "isa/limits.h"

namespace rovan {

using isa::kLabelCapacity;
using isa::kMemorySize;
using isa::kRegisterCount;
inline constexpr std::size_t kConstantCapacity = 300;

/// The present names of the 16 registers, "s0" to "sF" until NAMEREG renames them.
struct RegisterTable {
  RegisterTable();
  std::array<std::string, kRegisterCount> names;
};

/// Number of the first register whose present name is exactly `name`, or -1.
int find_register(const RegisterTable& table, std::string_view name);
/// Gives register `index` a new name; an index outside 0 to 15 is failure 9.
void rename_register(RegisterTable& table, int index, std::string name);

/// A constant label with its value, or a line label with its address.
struct NamedValue {
  std::string name;
  std::string value;
};

/// Constants in the order of their CONSTANT directives; the count is the size.
struct ConstantTable {
  std::vector<NamedValue> entries;
};

/// Value of the first of entries 1 to n whose label is exactly `label`, or the empty text.
std::string find_constant(const ConstantTable& table, std::string_view label, std::size_t n);
/// Appends an entry; a 301st is failure 9 (the pass reports the limit before it gets here).
void store_constant(ConstantTable& table, std::string label, std::string value);

/// Line labels in source order; the count is the size.
struct LabelTable {
  std::vector<NamedValue> entries;
};

/// Address of the first of entries 1 to n whose label is exactly `label`, or the empty text.
std::string find_label(const LabelTable& table, std::string_view label, std::size_t n);
/// Appends an entry; a 1001st is failure 9 (the pass reports the limit before it gets here).
void store_label(LabelTable& table, std::string label, std::string address);

/// The 256 program words, 0000 where nothing was placed.
struct MemoryImage {
  std::array<std::uint16_t, kMemorySize> words{};
};

/// An address outside 0 to 255 is failure 9.
void store_word(MemoryImage& image, int address, std::uint16_t word);
std::uint16_t word_at(const MemoryImage& image, int address);

}  // namespace rovan
