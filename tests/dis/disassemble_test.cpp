// The source the disassembler writes: where labels, ADDRESS steps and refused words go.

#include "dis/disassemble.h"

#include <gtest/gtest.h>

#include <string>

namespace rovan::dis {
namespace {

/// One instruction line: the label column, the mnemonic padded to 9, the operands padded to the
/// operand column, then the address comment.
std::string line(std::string label, std::string mnemonic, std::string operands, std::string comment,
                 std::size_t label_column = 12, std::size_t operand_column = 19) {
  // resize pads with blanks but also cuts a longer string, so a test with a long label passes a
  // wider column: "the_start_of_everything:" has 24 characters and is given column 25.
  label.resize(label_column, ' ');
  mnemonic.resize(9, ' ');
  // The operands get the same treatment. At the default widths the address comment starts at
  // column 12 + 9 + 19 = 40.
  operands.resize(operand_column, ' ');
  return label + mnemonic + operands + comment + "\n";
}

TEST(Disassemble, AllEmptyImageIsTheCommentAlone) {
  // Words{} sets every word to 0000, so the image holds no instruction and only the heading
  // comment and its blank line are written.
  const Disassembly result = disassemble(image::Words{}, {}, "empty.hex");
  EXPECT_EQ("; Disassembled from empty.hex by rovan-dis.\n\n", result.source);
  EXPECT_TRUE(result.refused.empty());
}

TEST(Disassemble, RefusedWordIsKeptAsACommentAndSteppedOver) {
  image::Words words{};
  // Refused words sit at 01 and 06. Words 03 and 04 stay 0000 and come out as LOAD s0, 00 between
  // the instructions.
  words[0x00] = 0x8105;
  words[0x01] = 0x8F00;
  words[0x02] = 0x0101;
  words[0x05] = 0x8080;
  words[0x06] = 0xC3B8;  // at the end of the program: nothing follows its step
  const Disassembly result = disassemble(words, {}, "p.hex");
  // A refused word becomes a comment line, which takes no address. An ADDRESS step to the next
  // address follows it and keeps each later instruction, such as the LOAD at 02, at its own
  // address. The JUMP target 05 gets the generated name L05.
  EXPECT_EQ(
      "; Disassembled from p.hex by rovan-dis.\n\n" + line("", "JUMP", "L05", "; 00  8105") +
          "; 01  8F00  not an instruction\n"
          "            ADDRESS  02\n" +
          line("", "LOAD", "s1, 01", "; 02  0101") + line("", "LOAD", "s0, 00", "; 03  0000") +
          line("", "LOAD", "s0, 00", "; 04  0000") + line("L05:", "RETURN", "", "; 05  8080") +
          "; 06  C3B8  not an instruction\n"
          "            ADDRESS  07\n",
      result.source);
  ASSERT_EQ(2U, result.refused.size());
  EXPECT_EQ(0x01, result.refused[0].address);
  EXPECT_EQ(0x8F00, result.refused[0].word);
  // The message gives the address as two upper-case hexadecimal digits and the word as four.
  EXPECT_EQ("p.hex: address 01: word 8F00 is not an instruction",
            refusal_message("p.hex", result.refused[0]));
  EXPECT_EQ("p.hex: address 06: word C3B8 is not an instruction",
            refusal_message("p.hex", result.refused[1]));
}

TEST(Disassemble, RefusedWordAtTheLastAddressHasNoStep) {
  image::Words words{};
  // Words 00 to FE are empty and left out, so the ADDRESS step comes before the comment. No step
  // follows because FF is the last address.
  words[0xFF] = 0xD0F0;
  const Disassembly result = disassemble(words, {}, "p.hex");
  EXPECT_EQ(
      "; Disassembled from p.hex by rovan-dis.\n\n"
      "            ADDRESS  FF\n"
      "; FF  D0F0  not an instruction\n",
      result.source);
}

TEST(Disassemble, InterruptVectorAfterEmptyWordsIsPlacedByAnAddressStep) {
  image::Words words{};
  words[0x00] = 0x80F0;
  words[0xFE] = 0x0000;
  words[0xFF] = 0x8100;
  const Disassembly result = disassemble(words, {}, "p.hex");
  // Word FE is 0000 like the rest of 01 to FE, so the whole run is left out and a blank line plus
  // ADDRESS FF places the JUMP. Its target 00 gets the generated label L00.
  EXPECT_EQ("; Disassembled from p.hex by rovan-dis.\n\n" +
                line("L00:", "RETURNI", "ENABLE", "; 00  80F0") + "\n            ADDRESS  FF\n" +
                line("", "JUMP", "L00", "; FF  8100"),
            result.source);
}

TEST(Disassemble, GivenLabelsArePlacedEverywhereAndNameTheTargets) {
  image::Words words{};
  words[0x00] = 0x8310;  // CALL 10: no name given there
  words[0x01] = 0x8105;  // JUMP 05: the first of two names
  words[0x05] = 0x8080;
  words[0x10] = 0x80F0;
  // Both names at 05 are placed, the first on a line of its own, and the first names the JUMP
  // target. L10 at 20 takes the generated name for 10, so that target becomes L10_. Names where no
  // instruction is written get lines of their own.
  const std::vector<image::Label> labels = {
      {"first", 0x05},
      {"second", 0x05},
      {"L10", 0x20},  // takes the name the target at 10 would get
      {"a_very_long_label_name", 0x01},
      {"first", 0x30},  // a name given twice is placed once
      {"gap", 0x08},    // among the empty words left out
      {"end", 0x11},    // after the last instruction
  };
  const Disassembly result = disassemble(words, labels, "p.hex");
  // One past the longest label with its colon: "a_very_long_label_name:" has 23 characters.
  const std::size_t column = 24;
  EXPECT_EQ("; Disassembled from p.hex by rovan-dis.\n\n" +
                line("", "CALL", "L10_", "; 00  8310", column) +
                line("a_very_long_label_name:", "JUMP", "first", "; 01  8105", column) +
                line("", "LOAD", "s0, 00", "; 02  0000", column) +
                line("", "LOAD", "s0, 00", "; 03  0000", column) +
                line("", "LOAD", "s0, 00", "; 04  0000", column) + "first:\n" +
                line("second:", "RETURN", "", "; 05  8080", column) + "\n" +
                std::string(column, ' ') + "ADDRESS  08\ngap:\n\n" + std::string(column, ' ') +
                "ADDRESS  10\n" + line("L10_:", "RETURNI", "ENABLE", "; 10  80F0", column) +
                "end:\n\n" + std::string(column, ' ') + "ADDRESS  20\nL10:\n",
            result.source);
}

TEST(Disassemble, TargetsBeyondTheLabelsTheAssemblerHoldsKeepTheirNumber) {
  image::Words words{};
  words[0x00] = 0x8102;  // JUMP 02: no name given there
  words[0x01] = 0x8303;  // CALL 03: the name given there
  words[0x02] = 0x8080;
  words[0x03] = 0x8080;
  std::vector<image::Label> labels = {{"sub", 0x03}};
  // With "sub" these make 1000 labels, the most the assembler holds, so no generated name fits and
  // the JUMP to 02 keeps its number.
  for (int i = 1; i < 1000; ++i)
    labels.push_back({"n" + std::to_string(i), 0x10});
  const Disassembly result = disassemble(words, labels, "p.hex");
  EXPECT_NE(std::string::npos, result.source.find(line("", "JUMP", "02", "; 00  8102")));
  EXPECT_NE(std::string::npos, result.source.find(line("", "CALL", "sub", "; 01  8303")));
  EXPECT_EQ(std::string::npos, result.source.find("L02"));
  labels.pop_back();  // one label fewer leaves room for the generated one
  EXPECT_NE(std::string::npos,
            disassemble(words, labels, "p.hex").source.find(line("", "JUMP", "L02", "; 00  8102")));
}

TEST(Disassemble, LongTargetNamesWidenTheOperandColumn) {
  image::Words words{};
  words[0x00] = 0x9F00;
  // The name at 00 is both label and target, so the label column widens to 25 and the operand
  // column to 28 for "NC, the_start_of_everything".
  const Disassembly result = disassemble(words, {{"the_start_of_everything", 0x00}}, "p.hex");
  EXPECT_EQ("; Disassembled from p.hex by rovan-dis.\n\n" + line("the_start_of_everything:", "CALL",
                                                                 "NC, the_start_of_everything",
                                                                 "; 00  9F00", 25, 28),
            result.source);
}

TEST(Disassemble, ControlCharactersInTheImageNameCannotBreakTheComment) {
  // The line break and the control byte in the name each become '?', so the heading stays one
  // comment line.
  const Disassembly result = disassemble(image::Words{}, {}, "a\nb\x1a.hex");
  EXPECT_EQ("; Disassembled from a?b?.hex by rovan-dis.\n\n", result.source);
}

}  // namespace
}  // namespace rovan::dis
