#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovan::image {

/// Plain decimal digits up to `largest`; false for anything else, an empty text or a larger value.
bool parse_decimal(std::string_view text, std::uint64_t largest, std::uint64_t& value);

/// A byte of input as an error message shows it: quoted when printable, by its code otherwise,
/// so that no control byte reaches a terminal and no NUL cuts a message short.
std::string shown_character(char c);

}  // namespace rovan::image
