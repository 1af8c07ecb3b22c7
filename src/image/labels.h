#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/read_file.h"
#include "isa/limits.h"

namespace rovan::image {

/// The longest label a labels listing may hold: the disassembler's longest line is a JUMP or CALL
/// that names it, a few dozen characters more, and that line must still be read.
inline constexpr std::size_t kLongestName = isa::kLongestLine - 100;

struct Label {
  std::string name;
  std::uint8_t address = 0;
};

/// The labels of a labels.txt written by the assembler, in file order. Throws ReadError when the
/// file cannot be read or is not such a listing, or when it holds a label that the assembler would
/// refuse. `identity`, when given, receives the identity of the file read.
std::vector<Label> read_labels(const std::string& path, FileIdentity* identity = nullptr);

/// The same from the bytes of a file named `path`. Used by tests and the fuzz targets.
std::vector<Label> parse_labels(const std::string& path, std::string_view bytes);

}  // namespace rovan::image
