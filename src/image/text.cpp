#include "image/text.h"

#include <cstdio>

namespace rovan::image {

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
