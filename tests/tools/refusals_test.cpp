// The command-line layer that rovan-dis and rovan-sim share, through both executables: every
// refusal reads the same in both, with the same exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>

#include "support/process.h"
#include "support/scratch.h"

namespace rovan::testing {
namespace {

/// A tool under test: its name, its executable and its option for an output file.
struct ToolUnderTest {
  const char* name;
  const char* executable;
  const char* output_option;
};

constexpr ToolUnderTest kTools[] = {
    {"rovan-dis", ROVAN_DIS_EXE, "-o"},
    {"rovan-sim", ROVAN_SIM_EXE, "--vcd"},
};

/// `text` with every TOOL made the tool's name and every OUT its output option.
std::string for_tool(std::string text, const ToolUnderTest& tool) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"TOOL", tool.name},
                                 std::pair<std::string, std::string>{"OUT", tool.output_option}}) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  }
  return text;
}

// OUTPUT s0, 02 / JUMP 01: one output line from the simulator, then it halts.
constexpr const char* kImage = "E002\r\n8101\r\n";
constexpr const char* kListing =
    "Table of addresses and their specified labels.\r\n\r\n01  stay\r\n";

TEST(SharedLayer, EveryRefusalReadsTheSameInBothTools) {
  struct Case {
    const char* arguments;
    const char* err;
  };
  const Case cases[] = {
      // Usage.
      {"", "TOOL: no image named\nTry 'TOOL --help'.\n"},
      {"-x p.hex", "TOOL: unknown option '-x'\nTry 'TOOL --help'.\n"},
      {"--bogus p.hex", "TOOL: unknown option '--bogus'\nTry 'TOOL --help'.\n"},
      {"-- -l p.hex", "TOOL: one image only, but 'p.hex' follows '-l'\nTry 'TOOL --help'.\n"},
      {"--version=1", "TOOL: option '--version' takes no value\nTry 'TOOL --help'.\n"},
      {"--help=x", "TOOL: option '--help' takes no value\nTry 'TOOL --help'.\n"},
      {"p.hex q.hex", "TOOL: one image only, but 'q.hex' follows 'p.hex'\nTry 'TOOL --help'.\n"},
      {"p.hex --labels", "TOOL: option '--labels' needs a value\nTry 'TOOL --help'.\n"},
      {"p.hex OUT", "TOOL: option 'OUT' needs a value\nTry 'TOOL --help'.\n"},
      {"''", "TOOL: the image name is empty\nTry 'TOOL --help'.\n"},
      {"-l '' p.hex", "TOOL: the name after '-l' is empty\nTry 'TOOL --help'.\n"},
      {"--labels= p.hex", "TOOL: the name after '--labels' is empty\nTry 'TOOL --help'.\n"},
      {"OUT '' p.hex", "TOOL: the name after 'OUT' is empty\nTry 'TOOL --help'.\n"},
      // Inputs.
      {"missing.hex", "missing.hex: error: cannot open: No such file or directory\n"},
      {"pipe.hex", "pipe.hex: error: cannot read: not a regular file\n"},
      {"-l pipe.txt p.hex", "pipe.txt: error: cannot read: not a regular file\n"},
      {"-l p.hex p.hex",
       "p.hex:1: error: not a labels listing of rovan: the first line is neither \"Table of "
       "addresses and their specified labels.\" nor \"No labels were specified in the RVN "
       "file.\"\n"},
      // The output file.
      {"OUT p.hex p.hex", "p.hex: error: cannot write: the same file as the input 'p.hex'\n"},
      {"OUT ./p.hex p.hex", "./p.hex: error: cannot write: the same file as the input 'p.hex'\n"},
      {"OUT link p.hex", "link: error: cannot write: the same file as the input 'p.hex'\n"},
      {"OUT hard p.hex", "hard: error: cannot write: the same file as the input 'p.hex'\n"},
      {"-l labels.txt OUT labels.txt p.hex",
       "labels.txt: error: cannot write: the same file as the input 'labels.txt'\n"},
      {"OUT no/such/folder p.hex",
       "no/such/folder: error: cannot write: No such file or directory\n"},
      {"OUT . p.hex", ".: error: cannot write: Is a directory\n"},
      // The standard streams.
      {"--help >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"--version >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"p.hex >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"p.hex >&-", "TOOL: standard output: Bad file descriptor\n"},
  };
  ScratchDir scratch;
  write_file("p.hex", kImage);
  write_file("labels.txt", kListing);
  ASSERT_EQ(0, ::mkfifo("pipe.hex", 0600));
  ASSERT_EQ(0, ::mkfifo("pipe.txt", 0600));
  std::filesystem::create_symlink("p.hex", "link");
  std::filesystem::create_hard_link("p.hex", "hard");
  for (const ToolUnderTest& tool : kTools) {
    for (const Case& c : cases) {
      const std::string arguments = for_tool(c.arguments, tool);
      const ProcessOutcome outcome =
          run_command(std::string("'") + tool.executable + "' " + arguments);
      EXPECT_EQ(2, outcome.status) << tool.name << " " << arguments;
      EXPECT_EQ(for_tool(c.err, tool), outcome.err) << tool.name << " " << arguments;
      EXPECT_EQ("", outcome.out) << tool.name << " " << arguments;
    }
    // Nothing refused was written, and the inputs are as they were.
    EXPECT_EQ(kImage, read_file("p.hex"));
    EXPECT_EQ(kListing, read_file("labels.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink("link"));
  }
}

TEST(SharedLayer, HelpAndVersion) {
  for (const ToolUnderTest& tool : kTools) {
    for (const char* option : {"-h", "--help", "--he"}) {
      const ProcessOutcome help = run_program(tool.executable, {option});
      EXPECT_EQ(0, help.status) << tool.name;
      EXPECT_NE(std::string::npos, help.out.find(std::string(tool.name) + " [options] IMAGE\n"))
          << help.out;
      EXPECT_EQ("", help.err);
    }
    const ProcessOutcome version = run_program(tool.executable, {"--version"});
    EXPECT_EQ(0, version.status);
    EXPECT_EQ(std::string(tool.name) + " 1.10\n", version.out);
    EXPECT_EQ("", version.err);
  }
}

}  // namespace
}  // namespace rovan::testing
