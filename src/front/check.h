#pragma once

namespace rovan {

struct Run;

/// Pass 2: checks every statement of pass1.dat, fills the constant table, writes pass2.dat and
/// constant.txt; stops after the first statement that drew a report.
void check_statements(Run& run);

}  // namespace rovan
