#include "image/text.h"

#include <cstdio>

namespace rovan::image {

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

bool parse_hex_byte(std::string_view text, std::uint8_t& value) {
  if (text.size() != 2 || hex_digit_value(text[0]) < 0 || hex_digit_value(text[1]) < 0)
    return false;
  value = static_cast<std::uint8_t>(hex_digit_value(text[0]) * 16 + hex_digit_value(text[1]));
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
    if (digit > largest || result > (largest - digit) / 10)
      return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string shown_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x21 && byte < 0x7F)
    return std::string("'") + c + "'";
  if (byte == ' ')
    return "a blank";
  if (byte == '\t')
    return "a tab";
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", byte);
  return text;
}

}  // namespace rovan::image
