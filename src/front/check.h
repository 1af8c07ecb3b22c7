// The front of the assembler: pass 1 cuts each source line into its fields (`front/split.h`),
// pass 2 checks each statement by its instruction-set row or directive.
#pragma once

namespace rovan {

struct Run;

/// Pass 2: checks every statement of pass1.dat, fills the constant table, writes pass2.dat and
/// constant.txt; stops after the first statement that drew a report.
void check_statements(Run& run);

}  // namespace rovan
