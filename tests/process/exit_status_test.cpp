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

TEST(ExitStatus, UsageIsTwo) {
  ScratchDir scratch;
  const Outcome outcome = run_rovan_process("");
  EXPECT_EQ(2, outcome.status);
  EXPECT_NE(std::string::npos, outcome.output.find("  Program usage....\n"));
  EXPECT_EQ(std::string::npos, outcome.output.find('\x1b')) << "no screen clearing into a pipe";
}

TEST(ExitStatus, MissingSourceIsTwo) {
  ScratchDir scratch;
  const Outcome outcome = run_rovan_process("nothing");
  EXPECT_EQ(2, outcome.status);
  EXPECT_NE(std::string::npos,
            outcome.output.find("ERROR - Could not locate program file called 'nothing.rvn'."));
}

TEST(ExitStatus, EmptySourceIsTwo) {
  ScratchDir scratch;
  write_file("prog.rvn", "");
  EXPECT_EQ(2, run_rovan_process("prog").status);
}

TEST(ExitStatus, SuccessIsZero) {
  ScratchDir scratch;
  write_file("prog.rvn", "start: JUMP start\r\n");
  write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
  write_file("ROM_form.vhd", "{begin template}\r\n-- {name}\r\n");
  const Outcome outcome = run_rovan_process("prog");
  EXPECT_EQ(0, outcome.status) << outcome.output;
  EXPECT_NE(std::string::npos, outcome.output.find("\nROVAN successful.\n\nROVAN complete.\n"));
}

TEST(ExitStatus, SourceErrorsAreOne) {
  ScratchDir scratch;
  write_file("prog.rvn", "LOD s0, 00\r\n");
  const Outcome outcome = run_rovan_process("prog");
  EXPECT_EQ(1, outcome.status) << outcome.output;
  EXPECT_NE(std::string::npos, outcome.output.find("Please correct and try again."));
}

TEST(ExitStatus, MissingTemplateIsTwo) {
  ScratchDir scratch;
  write_file("prog.rvn", "RETURN\r\n");
  const Outcome outcome = run_rovan_process("prog");
  EXPECT_EQ(2, outcome.status) << outcome.output;
  EXPECT_NE(std::string::npos, outcome.output.find("'ROM_form.coe'"));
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
