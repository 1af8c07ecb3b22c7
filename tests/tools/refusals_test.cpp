// The command-line layer that rovan-dis and rovan-sim share, through both executables: every
// refusal reads the same in both, with the same exit status, on every system.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"
#include "tools/tools_under_test.h"

namespace rovan::testing {
namespace {

TEST(SharedLayer, EveryRefusalReadsTheSameInBothTools) {
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  };
  // After "--", "-l" is taken as the image name, so "p.hex" becomes a second image; "OUT" and
  // "TOOL" are replaced per tool below.
  const Case cases[] = {
      // Usage.
      {{}, "TOOL: no image named\nTry 'TOOL --help'.\n"},
      {{"-x", "p.hex"}, "TOOL: unknown option '-x'\nTry 'TOOL --help'.\n"},
      {{"--bogus", "p.hex"}, "TOOL: unknown option '--bogus'\nTry 'TOOL --help'.\n"},
      {{"--", "-l", "p.hex"},
       "TOOL: one image only, but 'p.hex' follows '-l'\nTry 'TOOL --help'.\n"},
      {{"--version=1"}, "TOOL: option '--version' takes no value\nTry 'TOOL --help'.\n"},
      {{"--help=x"}, "TOOL: option '--help' takes no value\nTry 'TOOL --help'.\n"},
      {{"p.hex", "q.hex"},
       "TOOL: one image only, but 'q.hex' follows 'p.hex'\nTry 'TOOL --help'.\n"},
      {{"p.hex", "--labels"}, "TOOL: option '--labels' needs a value\nTry 'TOOL --help'.\n"},
      {{"p.hex", "OUT"}, "TOOL: option 'OUT' needs a value\nTry 'TOOL --help'.\n"},
      {{""}, "TOOL: the image name is empty\nTry 'TOOL --help'.\n"},
      {{"-l", "", "p.hex"}, "TOOL: the name after '-l' is empty\nTry 'TOOL --help'.\n"},
      {{"--labels=", "p.hex"}, "TOOL: the name after '--labels' is empty\nTry 'TOOL --help'.\n"},
      {{"OUT", "", "p.hex"}, "TOOL: the name after 'OUT' is empty\nTry 'TOOL --help'.\n"},
      // Inputs.
      {{"missing.hex"}, "missing.hex: error: cannot open: No such file or directory\n"},
      {{"folder.hex"}, "folder.hex: error: cannot read: Is a directory\n"},
      {{"-l", "p.hex", "p.hex"},
       "p.hex:1: error: not a labels listing of rovan: the first line is neither \"Table of "
       "addresses and their specified labels.\" nor \"No labels were specified in the RVN "
       "file.\"\n"},
      // The output file.
      {{"OUT", "p.hex", "p.hex"},
       "p.hex: error: cannot write: the same file as the input 'p.hex'\n"},
      {{"OUT", "./p.hex", "p.hex"},
       "./p.hex: error: cannot write: the same file as the input 'p.hex'\n"},
      {{"OUT", "hard", "p.hex"}, "hard: error: cannot write: the same file as the input 'p.hex'\n"},
      {{"-l", "labels.txt", "OUT", "labels.txt", "p.hex"},
       "labels.txt: error: cannot write: the same file as the input 'labels.txt'\n"},
      {{"OUT", "no/such/folder", "p.hex"},
       "no/such/folder: error: cannot write: No such file or directory\n"},
      {{"OUT", ".", "p.hex"}, ".: error: cannot write: Is a directory\n"},
  };
  // The hard link "hard" shares p.hex's file under another name, so the same-file refusal must
  // compare the files, not their names, as "./p.hex" does too.
  ScratchDir scratch;
  write_file("p.hex", kImage);
  write_file("labels.txt", kListing);
  std::filesystem::create_directory("folder.hex");
  std::filesystem::create_hard_link("p.hex", "hard");
  for (const ToolUnderTest& tool : kTools) {
    for (const Case& c : cases) {
      std::vector<std::string> arguments;
      std::string shown = tool.name;
      // "shown" quotes each argument so a failing case names the empty ones.
      for (const std::string& argument : c.arguments) {
        arguments.push_back(for_tool(argument, tool));
        shown += " '" + arguments.back() + "'";
      }
      // Each argument goes to the program as one, without a shell, so empty strings reach the
      // tools as empty arguments.
      const ProcessOutcome outcome = run_program(tool.executable, arguments);
      // Every refusal exits with 2 and writes nothing to standard output.
      EXPECT_EQ(2, outcome.status) << shown;
      EXPECT_EQ(for_tool(c.err, tool), outcome.err) << shown;
      EXPECT_EQ("", outcome.out) << shown;
    }
    // Nothing refused was written, and the inputs are as they were.
    EXPECT_EQ(kImage, read_file("p.hex"));
    // Checked once per tool after all its cases, so a refused write in any of them would show.
    EXPECT_EQ(kListing, read_file("labels.txt"));
  }
}

TEST(SharedLayer, HelpAndVersion) {
  for (const ToolUnderTest& tool : kTools) {
    // "--he" is expected to be taken as --help, a shortened long option.
    for (const char* option : {"-h", "--help", "--he"}) {
      const ProcessOutcome help = run_program(tool.executable, {option});
      EXPECT_EQ(0, help.status) << tool.name;
      EXPECT_NE(std::string::npos, help.out.find(std::string(tool.name) + " [options] IMAGE\n"))
          << help.out;
      EXPECT_EQ("", help.err);
    }
    const ProcessOutcome version = run_program(tool.executable, {"--version"});
    EXPECT_EQ(0, version.status);
    // The version line is the tool's name followed by 1.10, on standard output only.
    EXPECT_EQ(std::string(tool.name) + " 1.10\n", version.out);
    EXPECT_EQ("", version.err);
  }
}

}  // namespace
}  // namespace rovan::testing
