/*
 * Checks the text helpers against fixed cases: trimming, ASCII case change, framed decimal
 * numbers, rebuilding a statement from its fields, and reading and writing hexadecimal, with hex2
 * checked against isa::parse_hex.
 */
#include "model/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "isa/text.h"

namespace rovan {
namespace {

TEST(TrimBlanks, RemovesBlanksAndTabsOnlyAtBothEnds) {
  EXPECT_EQ("a b", trim_blanks(" \t a b\t  "));
  EXPECT_EQ("", trim_blanks(" \t \t"));
  // Only blank and tab count as blanks, so carriage return and form feed survive even at the ends.
  EXPECT_EQ("\ra\f", trim_blanks(" \ra\f "));
  EXPECT_EQ("", trim_blanks(""));
}

TEST(CaseChange, TouchesOnlyAsciiLetters) {
  // The byte 0xE4 lies above ASCII, so it passes through unchanged.
  EXPECT_EQ("ABC_19\xe4", to_upper("aBc_19\xe4"));
  EXPECT_EQ("work/prog.rvn", to_lower("WORK/Prog.RVN"));
}

TEST(NumberText, FramesTheDigitsWithBlanks) {
  EXPECT_EQ(" 62 ", number_text(62));
  EXPECT_EQ(" 0 ", number_text(0));
  EXPECT_EQ(" 65535 ", number_text(65535));
}

TEST(RebuildStatement, JoinsTheFieldsAsWritten) {
  struct Case {
    const char* label;
    const char* instruction;
    const char* operand1;
    const char* operand2;
    const char* comment;
    const char* line;
  };
  // A label takes ": " after it, operand1 follows the instruction after a blank, operand2 always
  // follows ", " (hence "SR0, s1"), and the comment is appended directly.
  const Case cases[] = {
      {"loop", "LOAD", "s0", "05", ";start", "loop: LOAD s0, 05;start"},
      {"", "JUMP", "NZ", "loop", "", "JUMP NZ, loop"},
      {"", "SR0", "", "s1", "", "SR0, s1"},
      {"start", "", "", "", "", "start: "},
      {"", "", "", "", "; only", "; only"},
      {"", "", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line, rebuild_statement(c.label, c.instruction, c.operand1, c.operand2, c.comment));
  }
}

TEST(HexLike, IsTwoHexDigitsInEitherCase) {
  EXPECT_TRUE(is_hex_like("ab"));
  EXPECT_TRUE(is_hex_like("0f"));
  EXPECT_TRUE(is_hex_like("AB"));
  EXPECT_FALSE(is_hex_like("ag"));
  EXPECT_FALSE(is_hex_like("abc"));
  EXPECT_FALSE(is_hex_like("a"));
}

TEST(Conversions, MatchTheirTables) {
  EXPECT_EQ("00", hex2(0));
  EXPECT_EQ("0A", hex2(10));
  EXPECT_EQ("FF", hex2(255));
  // Every byte value round-trips: the two upper-case digits from hex2 read back to the same number
  // under the upper-case-only rule.
  for (int value = 0; value < 256; ++value)
    EXPECT_EQ(static_cast<std::uint64_t>(value),
              isa::parse_hex(hex2(value), isa::HexLetters::upper_case));
}

TEST(Conversions, ReadHexadecimalInEitherCaseOrInUpperCaseAlone) {
  constexpr std::optional<std::uint64_t> kNone;
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> either, upper;
  } cases[] = {
      {"FF", 255, 255},
      {"0A", 10, 10},
      {"7", 7, 7},
      {"ff", 255, kNone},
      {"0a", 10, kNone},
      {"", kNone, kNone},
      {"G1", kNone, kNone},
      {"1 ", kNone, kNone},
      {"FFFFFFFFFFFFFFFF", ~0ULL, ~0ULL},
      {"10000000000000000", kNone, kNone},
  };
  // Sixteen F digits fill 64 bits exactly, so a seventeenth digit overflows and yields no value
  // under either rule.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.either, isa::parse_hex(c.text));
    EXPECT_EQ(c.upper, isa::parse_hex(c.text, isa::HexLetters::upper_case));
  }
  // A digit the rule rejects reads as -1.
  EXPECT_EQ(-1, isa::hex_digit_value('f', isa::HexLetters::upper_case));
  EXPECT_EQ(15, isa::hex_digit_value('f'));
}

}  // namespace
}  // namespace rovan
