// The expression language of conditions, hit counts, log points and the debug console: what each
// expression reads of a machine, and the message for each that cannot be read.
#include "dap/condition.h"

#include <gtest/gtest.h>

#include <string>

namespace rovan::dap {
namespace {

constexpr const char* kSource =
    "            CONSTANT leds, 04\n"
    "            NAMEREG s3, count\n"
    "start:      LOAD    count, 2A\n"  // line 2
    "            LOAD    s1, FF\n"
    "            INPUT   s2, 05\n"
    "            OUTPUT  s1, leds\n"
    "            ADD     s1, 01\n"  // line 6: Z and C set
    "            NAMEREG count, total\n"
    "done:       JUMP    done\n";  // line 8

class ExpressionTest : public ::testing::Test {
 protected:
  // Five steps (LOAD, LOAD, INPUT, OUTPUT, ADD) stop at cycle 10, the value the cases below expect
  // for "cycle".
  ExpressionTest()
      : firmware_(firmware_from_source("e.rvn", kSource)),
        machine_(firmware_.words, stimulus(), sim::Limits{}) {
    // After the ADD: s3 2A, s1 00 with Z and C, s2 11 read, port 05 gives 22 next.
    for (int i = 0; i < 5; ++i)
      machine_.step();
  }
  // Port 05 reads 11 and then 22. After the one INPUT, "in 05" shows 22, the next value, without
  // reading it.
  static sim::Stimulus stimulus() {
    sim::Stimulus stimulus;
    stimulus.inputs[5] = {0x11, 0x22};
    return stimulus;
  }
  std::string show(const std::string& text, std::size_t line = 6) {
    return Expression::compile(text, firmware_, line).show(machine_);
  }
  // Returns the message of the ExpressionError thrown at compile time, or "no error" when the text
  // compiles.
  std::string error(const std::string& text, std::size_t line = 6) {
    try {
      Expression::compile(text, firmware_, line);
    } catch (const ExpressionError& error) {
      return error.message;
    }
    return "no error";
  }

  Firmware firmware_;
  sim::Machine machine_;
};

TEST_F(ExpressionTest, ReadsOperandsAsTheDebuggerShowsThem) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Operands and cycle numbers are decimal, e.g. "10 < cycle" is 0 at cycle 10. Register values
  // and ports are hexadecimal, and "in leds" reads 00 because port 04 has no input.
  const Case cases[] = {
      {"s3", "2A"},
      {"SA", "00"},
      {"count", "2A"},
      {"leds", "04"},
      {"Z", "1"},
      {"C", "1"},
      {"IE", "0"},
      {"in 05", "22"},
      {"in leds", "00"},
      {"out 04", "FF"},
      {"out 05", "00"},  // never written
      {"cycle", "10"},
      {"s2", "11"},
      {"s2 == 11", "1"},
      {"s3 > 29 and s3 < 2B", "1"},
      {"s3 >= 2B or s3 <= 29", "0"},
      {"not Z", "0"},
      {"not (Z and C) or s1 != 00", "0"},
      {"cycle == 10", "1"},
      {"10 < cycle", "0"},
      {"cycle >= 9 and not cycle > 100000000000", "1"},
      {"((((s2))))", "11"},
      {"Z and C and IE or cycle == 10", "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, show(c.text)) << c.text;
  // Before the OUTPUT, nothing written yet.
  sim::Machine machine(firmware_.words, stimulus(), sim::Limits{});
  // Three steps stop just before the OUTPUT, the fourth instruction, so "out leds" still shows 00.
  for (int i = 0; i < 3; ++i)
    machine.step();
  EXPECT_EQ("00", Expression::compile("out leds", firmware_, 6).show(machine));
}

TEST_F(ExpressionTest, NameregNamesAreReadAsTheyStandAtTheLine) {
  EXPECT_EQ("2A", show("total", 8));
  EXPECT_EQ("2A", show("total", 2));  // not yet in force: it only ever names s3
  EXPECT_EQ("2A", show("count", 2));
}

TEST_F(ExpressionTest, SaysWhatIsWrong) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1, and an error at the end points one past the text. For example, "s3 =="
  // has five characters, so the column is 6.
  const Case cases[] = {
      {"", "an empty expression"},
      {"s3 ==", "an operand expected at the end at column 6"},
      {"s3 == 2", "unknown name or number '2' (a value is two hexadecimal digits) at column 7"},
      {"nothing",
       "unknown name or number 'nothing' (a value is two hexadecimal digits) at column 1"},
      {"s3 == 1FF", "unknown name or number '1FF' (a value is two hexadecimal digits) at column 7"},
      {"cycle > 1A", "'1A' is not a cycle (a decimal number) at column 9"},
      {"(s3 == 2A", "')' expected at column 10"},
      {"s3 == 2A)", "unexpected ')' at column 9"},
      {"s3 = 2A", "unexpected '=' at column 4"},
      {"in", "a port (two hexadecimal digits or a CONSTANT name) expected at column 3"},
      {"out 100", "'100' is not a port (two hexadecimal digits or a CONSTANT name) at column 5"},
      {"s3 == 2A and", "an operand expected at the end at column 13"},
      {"and Z", "an operand expected before 'and' at column 1"},
      {"s3 == s2 == s1", "unexpected '==' at column 10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.message, error(c.text)) << c.text;
  // 33 parentheses fill columns 1 to 33, so the error points at the Z in column 34.
  EXPECT_EQ("too deeply nested at column 34",
            error(std::string(33, '(') + "Z" + std::string(33, ')')));
  std::string nots;
  for (int i = 0; i < 33; ++i)
    nots += "not ";
  // 33 "not " prefixes take 132 columns; again the error is at the Z, in column 133.
  EXPECT_EQ("too deeply nested at column 133", error(nots + "Z"));
  // The length is checked before parsing, so 4097 blanks give this message and not "an empty
  // expression".
  EXPECT_EQ("longer than 4096 characters", error(std::string(4097, ' ')));
}

TEST(HitCondition, CountsInDecimal) {
  struct Case {
    const char* text;
    std::vector<std::uint64_t> holding;  // among hits 1 to 10
  };
  // A bare number holds from that hit on, and "% N" holds on multiples of N. Blanks around the
  // operator are allowed.
  const Case cases[] = {
      {"3", {3, 4, 5, 6, 7, 8, 9, 10}},
      {" == 3 ", {3}},
      {"!= 3", {1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {"<3", {1, 2}},
      {"<= 3", {1, 2, 3}},
      {"> 8", {9, 10}},
      {">= 9", {9, 10}},
      {"% 4", {4, 8}},
  };
  for (const Case& c : cases) {
    const HitCondition condition = HitCondition::parse(c.text);
    std::vector<std::uint64_t> holding;
    for (std::uint64_t hits = 1; hits <= 10; ++hits) {
      if (condition.holds(hits))
        holding.push_back(hits);
    }
    EXPECT_EQ(c.holding, holding) << c.text;
  }
  // Refused: empty text, a zero modulus, hexadecimal, a sign, trailing words, and a count beyond
  // 64 bits.
  for (const char* wrong : {"", "% 0", "0A", "== -1", "3 times", "99999999999999999999999"})
    EXPECT_THROW(HitCondition::parse(wrong), ExpressionError) << wrong;
}

TEST_F(ExpressionTest, LogMessagesFillTheirBraces) {
  EXPECT_EQ(
      "s1 00, Z 1 at 10 {literal}",
      LogMessage::parse("s1 {s1}, Z {Z} at {cycle} {{literal}}", firmware_, 6).text(machine_));
  // Unbalanced braces, an empty pair and an unknown name are all refused when the message is
  // parsed.
  for (const char* wrong : {"{s1", "s1}", "{}", "{nothing}"})
    EXPECT_THROW(LogMessage::parse(wrong, firmware_, 6), ExpressionError) << wrong;
}

}  // namespace
}  // namespace rovan::dap
