/*
 * Gives the passes small text helpers: trimming blanks and tabs, padding decimal numbers, matching
 * words, checking and reading two-digit hex, writing hex, and rebuilding a statement line from its
 * fields.
 */
#include "model/text.h"

#include <cstdint>

namespace rovan {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string hex_digits(std::uint64_t value, std::size_t width) {
  std::string digits;
  // Puts one digit in front for each base-16 place, lowest first, and always at least one digit,
  // so 0 gives "00". A value wider than the width keeps all its digits, so hex2(300) gives three.
  do {
    digits.insert(digits.begin(), kDigitTable[value % 16]);
    value /= 16;
  } while (value != 0);
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

std::string trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

// Puts one blank on each side, so 7 gives " 7 ".
std::string number_text(long long value) {
  return " " + std::to_string(value) + " ";
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word)
      return true;
  }
  return false;
}

bool is_hex_like(std::string_view text) {
  // Only text of exactly two characters passes. The letter case accepted is parse_hex's default,
  // unlike address_value below, which asks for upper case.
  return text.size() == 2 && isa::parse_hex(text).has_value();
}

std::string rebuild_statement(std::string_view label, std::string_view instruction,
                              std::string_view operand1, std::string_view operand2,
                              std::string_view comment) {
  std::string line;
  if (!label.empty()) {
    line.append(label);
    line.append(": ");
  }
  line.append(instruction);
  if (!operand1.empty()) {
    line.append(" ");
    line.append(operand1);
  }
  if (!operand2.empty()) {
    line.append(", ");
    line.append(operand2);
  }
  // The comment is added as given, with no separator, so any space before it must already be in
  // the comment. For example, "L", "LOAD", "s0" and "05" with an empty comment give "L: LOAD s0,
  // 05".
  line.append(comment);
  return line;
}

std::string hex2(int value) {
  return hex_digits(static_cast<std::uint64_t>(value), 2);
}

std::optional<std::uint8_t> address_value(std::string_view address) {
  // Only exactly two upper-case hex digits get through. At most 255 results, so the cast to 8 bits
  // loses nothing.
  const std::optional<std::uint64_t> value =
      address.size() == 2 ? isa::parse_hex(address, isa::HexLetters::upper_case) : std::nullopt;
  if (!value)
    return std::nullopt;
  return static_cast<std::uint8_t>(*value);
}

}  // namespace rovan
