#pragma once

#include <string_view>

#include "model/run.h"

namespace rovan {

/// The credit line of the log header.
inline constexpr std::string_view kLogCredit =
    "Written by the rovan team, Rovan Soft Core Tools, 2026";

/// Pass 6: encodes every record of pass5.dat, writes the log and fills the memory image.
void write_assembly_log(Run& run);

}  // namespace rovan
