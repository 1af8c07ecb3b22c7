#include "codegen/encode.h"

#include <gtest/gtest.h>

#include <bitset>
#include <set>
#include <string>
#include <vector>

#include "model/failure.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::failure_of;
using testing::hex_text;

std::string binary(unsigned word) {
  return std::bitset<16>(word).to_string();
}

std::string register_value(unsigned index) {
  return std::string("s") + "0123456789ABCDEF"[index];
}

struct Example {
  const char* instruction;
  const char* operand1;
  const char* op1_value;
  const char* op2_value;
  const char* word;
};

TEST(EncodeInstruction, WorkedExamplesAndEdgeCases) {
  const Example examples[] = {
      {"JUMP", "05", "05", "", "1000000100000101"},
      {"JUMP", "NZ", "NZ", "0A", "1001010100001010"},
      {"CALL", "NC", "NC", "3A", "1001111100111010"},
      {"RETURN", "", "", "", "1000000010000000"},
      {"RETURN", "Z", "Z", "", "1001000010000000"},
      {"LOAD", "s3", "s3", "A5", "0000001110100101"},
      {"SUBCY", "sF", "sF", "01", "0111111100000001"},
      {"ADD", "s3", "s3", "sB", "1100001110110100"},
      {"INPUT", "s3", "s3", "(sB)", "1011001110110000"},
      {"OUTPUT", "s0", "s0", "10", "1110000000010000"},
      {"SL0", "s3", "s3", "", "1101001100000110"},
      {"RR", "sF", "sF", "", "1101111100001100"},
      {"RETURNI", "ENABLE", "ENABLE", "", "1000000011110000"},
      // JUMP 00 = 8100, JUMP FF = 81FF, CALL Z, 00 = 9300.
      {"JUMP", "00", "00", "", "1000000100000000"},
      {"JUMP", "FF", "FF", "", "1000000111111111"},
      {"CALL", "Z", "Z", "00", "1001001100000000"},
      // LOAD s0, 00 = 0000; LOAD s0, s0 = C000; SUBCY sF, sF = CFF7.
      {"LOAD", "s0", "s0", "00", "0000000000000000"},
      {"LOAD", "s0", "s0", "s0", "1100000000000000"},
      {"SUBCY", "sF", "sF", "sF", "1100111111110111"},
      // RETURN NC = 9C80; OUTPUT sF, (sF) = FFF0; SLA s0 = D000; SR1 sF = DF0F.
      {"RETURN", "NC", "NC", "", "1001110010000000"},
      {"OUTPUT", "sF", "sF", "(sF)", "1111111111110000"},
      {"SLA", "s0", "s0", "", "1101000000000000"},
      {"SR1", "sF", "sF", "", "1101111100001111"},
      // RETURNI DISABLE = 80D0, ENABLE INTERRUPT = 8030, DISABLE INTERRUPT = 8010.
      {"RETURNI", "DISABLE", "DISABLE", "", "1000000011010000"},
      {"ENABLE", "INTERRUPT", "INTERRUPT", "", "1000000000110000"},
      {"DISABLE", "INTERRUPT", "INTERRUPT", "", "1000000000010000"},
      // sA contributes 1010; the letter s nothing. XOR sA, sA = C0AA + 3 = CAA3.
      {"XOR", "sA", "sA", "sA", "1100101010100011"},
      // The register form is chosen by the value, not by the text the source used.
      {"OR", "counter", "s5", "s1", "1100010100010010"},
      {"INPUT", "s0", "s0", "(s7)", "1011000001110000"},
  };
  for (const Example& e : examples) {
    EXPECT_EQ(e.word, encode_instruction(e.instruction, e.operand1, e.op1_value, e.op2_value))
        << e.instruction << " " << e.op1_value << ", " << e.op2_value;
  }
}

TEST(EncodeInstruction, DirectivesAndRecordsWithoutInstructionHaveNoWord) {
  EXPECT_EQ("", encode_instruction("ADDRESS", "40", "40", ""));
  EXPECT_EQ("", encode_instruction("CONSTANT", "max", "max", "3F"));
  EXPECT_EQ("", encode_instruction("NAMEREG", "s5", "s5", "counter"));
  EXPECT_EQ("", encode_instruction("", "", "", ""));
}

TEST(EncodeInstruction, ReturniLooksOnlyAtItsOperandText) {
  // Any operand other than ENABLE gives the DISABLE word; ENABLE and DISABLE ignore theirs.
  EXPECT_EQ("1000000011110000", encode_instruction("RETURNI", "ENABLE", "", ""));
  EXPECT_EQ("1000000011010000", encode_instruction("RETURNI", "", "ENABLE", ""));
  EXPECT_EQ("1000000000110000", encode_instruction("ENABLE", "", "", ""));
  EXPECT_EQ("1000000000010000", encode_instruction("DISABLE", "", "", ""));
}

TEST(EncodeInstruction, RecordsTheEarlierPassesNeverPassOnAreAFailureNotAWord) {
  const Example damaged[] = {
      {"LOAD", "", "", "00", ""},        {"LOAD", "s", "s", "00", ""},
      {"LOAD", "S3", "S3", "00", ""},    {"LOAD", "sG", "sG", "00", ""},
      {"LOAD", "s10", "s10", "00", ""},  {"LOAD", "s3", "s3", "3g", ""},
      {"LOAD", "s3", "s3", "", ""},      {"LOAD", "s3", "s3", "s", ""},
      {"ADD", "s3", "s3", "sb", ""},     {"ADD", "s3", "s3", "123", ""},
      {"INPUT", "s3", "s3", "(s)", ""},  {"INPUT", "s3", "s3", "(sG)", ""},
      {"OUTPUT", "s3", "s3", "(s3", ""}, {"OUTPUT", "s3", "s3", "(", ""},
      {"INPUT", "s3", "s3", "", ""},     {"JUMP", "", "", "", ""},
      {"JUMP", "ZZ", "ZZ", "00", ""},    {"CALL", "Z", "Z", "0", ""},
      {"CALL", "nz", "nz", "00", ""},    {"RETURN", "X", "X", "", ""},
      {"SR0", "", "", "", ""},           {"RL", "sx", "sx", "", ""},
      {"load", "s0", "s0", "00", ""},    {"NOP", "", "", "", ""},
  };
  for (const Example& e : damaged) {
    EXPECT_EQ(kOutOfLimits, failure_of([&] {
                encode_instruction(e.instruction, e.operand1, e.op1_value, e.op2_value);
              }))
        << e.instruction << " " << e.op1_value << ", " << e.op2_value;
  }
}

/// Every mnemonic over every register and every 8-bit value, each checked against the word
/// that the field formulas of the processor give.
TEST(EncodeInstruction, SweepMatchesTheFieldFormulas) {
  struct Coded {
    const char* mnemonic;
    unsigned code;
  };
  const Coded flags[] = {{"Z", 0}, {"NZ", 1}, {"C", 2}, {"NC", 3}};
  const Coded operations[] = {{"LOAD", 0}, {"AND", 1},   {"OR", 2},  {"XOR", 3},
                              {"ADD", 4},  {"ADDCY", 5}, {"SUB", 6}, {"SUBCY", 7}};
  const Coded shifts[] = {{"SR0", 0xE}, {"SR1", 0xF}, {"SRX", 0xA}, {"SRA", 0x8}, {"RR", 0xC},
                          {"SL0", 0x6}, {"SL1", 0x7}, {"SLX", 0x4}, {"SLA", 0x0}, {"RL", 0x2}};

  std::set<std::string> mnemonics;
  int mismatches = 0;
  auto check = [&](const std::string& instruction, const std::string& operand1,
                   const std::string& op1_value, const std::string& op2_value, unsigned expected) {
    mnemonics.insert(instruction);
    const std::string word = encode_instruction(instruction, operand1, op1_value, op2_value);
    if (word == binary(expected) || mismatches >= 20)
      return;
    ++mismatches;
    ADD_FAILURE() << instruction << " " << op1_value << ", " << op2_value << ": " << word
                  << " instead of " << binary(expected);
  };

  for (unsigned aa = 0; aa < 256; ++aa) {
    const std::string address = hex_text(aa, 2);
    check("JUMP", address, address, "", 0x8100 + aa);
    check("CALL", address, address, "", 0x8300 + aa);
    for (const Coded& f : flags) {
      check("JUMP", f.mnemonic, f.mnemonic, address, 0x9100 + 0x400 * f.code + aa);
      check("CALL", f.mnemonic, f.mnemonic, address, 0x9300 + 0x400 * f.code + aa);
    }
  }
  check("RETURN", "", "", "", 0x8080);
  for (const Coded& f : flags)
    check("RETURN", f.mnemonic, f.mnemonic, "", 0x9080 + 0x400 * f.code);

  for (unsigned x = 0; x < 16; ++x) {
    const std::string sx = register_value(x);
    for (const Coded& op : operations) {
      for (unsigned y = 0; y < 16; ++y)
        check(op.mnemonic, sx, sx, register_value(y), 0xC000 + 0x100 * x + 0x10 * y + op.code);
      for (unsigned kk = 0; kk < 256; ++kk)
        check(op.mnemonic, sx, sx, hex_text(kk, 2), 0x1000 * op.code + 0x100 * x + kk);
    }
    for (unsigned pp = 0; pp < 256; ++pp) {
      check("INPUT", sx, sx, hex_text(pp, 2), 0xA000 + 0x100 * x + pp);
      check("OUTPUT", sx, sx, hex_text(pp, 2), 0xE000 + 0x100 * x + pp);
    }
    for (unsigned y = 0; y < 16; ++y) {
      const std::string port = "(" + register_value(y) + ")";
      check("INPUT", sx, sx, port, 0xB000 + 0x100 * x + 0x10 * y);
      check("OUTPUT", sx, sx, port, 0xF000 + 0x100 * x + 0x10 * y);
    }
    for (const Coded& shift : shifts)
      check(shift.mnemonic, sx, sx, "", 0xD000 + 0x100 * x + shift.code);
  }
  check("RETURNI", "ENABLE", "ENABLE", "", 0x80F0);
  check("RETURNI", "DISABLE", "DISABLE", "", 0x80D0);
  check("ENABLE", "INTERRUPT", "INTERRUPT", "", 0x8030);
  check("DISABLE", "INTERRUPT", "INTERRUPT", "", 0x8010);

  EXPECT_EQ(26u, mnemonics.size());
}

}  // namespace
}  // namespace rovan
