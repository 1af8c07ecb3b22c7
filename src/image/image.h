#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "isa/limits.h"

namespace rovan::image {

/// Program memory: word i at address i.
using Words = std::array<std::uint16_t, isa::kMemorySize>;

/// Why an image or labels file could not be read, worded for standard error.
struct ReadError {
  std::string file;
  int line = 0;  ///< 0 when no line applies
  std::string text;

  /// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" when no line applies.
  std::string message() const;
};

/// Reads a .hex, .dec, .coe or .vhd memory image, chosen by the extension in any case. Fewer than
/// 256 words leave the rest 0000. Throws ReadError.
Words read_image(const std::string& path);

}  // namespace rovan::image
