#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "isa/text.h"

namespace rovan {

inline constexpr std::string_view kDigitTable = "0123456789ABCDEF";

using isa::to_lower;
using isa::to_upper;

/// The text without leading and trailing blanks and tabs; other control characters stay.
std::string trim_blanks(std::string_view text);

/// An integer as the console and the files show it: a blank, the digits, a blank.
std::string number_text(long long value);

/// True when the text equals one of the words.
bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words);

/// Two hexadecimal digits in either case: such a name reads as a number.
bool is_hex_like(std::string_view text);

/// One statement as a display line: "label: INSTR op1, op2;comment".
std::string rebuild_statement(std::string_view label, std::string_view instruction,
                              std::string_view operand1, std::string_view operand2,
                              std::string_view comment);

/// 0 to 255 as two upper-case hexadecimal digits.
std::string hex2(int value);

/// An address as a pass file holds it, two upper-case hexadecimal digits; none for anything else.
std::optional<std::uint8_t> address_value(std::string_view address);

}  // namespace rovan
