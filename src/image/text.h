#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovan::image {

/// The value of a hexadecimal digit in either case, or -1 for any other character.
int hex_digit_value(char c);

/// Two hexadecimal digits in either case; false for anything else.
bool parse_hex_byte(std::string_view text, std::uint8_t& value);

/// Plain decimal digits up to `largest`; false for anything else, an empty text or a larger value.
bool parse_decimal(std::string_view text, std::uint64_t largest, std::uint64_t& value);

/// The text with A to Z made a to z and every other byte kept.
std::string lower_case(std::string_view text);

/// A byte of input as an error message shows it: quoted when printable, by its code otherwise,
/// so that no control byte reaches a terminal and no NUL cuts a message short.
std::string shown_character(char c);

}  // namespace rovan::image
