#include "lsp/text.h"

#include <gtest/gtest.h>

namespace rovan::lsp {
namespace {

TEST(Lines, CutsWhereAnEditorCuts) {
  const Lines lines("a\r\nb\rc\n\nd");
  ASSERT_EQ(5u, lines.count());
  EXPECT_EQ("a", lines.line(0));
  EXPECT_EQ("b", lines.line(1));
  EXPECT_EQ("c", lines.line(2));
  EXPECT_EQ("", lines.line(3));
  EXPECT_EQ("d", lines.line(4));
  EXPECT_EQ("\r\n", lines.line_end());
  EXPECT_EQ(1u, Lines("").count());
  EXPECT_EQ("\n", Lines("x").line_end());
  EXPECT_EQ("\r", Lines("x\ry").line_end());
  EXPECT_EQ(2u, Lines("x\n").count()) << "the empty line after the last line end";
}

TEST(Lines, CountsCharactersInTheClientsUnits) {
  // é is two bytes and one UTF-16 unit; the emoji four bytes and two units.
  const std::string line = "\xC3\xA9x\xF0\x9F\x98\x80y";
  struct Case {
    std::size_t character;
    std::size_t byte;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 2}, Case{2, 3}, Case{4, 7}, Case{5, 8}}) {
    EXPECT_EQ(c.byte, byte_of_character(line, c.character, Encoding::utf16)) << c.character;
    EXPECT_EQ(c.character, character_of_byte(line, c.byte, Encoding::utf16)) << c.byte;
  }
  EXPECT_EQ(8u, byte_of_character(line, 99, Encoding::utf16)) << "clamped to the line";
  EXPECT_EQ(3u, byte_of_character(line, 3, Encoding::utf8));
  const std::string text = "ab\n" + line;
  const Lines lines(text);
  EXPECT_EQ(3u + 7u, lines.offset({1, 4}, Encoding::utf16));
  EXPECT_EQ(lines.offset({9, 0}, Encoding::utf16), 3u + line.size()) << "past the last line";
}

TEST(Lines, AnEditsPlaceIsFoundAsTheIndexFindsIt) {
  // The edits of a change find their place without an index; every line end, a line past the
  // last and a character past a line's end land where the index puts them.
  for (const std::string text :
       {"", "x", "a\r\nb\rc\n\nd", "\r\n\r\n", "\r\r\n\n", "ab\n\xC3\xA9x\xF0\x9F\x98\x80y\n"}) {
    const Lines lines(text);
    for (std::size_t line = 0; line <= lines.count() + 1; ++line) {
      for (std::size_t character = 0; character < 6; ++character) {
        for (const Encoding encoding : {Encoding::utf8, Encoding::utf16})
          EXPECT_EQ(lines.offset({line, character}, encoding),
                    offset_of(text, {line, character}, encoding))
              << testing::PrintToString(text) << " " << line << ":" << character;
      }
    }
  }
}

}  // namespace
}  // namespace rovan::lsp
