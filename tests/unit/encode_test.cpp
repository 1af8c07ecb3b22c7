/*
 * Checks instruction_of against a table of statements with their expected 16-bit words, and checks
 * what happens to records that are not instructions. Each row carries the instruction text, the
 * first operand as written and the resolved values of both operands. word_of passes these to
 * instruction_of and encodes the result with isa::encode_word. Directives and empty records must
 * give an empty result, and malformed records must end in the out-of-limits failure rather than in
 * a word.
 */
#include "codegen/encode.h"

#include <gtest/gtest.h>

#include "model/failure.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::failure_of;

// One statement as the earlier passes leave it: the instruction, the first operand as the source
// wrote it, the resolved values of both operands, and the expected word. Rows used only for
// failures carry 0 as the word.
struct Example {
  const char* instruction;
  const char* operand1;
  const char* op1_value;
  const char* op2_value;
  std::uint16_t word;
};

/// The word of a resolved record, as pass 6 writes it.
std::uint16_t word_of(const Example& e) {
  // Both the written first operand and its resolved value are passed. The OR row with "counter"
  // and s5 shows that the value, not the text, decides the encoding.
  const auto instruction = instruction_of(e.instruction, e.operand1, e.op1_value, e.op2_value);
  EXPECT_TRUE(instruction.has_value()) << e.instruction;
  // A missing instruction is already reported by the EXPECT above. It then yields 0, so the
  // caller's comparison fails too instead of dereferencing an empty optional.
  return instruction ? isa::encode_word(*instruction) : 0;
}

// Each instruction class is paired with its expected word, with the lowest and highest values of
// each field (00 and FF, s0 and sF) among the rows.
TEST(InstructionOf, WorkedExamplesAndEdgeCases) {
  const Example examples[] = {
      {"JUMP", "05", "05", "", 0x8105},
      {"JUMP", "NZ", "NZ", "0A", 0x950A},
      {"CALL", "NC", "NC", "3A", 0x9F3A},
      {"RETURN", "", "", "", 0x8080},
      {"RETURN", "Z", "Z", "", 0x9080},
      {"LOAD", "s3", "s3", "A5", 0x03A5},
      {"SUBCY", "sF", "sF", "01", 0x7F01},
      {"ADD", "s3", "s3", "sB", 0xC3B4},
      {"INPUT", "s3", "s3", "(sB)", 0xB3B0},
      {"OUTPUT", "s0", "s0", "10", 0xE010},
      {"SL0", "s3", "s3", "", 0xD306},
      {"RR", "sF", "sF", "", 0xDF0C},
      {"RETURNI", "ENABLE", "ENABLE", "", 0x80F0},
      {"JUMP", "00", "00", "", 0x8100},
      {"JUMP", "FF", "FF", "", 0x81FF},
      {"CALL", "Z", "Z", "00", 0x9300},
      {"LOAD", "s0", "s0", "00", 0x0000},
      {"LOAD", "s0", "s0", "s0", 0xC000},
      {"SUBCY", "sF", "sF", "sF", 0xCFF7},
      {"RETURN", "NC", "NC", "", 0x9C80},
      {"OUTPUT", "sF", "sF", "(sF)", 0xFFF0},
      {"SLA", "s0", "s0", "", 0xD000},
      {"SR1", "sF", "sF", "", 0xDF0F},
      {"RETURNI", "DISABLE", "DISABLE", "", 0x80D0},
      {"ENABLE", "INTERRUPT", "INTERRUPT", "", 0x8030},
      {"DISABLE", "INTERRUPT", "INTERRUPT", "", 0x8010},
      {"XOR", "sA", "sA", "sA", 0xCAA3},
      // The register form is chosen by the value, not by the text the source used.
      {"OR", "counter", "s5", "s1", 0xC512},
      {"INPUT", "s0", "s0", "(s7)", 0xB070},
      // A flag test without its target is no flag test: the one address stands in the second
      // field.
      {"JUMP", "", "", "05", 0x8105},
  };
  // Each mismatch names the instruction and both values, so one failing row in the table can be
  // found.
  for (const Example& e : examples)
    EXPECT_EQ(e.word, word_of(e)) << e.instruction << " " << e.op1_value << ", " << e.op2_value;
}

// Directives and an empty record give an empty optional rather than raising a failure.
TEST(InstructionOf, DirectivesAndRecordsWithoutInstructionHaveNone) {
  EXPECT_FALSE(instruction_of("ADDRESS", "40", "40", ""));
  EXPECT_FALSE(instruction_of("CONSTANT", "max", "max", "3F"));
  EXPECT_FALSE(instruction_of("NAMEREG", "s5", "s5", "counter"));
  EXPECT_FALSE(instruction_of("", "", "", ""));
}

// Each row breaks one rule that the earlier passes enforce. Examples are lowercase or out-of-range
// register letters, an uppercase S, digits beyond F, one- or three-digit values, unbalanced
// brackets, unknown or lowercase flags, a lowercase or unknown instruction, and interrupt forms
// with a missing or wrong operand.
TEST(InstructionOf, RecordsTheEarlierPassesNeverPassOnAreAFailureNotAWord) {
  const Example damaged[] = {
      {"LOAD", "", "", "00", 0},        {"LOAD", "s", "s", "00", 0},
      {"LOAD", "S3", "S3", "00", 0},    {"LOAD", "sG", "sG", "00", 0},
      {"LOAD", "s10", "s10", "00", 0},  {"LOAD", "s3", "s3", "3g", 0},
      {"LOAD", "s3", "s3", "", 0},      {"LOAD", "s3", "s3", "s", 0},
      {"ADD", "s3", "s3", "sb", 0},     {"ADD", "s3", "s3", "123", 0},
      {"INPUT", "s3", "s3", "(s)", 0},  {"INPUT", "s3", "s3", "(sG)", 0},
      {"OUTPUT", "s3", "s3", "(s3", 0}, {"OUTPUT", "s3", "s3", "(", 0},
      {"INPUT", "s3", "s3", "", 0},     {"JUMP", "", "", "", 0},
      {"JUMP", "ZZ", "ZZ", "00", 0},    {"CALL", "Z", "Z", "0", 0},
      {"CALL", "nz", "nz", "00", 0},    {"RETURN", "X", "X", "", 0},
      {"SR0", "", "", "", 0},           {"RL", "sx", "sx", "", 0},
      {"load", "s0", "s0", "00", 0},    {"NOP", "", "", "", 0},
      {"RETURNI", "", "ENABLE", "", 0}, {"RETURNI", "INTERRUPT", "", "", 0},
      {"ENABLE", "", "", "", 0},        {"DISABLE", "ENABLE", "", "", 0},
  };
  for (const Example& e : damaged) {
    // The failure number that failure_of gives for the call must be kOutOfLimits for every damaged
    // row.
    EXPECT_EQ(kOutOfLimits, failure_of([&] {
                instruction_of(e.instruction, e.operand1, e.op1_value, e.op2_value);
              }))
        << e.instruction << " " << e.op1_value << ", " << e.op2_value;
  }
}

}  // namespace
}  // namespace rovan
