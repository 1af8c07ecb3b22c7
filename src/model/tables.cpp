/*
 * Keeps the run's name tables and its memory image. Register names, constants and line labels are
 * found by exact match. Every store checks its bound and throws kOutOfLimits rather than going
 * past it. Constant and label lookups search only their first n entries, in stored order.
 */
#include "model/tables.h"

#include "isa/machine.h"
#include "model/failure.h"
#include "model/text.h"

namespace rovan {
namespace {

// Gives the value of the first exact match among the first n entries. An n past the count throws.
// No match, or an n of 0, gives the empty text, which a caller cannot tell apart from an empty
// stored value.
std::string find_named(const std::vector<NamedValue>& entries, std::string_view name,
                       std::size_t n) {
  if (n > entries.size())
    throw Failure(kOutOfLimits);
  for (std::size_t i = 0; i < n; ++i) {
    if (entries[i].name == name)
      return entries[i].value;
  }
  return {};
}

}  // namespace

RegisterTable::RegisterTable() {
  // Each slot starts with the instruction set's default name for its index.
  for (std::size_t i = 0; i < names.size(); ++i)
    names[i] = std::string(isa::register_name(static_cast<unsigned>(i)));
}

int find_register(const RegisterTable& table, std::string_view name) {
  // rename_register does not check for duplicate names, so two registers can share one; the lowest
  // index wins.
  for (int i = 0; i < kRegisterCount; ++i) {
    if (table.names[static_cast<std::size_t>(i)] == name)
      return i;
  }
  return -1;
}

void rename_register(RegisterTable& table, int index, std::string name) {
  if (index < 0 || index >= kRegisterCount)
    throw Failure(kOutOfLimits);
  table.names[static_cast<std::size_t>(index)] = std::move(name);
}

std::string find_constant(const ConstantTable& table, std::string_view label, std::size_t n) {
  return find_named(table.entries, label, n);
}

void store_constant(ConstantTable& table, std::string label, std::string value) {
  // The test comes before the push, so the table never holds more than kConstantCapacity entries.
  if (table.entries.size() >= kConstantCapacity)
    throw Failure(kOutOfLimits);
  table.entries.push_back({std::move(label), std::move(value)});
}

std::string find_label(const LabelTable& table, std::string_view label, std::size_t n) {
  return find_named(table.entries, label, n);
}

void store_label(LabelTable& table, std::string label, std::string address) {
  if (table.entries.size() >= kLabelCapacity)
    throw Failure(kOutOfLimits);
  table.entries.push_back({std::move(label), std::move(address)});
}

void store_word(MemoryImage& image, int address, std::uint16_t word) {
  // A negative or too-large address throws rather than indexing past the array.
  if (address < 0 || address >= kMemorySize)
    throw Failure(kOutOfLimits);
  image.words[static_cast<std::size_t>(address)] = word;
}

std::uint16_t word_at(const MemoryImage& image, int address) {
  if (address < 0 || address >= kMemorySize)
    throw Failure(kOutOfLimits);
  return image.words[static_cast<std::size_t>(address)];
}

}  // namespace rovan
