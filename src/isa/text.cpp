/*
 * Reads hexadecimal and decimal digits and changes ASCII letter case for the text the tools
 * handle. parse_hex_byte rests on parse_hex, which rests on hex_digit_value, so all three accept
 * the same digits. Only the bytes a to z and A to Z change case; every other byte passes through
 * unchanged.
 */
#include "isa/text.h"

namespace rovan::isa {

int hex_digit_value(char c, HexLetters letters) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f' && letters == HexLetters::either_case)
    return c - 'a' + 10;
  return -1;
}

std::optional<std::uint64_t> parse_hex(std::string_view text, HexLetters letters) {
  // Sixteen hex digits fill the 64 bits exactly, so the shift below never loses a digit.
  if (text.empty() || text.size() > 16)
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit_value(c, letters);
    if (digit < 0)
      return std::nullopt;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  return value;
}

bool parse_hex_byte(std::string_view text, std::uint8_t& value) {
  if (text.size() != 2)
    return false;
  const std::optional<std::uint64_t> parsed = parse_hex(text);
  if (!parsed)
    return false;
  // Two digits give at most FF, so the narrowing cast keeps the whole value.
  value = static_cast<std::uint8_t>(*parsed);
  return true;
}

bool parse_decimal(std::string_view text, std::uint64_t largest, std::uint64_t& value) {
  if (text.empty())
    return false;
  std::uint64_t result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9')
      return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // The test comes before the multiply so nothing wraps: with largest 255 and result 25, digit 6
    // fails since 25 > (255 − 6) / 10 = 24, while digit 5 passes since 25 ≤ 25; checking digit >
    // largest first keeps largest − digit from going below zero.
    if (digit > largest || result > (largest - digit) / 10)
      return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::string to_upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string to_lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

}  // namespace rovan::isa
