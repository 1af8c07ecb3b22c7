#pragma once

#include "model/run.h"

namespace rovan {

/// Pass 5: the display forms and widths to pass5.dat, then the reformatted source from it.
void write_formatted_source(Run& run);

}  // namespace rovan
