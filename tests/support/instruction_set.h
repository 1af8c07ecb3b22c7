#pragma once

#include <vector>

#include "isa/instruction.h"

namespace rovan::testing {

/// Every instruction each row of the instruction set can write: every operand value, operand
/// form and flag test.
std::vector<isa::Instruction> every_instruction();

/// Which of the 65,536 words some statement produces, by the encoder of the instruction set.
std::vector<bool> producible_words();

}  // namespace rovan::testing
