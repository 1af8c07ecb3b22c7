#pragma once

#include <string>
#include <string_view>

namespace rovan {

/// The 16-bit word of one resolved statement as binary text, most significant bit first; the
/// empty text for directives and records without an instruction. A record that passes 2 and 4
/// would never let through is failure 9.
std::string encode_instruction(std::string_view instruction, std::string_view operand1,
                               std::string_view op1_value, std::string_view op2_value);

}  // namespace rovan
