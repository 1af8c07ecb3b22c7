#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/files.h"
#include "model/tables.h"

namespace rovan {

/// Writes a heading, an empty line and one "value  name" line per entry; without entries, the
/// fallback lines instead.
void write_listing(FileLayer& files, const std::string& path,
                   const std::vector<NamedValue>& entries, std::string_view heading,
                   std::span<const std::string_view> fallback);

}  // namespace rovan
