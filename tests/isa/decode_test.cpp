// The decoder against the encoder: every word is either written as a statement that the
// assembler encodes back to it, or refused, and the refused words are exactly those no statement
// can produce.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codegen/encode.h"
#include "isa/instruction.h"
#include "support/instruction_set.h"

namespace rovan::isa {
namespace {

/// Splits "MNEMONIC op1, op2" and hands the operands to the assembler's encoding as their
/// resolved values, which is the form statement_text writes them in.
unsigned encode_text(const std::string& text) {
  const std::size_t blank = text.find(' ');
  const std::string instruction = text.substr(0, blank);
  std::string op1;
  std::string op2;
  if (blank != std::string::npos) {
    const std::string operands = text.substr(blank + 1);
    const std::size_t comma = operands.find(", ");
    op1 = operands.substr(0, comma);
    if (comma != std::string::npos)
      op2 = operands.substr(comma + 2);
  }
  const auto instruction_read = rovan::instruction_of(instruction, op1, op1, op2);
  EXPECT_TRUE(instruction_read.has_value()) << text;
  return instruction_read ? encode_word(*instruction_read) : 0x10000;
}

TEST(InstructionSet, EveryInstructionOfEveryRowEncodesAndDecodesBack) {
  std::vector<bool> producible(0x10000, false);
  for (const Instruction& in : testing::every_instruction()) {
    const std::uint16_t word = encode_word(in);
    ASSERT_EQ(in, decode_word(word)) << std::hex << word << ": " << statement_text(in);
    ASSERT_FALSE(producible[word]) << std::hex << word << " written twice";
    producible[word] = true;
  }
  EXPECT_EQ(Operation::invalid, decode_word(encode_word(Instruction{})).operation);
}

TEST(DecodeWord, EveryWordEncodesBackOrIsOneNoStatementProduces) {
  const std::vector<bool> producible = testing::producible_words();
  unsigned refused = 0;
  for (unsigned word = 0; word < 0x10000; ++word) {
    const Instruction instruction = decode_word(static_cast<std::uint16_t>(word));
    const std::string text = statement_text(instruction);
    if (!producible[word]) {
      EXPECT_EQ(Operation::invalid, instruction.operation) << std::hex << word << ": " << text;
      EXPECT_EQ("", text);
      ++refused;
      continue;
    }
    ASSERT_NE(Operation::invalid, instruction.operation) << std::hex << word;
    EXPECT_EQ(word, encode_text(text)) << std::hex << word << ": " << text;
  }
  // 8 x 16 x 272 register words, 2 x 16 x 272 port words, 2 x 5 x 256 jumps and calls, 5 returns,
  // 10 x 16 shifts and 4 interrupt words can be produced.
  EXPECT_EQ(0x10000U - (8 * 16 * 272 + 2 * 16 * 272 + 2 * 5 * 256 + 5 + 160 + 4), refused);
}

TEST(DecodeWord, FieldsOfEachForm) {
  struct Case {
    std::uint16_t word;
    Instruction expected;
    const char* text;
  };
  using O = Operation;
  using C = Condition;
  const Case cases[] = {
      {0x0000, {O::load, C::always, 0, 0, 0x00, false}, "LOAD s0, 00"},
      {0x03A5, {O::load, C::always, 3, 0, 0xA5, false}, "LOAD s3, A5"},
      {0x7F01, {O::subcy, C::always, 15, 0, 0x01, false}, "SUBCY sF, 01"},
      {0xC3B4, {O::add, C::always, 3, 11, 0, true}, "ADD s3, sB"},
      {0xCFF7, {O::subcy, C::always, 15, 15, 0, true}, "SUBCY sF, sF"},
      {0xA402, {O::input, C::always, 4, 0, 0x02, false}, "INPUT s4, 02"},
      {0xB3B0, {O::input, C::always, 3, 11, 0, true}, "INPUT s3, (sB)"},
      {0xE010, {O::output, C::always, 0, 0, 0x10, false}, "OUTPUT s0, 10"},
      {0xFFF0, {O::output, C::always, 15, 15, 0, true}, "OUTPUT sF, (sF)"},
      {0x8105, {O::jump, C::always, 0, 0, 0x05, false}, "JUMP 05"},
      {0x950A, {O::jump, C::nz, 0, 0, 0x0A, false}, "JUMP NZ, 0A"},
      {0x9F3A, {O::call, C::nc, 0, 0, 0x3A, false}, "CALL NC, 3A"},
      {0x8300, {O::call, C::always, 0, 0, 0x00, false}, "CALL 00"},
      {0x9B00, {O::call, C::c, 0, 0, 0x00, false}, "CALL C, 00"},
      {0x8080, {O::return_, C::always, 0, 0, 0, false}, "RETURN"},
      {0x9080, {O::return_, C::z, 0, 0, 0, false}, "RETURN Z"},
      {0x9C80, {O::return_, C::nc, 0, 0, 0, false}, "RETURN NC"},
      {0xD306, {O::sl0, C::always, 3, 0, 0, false}, "SL0 s3"},
      {0xDF0C, {O::rr, C::always, 15, 0, 0, false}, "RR sF"},
      {0xD000, {O::sla, C::always, 0, 0, 0, false}, "SLA s0"},
      {0xDF0F, {O::sr1, C::always, 15, 0, 0, false}, "SR1 sF"},
      {0x80F0, {O::returni_enable}, "RETURNI ENABLE"},
      {0x80D0, {O::returni_disable}, "RETURNI DISABLE"},
      {0x8030, {O::enable_interrupt}, "ENABLE INTERRUPT"},
      {0x8010, {O::disable_interrupt}, "DISABLE INTERRUPT"},
      // Refused: a flag code without the flag bit, the unused flow field 10, a shift word with
      // bits 7-4 set or an unused shift code, a register-form word with bit 3 set, a port
      // register word with low bits set, and a near miss of an interrupt word.
      {0x8F00, {}, ""},
      {0x8505, {}, ""},
      {0x8205, {}, ""},
      {0xD316, {}, ""},
      {0xD301, {}, ""},
      {0xC3B8, {}, ""},
      {0xB3B1, {}, ""},
      {0x80F1, {}, ""},
      {0x90F0, {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, decode_word(c.word)) << std::hex << c.word;
    EXPECT_EQ(c.text, statement_text(decode_word(c.word))) << std::hex << c.word;
  }
}

TEST(StatementText, JumpAndCallNameTheirTarget) {
  EXPECT_EQ("JUMP NZ, loop", statement_text(decode_word(0x950A), "loop"));
  EXPECT_EQ("CALL delay", statement_text(decode_word(0x8331), "delay"));
  // Only JUMP and CALL have a target to name.
  EXPECT_EQ("LOAD s3, A5", statement_text(decode_word(0x03A5), "loop"));
  EXPECT_EQ("RETURN C", statement_text(decode_word(0x9880), "loop"));
}

}  // namespace
}  // namespace rovan::isa
