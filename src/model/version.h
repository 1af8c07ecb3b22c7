#pragma once

#include <string_view>

namespace rovan {

/// The version the assembler's banner and log show; the other tools report the same.
inline constexpr std::string_view kVersion = "1.10";

}  // namespace rovan
