#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rovan::image {

/// The most line labels a source may hold, and so the most a labels.txt lists.
inline constexpr std::size_t kMostLabels = 1000;

struct Label {
  std::string name;
  std::uint8_t address = 0;
};

/// The labels of a labels.txt written by the assembler, in file order. Throws ReadError when the
/// file cannot be read or is not such a listing.
std::vector<Label> read_labels(const std::string& path);

}  // namespace rovan::image
