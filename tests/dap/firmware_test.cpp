// The program a session runs, as the assembler's run hands it: words, lines and the names in
// force at each line.
#include "dap/firmware.h"

#include <gtest/gtest.h>

#include <string>

namespace rovan::dap {
namespace {

constexpr const char* kSource =
    "            CONSTANT limit, 2A\n"  // line 0
    "start:      LOAD    s0, limit\n"   // line 1, address 00
    "            NAMEREG s0, count\n"   // line 2
    "            NAMEREG s1, total\n"
    "loop:       ADD     count, 01\n"  // line 4, address 01
    "            NAMEREG count, index\n"
    "            NAMEREG s2, count\n"  // line 6: "count" now names s2
    "            ADD     count, index\n"
    "            ADDRESS 40\n"
    "far:        JUMP    loop\n";  // line 9, address 40

TEST(Firmware, TakesWordsLinesAndNamesFromTheRun) {
  const Firmware firmware = firmware_from_source("f.rvn", kSource);
  EXPECT_NE(firmware.words[0x40], 0);
  EXPECT_EQ(firmware.words[0x41], 0);
  EXPECT_EQ(firmware.line_of[0x01], 4u);
  EXPECT_EQ(firmware.line_of[0x40], 9u);
  EXPECT_EQ(firmware.instruction_from(5)->second, 0x02);
  EXPECT_EQ(firmware.labels.at("far"), 0x40);
  EXPECT_EQ(firmware.labels.at("loop"), 0x01);
  EXPECT_EQ(firmware.constants.at("limit"), 0x2A);
  EXPECT_EQ(firmware.routine_at(0x3F), "loop");

  // Each NAMEREG holds from its line on, until its register is renamed again.
  struct Case {
    const char* name;
    std::size_t line;
    std::optional<std::uint8_t> index;
  };
  const Case cases[] = {
      {"count", 4, 0},  {"count", 7, 2}, {"index", 7, 0},
      {"total", 9, 1},  {"index", 1, 0},  // not yet in force: the one register it ever names
      {"count", 1, {}},                   // named two registers and in force at neither
      {"limit", 4, {}},                   // a constant, not a register name
  };
  for (const Case& c : cases)
    EXPECT_EQ(firmware.register_named(c.name, c.line), c.index) << c.name << " at " << c.line;
}

TEST(Firmware, ASourceWithErrorsGivesTheReportsAsDiagnosticsDo) {
  try {
    firmware_from_source("bad.rvn", "start: LOAD s0, 07\n       LOAD sX, 01\n");
    FAIL() << "no error";
  } catch (const LoadError& error) {
    EXPECT_EQ(error.message.rfind("bad.rvn:2:13: error: ", 0), 0u) << error.message;
  }
}

}  // namespace
}  // namespace rovan::dap
