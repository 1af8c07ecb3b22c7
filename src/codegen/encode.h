#pragma once

#include <optional>
#include <string_view>

#include "isa/instruction.h"

namespace rovan {

/// The instruction of one resolved statement, whose word isa::encode_word gives; none for
/// directives and records without an instruction. A record that passes 2 and 4 would never let
/// through is failure 9.
std::optional<isa::Instruction> instruction_of(std::string_view instruction,
                                               std::string_view operand1,
                                               std::string_view op1_value,
                                               std::string_view op2_value);

}  // namespace rovan
