// What only a real process shows: the exit status and how argv becomes the argument text.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/scratch.h"

namespace {

using rovan::testing::ScratchDir;
using rovan::testing::write_file;

struct Outcome {
  std::string output;
  int status;
};

Outcome run_rovan_process(const std::string& arguments) {
  const std::string command = std::string("'") + ROVAN_EXE + "' " + arguments + " </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int wait_status = ::pclose(pipe);
  return {output, WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1};
}

TEST(ExitStatus, EachEndingHasItsStatus) {
  struct Case {
    const char* argument;
    const char* source;  // none written when null
    bool templates;
    int status;
    const char* shown;
  };
  const Case cases[] = {
      {"", nullptr, false, 2, "  Program usage....\n"},
      {"nothing", nullptr, false, 2, "ERROR - Could not locate program file called 'nothing.rvn'."},
      {"prog", "", false, 2, ""},
      {"prog", "start: JUMP start\r\n", true, 0, "\nROVAN successful.\n\nROVAN complete.\n"},
      {"prog", "LOD s0, 00\r\n", false, 1, "Please correct and try again."},
      {"prog", "RETURN\r\n", false, 2, "'ROM_form.coe'"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    if (c.source != nullptr)
      write_file("prog.rvn", c.source);
    if (c.templates) {
      write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
      write_file("ROM_form.vhd", "{begin template}\r\n-- {name}\r\n");
    }
    const Outcome outcome = run_rovan_process(c.argument);
    EXPECT_EQ(c.status, outcome.status) << outcome.output;
    EXPECT_NE(std::string::npos, outcome.output.find(c.shown)) << outcome.output;
  }
}

TEST(Console, NoScreenClearingIntoAPipe) {
  ScratchDir scratch;
  EXPECT_EQ(std::string::npos, run_rovan_process("").output.find('\x1b'));
}

TEST(ArgumentText, WordsAreJoinedWithOneBlankAndLowerCased) {
  ScratchDir scratch;
  write_file("two words.rvn", "; x\n");
  const Outcome outcome = run_rovan_process("'  TWO' 'Words'");
  EXPECT_EQ(std::string::npos, outcome.output.find("Could not locate program file"))
      << outcome.output;
  EXPECT_NE(std::string::npos, outcome.output.find("PASS 1"));
}

TEST(ArgumentText, TrailingBlanksBelongToTheName) {
  ScratchDir scratch;
  write_file("prog.rvn", "; x\n");
  const Outcome outcome = run_rovan_process("'prog '");
  EXPECT_NE(std::string::npos,
            outcome.output.find("ERROR - Could not locate program file called 'prog .rvn'."));
}

}  // namespace
