// The decoder against the encoder: every word is either written as a statement that encodes back
// to it, or refused, and the refused words are exactly those no statement can produce.

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "codegen/encode.h"
#include "isa/instruction.h"

namespace rovan::isa {
namespace {

const std::string kDigits = "0123456789ABCDEF";

std::string reg(unsigned index) {
  return std::string("s") + kDigits[index];
}

std::string byte(unsigned value) {
  return {kDigits[value >> 4], kDigits[value & 0xF]};
}

/// The word of a statement in resolved form, as the encoder gives it.
unsigned encode(std::string_view instruction, std::string_view op1, std::string_view op2 = {}) {
  const std::string bits = rovan::encode_instruction(instruction, op1, op1, op2);
  EXPECT_EQ(16U, bits.size()) << instruction << ' ' << op1 << ' ' << op2;
  return static_cast<unsigned>(std::bitset<16>(bits).to_ulong());
}

/// Marks the word of every statement form with every operand value.
std::vector<bool> producible_words() {
  std::vector<bool> producible(0x10000, false);
  const auto mark = [&](std::string_view instruction, std::string_view op1,
                        std::string_view op2 = {}) {
    producible[encode(instruction, op1, op2)] = true;
  };
  const char* const flags[] = {"Z", "NZ", "C", "NC"};
  for (const char* instruction : {"JUMP", "CALL"}) {
    for (unsigned a = 0; a < 256; ++a) {
      mark(instruction, byte(a));
      for (const char* flag : flags)
        mark(instruction, flag, byte(a));
    }
  }
  mark("RETURN", "");
  for (const char* flag : flags)
    mark("RETURN", flag);
  for (const char* instruction : {"LOAD", "AND", "OR", "XOR", "ADD", "ADDCY", "SUB", "SUBCY"}) {
    for (unsigned x = 0; x < 16; ++x) {
      for (unsigned k = 0; k < 256; ++k)
        mark(instruction, reg(x), byte(k));
      for (unsigned y = 0; y < 16; ++y)
        mark(instruction, reg(x), reg(y));
    }
  }
  for (const char* instruction : {"INPUT", "OUTPUT"}) {
    for (unsigned x = 0; x < 16; ++x) {
      for (unsigned p = 0; p < 256; ++p)
        mark(instruction, reg(x), byte(p));
      for (unsigned y = 0; y < 16; ++y)
        mark(instruction, reg(x), "(" + reg(y) + ")");
    }
  }
  for (const char* instruction :
       {"SR0", "SR1", "SRX", "SRA", "RR", "SL0", "SL1", "SLX", "SLA", "RL"}) {
    for (unsigned x = 0; x < 16; ++x)
      mark(instruction, reg(x));
  }
  mark("RETURNI", "ENABLE");
  mark("RETURNI", "DISABLE");
  mark("ENABLE", "INTERRUPT");
  mark("DISABLE", "INTERRUPT");
  return producible;
}

/// Splits "MNEMONIC op1, op2" and hands the operands to the encoder as their resolved values,
/// which is the form statement_text writes them in.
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
  return encode(instruction, op1, op2);
}

TEST(DecodeWord, EveryWordEncodesBackOrIsOneNoStatementProduces) {
  const std::vector<bool> producible = producible_words();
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
