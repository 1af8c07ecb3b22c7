#pragma once

#include <string_view>

namespace rovan {

#ifndef ROVAN_VERSION
#error "ROVAN_VERSION is the project version, handed down by CMakeLists.txt"
#endif

/// The version the assembler's banner and log show; the other tools report the same.
inline constexpr std::string_view kVersion = ROVAN_VERSION;

}  // namespace rovan
