#pragma once

#include <istream>
#include <string>

#include "sim/machine.h"

namespace rovan::sim {

/// Why an input file was refused, worded for standard error.
struct InputError {
  std::string file;
  int line = 0;  ///< 0 when no line applies
  std::string text;

  /// "FILE:LINE: error: TEXT", or "FILE: error: TEXT" when no line applies.
  std::string message() const;
};

/// Reads the input file: `in PP V1 V2 …`, `interrupt C`, `interrupt every N`, `;` comments.
/// Throws InputError.
Stimulus read_stimulus(const std::string& path);

/// The same from an open stream; `name` is the file named in errors. Used by tests.
Stimulus parse_stimulus(std::istream& in, const std::string& name);

}  // namespace rovan::sim
