#pragma once

#include <string>
#include <string_view>

#include "image/read_file.h"
#include "sim/machine.h"

namespace rovan::sim {

/// Reads the input file: `in PP V1 V2 …`, `interrupt C`, `interrupt every N`, `;` comments.
/// Throws image::ReadError. `identity`, when given, receives the identity of the file read.
Stimulus read_stimulus(const std::string& path, image::FileIdentity* identity = nullptr);

/// The same from the bytes of a file; `name` is the file named in errors. Used by tests and the
/// fuzz targets.
Stimulus parse_stimulus(std::string_view bytes, const std::string& name);

}  // namespace rovan::sim
