// What only a real process shows: the exit status and how argv becomes the argument text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace {

using rovan::testing::ScratchDir;
using rovan::testing::write_file;

// Keeps only the console (standard output) and the exit status of a run; standard error is dropped
// here.
struct Outcome {
  std::string output;
  int status;
};

// Runs the executable with the arguments exactly as given, so blanks inside and around them reach
// it unchanged.
Outcome run_rovan_process(const std::vector<std::string>& arguments) {
  const rovan::testing::ProcessOutcome outcome = rovan::testing::run_program(ROVAN_EXE, arguments);
  return {outcome.out, outcome.status};
}

TEST(ExitStatus, EachEndingHasItsStatus) {
  struct Case {
    std::vector<std::string> arguments;
    const char* source;  // none written when null
    bool templates;
    int status;
    const char* shown;
  };
  // Statuses seen: 2 for the usage, a missing or empty source and a missing template; 1 for a
  // source with errors; 0 for a whole run.
  const Case cases[] = {
      {{}, nullptr, false, 2, "  Program usage....\n"},
      {{"nothing"},
       nullptr,
       false,
       2,
       "ERROR - Could not locate program file called 'nothing.rvn'."},
      {{"prog"}, "", false, 2, ""},
      {{"prog"}, "start: JUMP start\r\n", true, 0, "\nROVAN successful.\n\nROVAN complete.\n"},
      {{"prog"}, "LOD s0, 00\r\n", false, 1, "Please correct and try again."},
      {{"prog"}, "RETURN\r\n", false, 2, "'ROM_form.coe'"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    // With no source written, the "prog" case finds no file at all.
    if (c.source != nullptr)
      write_file("prog.rvn", c.source);
    if (c.templates) {
      write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
      write_file("ROM_form.vhd", "{begin template}\r\n-- {name}\r\n");
    }
    const Outcome outcome = run_rovan_process(c.arguments);
    EXPECT_EQ(c.status, outcome.status) << outcome.output;
    // The shown text is looked for anywhere in the console, so the empty text of the empty-source
    // case matches any output and only its status is checked.
    EXPECT_NE(std::string::npos, outcome.output.find(c.shown)) << outcome.output;
  }
}

TEST(Console, NoScreenClearingIntoAPipe) {
  ScratchDir scratch;
  // Byte 0x1b begins a terminal escape sequence, so the usage sent into a pipe must contain none.
  EXPECT_EQ(std::string::npos, run_rovan_process({}).output.find('\x1b'));
}

TEST(ArgumentText, WordsAreJoinedWithOneBlankAndLowerCased) {
  ScratchDir scratch;
  write_file("two words.rvn", "; x\n");
  // "  TWO" and "Words" become "two words": leading blanks dropped, words joined with one blank,
  // all lower-cased. "PASS 1" shows the source was found and read.
  const Outcome outcome = run_rovan_process({"  TWO", "Words"});
  EXPECT_EQ(std::string::npos, outcome.output.find("Could not locate program file"))
      << outcome.output;
  EXPECT_NE(std::string::npos, outcome.output.find("PASS 1"));
}

TEST(ArgumentText, TrailingBlanksBelongToTheName) {
  ScratchDir scratch;
  write_file("prog.rvn", "; x\n");
  // The trailing blank stays in the name, so 'prog .rvn' is missing although prog.rvn exists.
  const Outcome outcome = run_rovan_process({"prog "});
  EXPECT_NE(std::string::npos,
            outcome.output.find("ERROR - Could not locate program file called 'prog .rvn'."));
}

}  // namespace
