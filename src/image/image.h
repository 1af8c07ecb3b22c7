// The tools' readers of the assembler's outputs: an image (.hex, .dec, .coe, .vhd) to 256 words,
// a labels listing to its labels (`image/labels.h`), each read by the one rule for every file a
// tool reads (`image/read_file.h`: a regular file of at most 16 MiB, errors as
// `FILE:LINE: error:`). `rovan-dis` shares nothing with the passes but `src/isa`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/read_file.h"
#include "isa/limits.h"

namespace rovan::image {

/// Program memory: word i at address i.
using Words = std::array<std::uint16_t, isa::kMemorySize>;

/// Reads a .hex, .dec, .coe or .vhd memory image, chosen by the extension in any case. Fewer than
/// 256 words in a word list leave the rest 0000. Throws ReadError. `identity`, when given,
/// receives the identity of the file read.
Words read_image(const std::string& path, FileIdentity* identity = nullptr);

/// The same from the bytes of a file named `path`. Used by tests and the fuzz targets.
Words parse_image(const std::string& path, std::string_view bytes);

}  // namespace rovan::image
