// The text every tool reads and writes numbers and names in: hexadecimal digits and letter case.
// The writing side of hexadecimal is `hex_byte` and `hex_word` beside the instruction set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovan::isa {

/// The letters a hexadecimal digit may be written with. The assembler reads back what it wrote
/// itself (pass files, checked fields, the templates' block names) in upper case alone; a source
/// and every file the tools read may use either case.
enum class HexLetters { either_case, upper_case };

/// The value of a hexadecimal digit, or -1 for any other character.
int hex_digit_value(char c, HexLetters letters = HexLetters::either_case);

/// One to 16 hexadecimal digits; nothing for anything else.
std::optional<std::uint64_t> parse_hex(std::string_view text,
                                       HexLetters letters = HexLetters::either_case);

/// Two hexadecimal digits in either case; false for anything else.
bool parse_hex_byte(std::string_view text, std::uint8_t& value);

/// Plain decimal digits up to `largest`; false for anything else, an empty text or a larger value.
bool parse_decimal(std::string_view text, std::uint64_t largest, std::uint64_t& value);

/// Letters a to z become A to Z; every other byte stays.
std::string to_upper(std::string_view text);
/// Letters A to Z become a to z; every other byte stays.
std::string to_lower(std::string_view text);

}  // namespace rovan::isa
