#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rovan::image {

struct Label {
  std::string name;
  std::uint8_t address = 0;
};

/// The labels of a labels.txt written by the assembler, in file order. Throws ReadError when the
/// file cannot be read or is not such a listing.
std::vector<Label> read_labels(const std::string& path);

}  // namespace rovan::image
