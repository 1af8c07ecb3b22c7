#include "dis/filter.h"

#include <gtest/gtest.h>

#include "processes.h"

namespace rovan::dis {
namespace {

TEST(Filter, InstructionValues) {
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"8105", "JUMP 05"},
      {"c3b4", "ADD s3, sB"},  // lower case
      {"0000", "LOAD s0, 00"},
      {"0", "LOAD s0, 00"},                 // no leading zeros
      {"1000000100000101", "JUMP 05"},      // binary, all sixteen digits
      {"00001000000100000101", "JUMP 05"},  // binary with more leading zeros
      {"00008105", "JUMP 05"},              // hexadecimal with leading zeros
      {"80F0 \r", "RETURNI ENABLE"},        // blanks and a carriage return around it
      {"1001", "AND s0, 01"},               // four digits of 0 and 1 are hexadecimal
      {"8F00", "?"},                        // no instruction
      {"18105", "?"},                       // wider than a word
      {"xxxx", "?"},
      {"", "?"},
      {"81 05", "?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, filter_line(FilterKind::instructions, c.value, {})) << c.value;
}

TEST(Filter, AddressValues) {
  const std::vector<image::Label> labels = {{"start", 0x02}, {"loop", 0x10}, {"again", 0x10}};
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {"00", "00"},                                                    // below every label
      {"02", "start"},    {"0F", "start+13"}, {"10", "loop"},          // the first of two names
      {"11", "loop+1"},   {"ff", "loop+239"}, {"00010001", "loop+1"},  // binary
      {"100", "start+2"},  // three digits of 0 and 1 are binary
      {"1FF", "?"},       {"zz", "?"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, filter_line(FilterKind::addresses, c.value, labels)) << c.value;
  EXPECT_EQ("3A", filter_line(FilterKind::addresses, "3a", {}));
}

}  // namespace
}  // namespace rovan::dis

namespace rovan::testing {
namespace {

// The viewer sends one value and waits for its answer before the next: each answer must come
// while the filter is still running, not when its input ends.
TEST(DisTool, FilterAnswersEachLineAtOnce) {
  ScratchDir scratch;
  write_file("labels.txt",
             "Table of addresses and their specified labels.\r\n\r\n02  here\r\n04  sub\r\n");
  const Outcome o = run_command(std::string("bash -c '") +
                                "coproc F { \"$0\" --filter addresses -l labels.txt; }; "
                                "echo 05 >&${F[1]}; read -t 10 a <&${F[0]}; "
                                "echo 1 >&${F[1]}; read -t 10 b <&${F[0]}; "
                                "echo \"$a/$b\"' '" +
                                ROVAN_DIS_EXE + "'");
  EXPECT_EQ("sub+1/01\n", o.out) << o.err;
}

TEST(DisTool, FilterUsage) {
  ScratchDir scratch;
  Outcome o = run_dis("--filter opcodes");
  EXPECT_EQ(2, o.status);
  EXPECT_EQ(
      "rovan-dis: option '--filter' is 'instructions' or 'addresses', not 'opcodes'\nTry "
      "'rovan-dis --help'.\n",
      o.err);
  o = run_dis("--filter instructions prog.hex");
  EXPECT_EQ(2, o.status);
  EXPECT_EQ(
      "rovan-dis: a filter reads standard input, but 'prog.hex' was given\nTry 'rovan-dis "
      "--help'.\n",
      o.err);
  o = run_command(std::string("printf '8105\\nC3B4\\nnot a value' | '") + ROVAN_DIS_EXE +
                  "' --filter instructions");
  EXPECT_EQ(0, o.status);
  EXPECT_EQ("JUMP 05\nADD s3, sB\n?\n", o.out);
}

}  // namespace
}  // namespace rovan::testing
