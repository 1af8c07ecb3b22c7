// The assembly language beside the instructions: its directives and what makes a name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace rovan::isa {

/// The statements that direct the assembler rather than make a word.
enum class Directive : unsigned char { address, constant, namereg };

/// The directives as written, in upper case, in the order of `Directive`.
inline constexpr std::array<std::string_view, 3> kDirectiveNames = {"ADDRESS", "CONSTANT",
                                                                    "NAMEREG"};

/// Each directive's operands and what it does, in one line for the editor, in the order of
/// `Directive`.
inline constexpr std::array<std::string_view, kDirectiveNames.size()> kDirectiveEffects = {
    "aa — the next instruction goes to address aa",
    "name, kk — name stands for kk throughout the program",
    "sX, name — sX answers to name from here on, no longer to sX",
};

/// The directive written `word` (upper case, as the table has it), if it is one.
constexpr std::optional<Directive> directive_named(std::string_view word) {
  for (std::size_t i = 0; i < kDirectiveNames.size(); ++i) {
    if (kDirectiveNames[i] == word)
      return static_cast<Directive>(i);
  }
  return std::nullopt;
}

/// The directive's name in upper case.
constexpr std::string_view directive_name(Directive directive) {
  return kDirectiveNames[static_cast<std::size_t>(directive)];
}

/// The characters a label, CONSTANT or NAMEREG name is made of.
inline constexpr std::string_view kNameCharacters =
    "abcdefghijklmnopqrstuvwxyz_ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

/// Whether `text` holds only the characters of a name (the empty text does).
constexpr bool has_only_name_characters(std::string_view text) {
  return text.find_first_not_of(kNameCharacters) == std::string_view::npos;
}

}  // namespace rovan::isa
