#pragma once

#include <cstddef>
#include <string>

namespace rovan::image {

/// Far above any image or labels file the assembler writes, yet small enough to hold.
inline constexpr std::size_t kLargestFile = std::size_t{16} << 20;

/// The bytes of a file. Throws ReadError when it cannot be read or exceeds kLargestFile.
std::string read_whole_file(const std::string& path);

/// A byte of input as an error message shows it: quoted when printable, by its code otherwise.
std::string shown_character(char c);

}  // namespace rovan::image
