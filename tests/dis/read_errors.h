#pragma once

#include <string>

#include "image/image.h"

namespace rovan::image {

/// The message of the ReadError that reading throws, or "" when it throws none.
template <typename Read>
std::string error_of(Read&& read) {
  try {
    read();
  } catch (const ReadError& error) {
    return error.message();
  }
  return "";
}

}  // namespace rovan::image
