#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rovan::image {

/// A byte of input as an error message shows it: quoted when printable, by its code otherwise,
/// so that no control byte reaches a terminal and no NUL cuts a message short.
std::string shown_character(char c);

}  // namespace rovan::image
