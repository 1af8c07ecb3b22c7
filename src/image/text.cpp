/*
 * Renders one input byte for an error message: printable ASCII quoted, blank and tab by name, any
 * other byte as two hexadecimal digits.
 */
#include "image/text.h"

#include <cstdio>

namespace rovan::image {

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
