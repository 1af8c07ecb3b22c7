// The options of the real executable: what each prints on which stream, its exit status, and
// that --diagnostics leaves the console alone while naming file and line on standard error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using rovan::testing::crlf;
using rovan::testing::read_file;
using rovan::testing::ScratchDir;
using rovan::testing::write_file;

using Outcome = rovan::testing::ProcessOutcome;

/// Runs the assembler with exactly these arguments.
Outcome run_process(const std::vector<std::string>& arguments, const char* out_path = nullptr) {
  // out_path is passed on to run_program; tests give /dev/full to make every write to standard
  // output fail.
  return rovan::testing::run_program(ROVAN_EXE, arguments, out_path);
}

/// Every regular file below the current folder with its bytes, and every folder.
std::map<std::string, std::string> folder_contents() {
  std::map<std::string, std::string> contents;
  // Keys are generic paths under "."; folders map to "(folder)". Comparing two maps therefore
  // catches any file or folder created or removed and any file whose bytes changed.
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    const std::string name = entry.path().generic_string();
    contents[name] = entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
  }
  return contents;
}

/// A folder that a run would change: a source and what an earlier run left.
void lay_out_earlier_run() {
  // prog.rvn would assemble, and pass1.dat and prog.log stand for what a run deletes or rewrites,
  // so an unchanged folder shows the run stopped before touching anything.
  write_file("prog.rvn", "RETURN\r\n");
  write_file("pass1.dat", "old\r\n");
  write_file("prog.log", "old\r\n");
}

void write_templates() {
  // The smallest templates with which a RETURN source runs to its end with status 0.
  write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
  write_file("ROM_form.vhd", "{begin template}\r\n-- {name}\r\n");
}

TEST(Help, GoesToStandardOutputAloneAndTouchesNothing) {
  // Leading blanks, a trailing blank and empty words around it all still give the help. A trailing
  // blank after a name is kept, by contrast.
  const std::vector<std::string> spellings[] = {
      {"--help"}, {"  --help"}, {"--help", ""}, {"--help "}, {"", "--help"}};
  for (const auto& arguments : spellings) {
    ScratchDir scratch;
    lay_out_earlier_run();
    const auto before = folder_contents();
    const Outcome outcome = run_process(arguments);
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    EXPECT_TRUE(outcome.out.starts_with("Usage: rovan NAME\n")) << outcome.out;
    for (const char* part :
         {"--diagnostics NAME", "--quiet NAME", "FILE:LINE:COLUMN", "--version", "\n  --  ",
          "NAME.log", "NAME.dec", "ROM_form.vhd", "Exit status:", "\n  2  "})
      EXPECT_NE(std::string::npos, outcome.out.find(part)) << part;
    // "ROVAN  v" is a banner an ordinary run prints; its absence shows the help replaces the run
    // rather than preceding it.
    EXPECT_EQ(std::string::npos, outcome.out.find("ROVAN  v"));
    EXPECT_EQ(std::string::npos, outcome.out.find('\x1b'));
    EXPECT_EQ(before, folder_contents());
  }
}

TEST(Version, IsOneLineOnStandardOutput) {
  ScratchDir scratch;
  lay_out_earlier_run();
  const auto before = folder_contents();
  const Outcome outcome = run_process({"--version"});
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("rovan 1.10\n", outcome.out);
  EXPECT_EQ("", outcome.err);
  EXPECT_EQ(before, folder_contents());
}

TEST(HelpAndVersion, FailWhenStandardOutputCannotTakeThem) {
  for (const char* option : {"--help", "--version"}) {
    // /dev/full refuses every write with "No space left on device"; the help and version must
    // report that system text on standard error and end with status 2, not 0.
    const Outcome outcome = run_process({option}, "/dev/full");
    EXPECT_EQ(2, outcome.status) << option;
    EXPECT_EQ("rovan: standard output: No space left on device\n", outcome.err) << option;
  }
}

TEST(Misuse, IsToldOnStandardErrorOnlyAndTouchesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    const char* complaint;
  };
  // Any word beginning with two dashes that is not exactly a known option is unknown:
  // misspellings, other case, "=value", a third dash. " --x y" shows only the first word is named.
  // Trailing words are joined with one blank, so "a" and " b" become 'a  b'. --quiet with no name
  // or only blanks lacks NAME.
  const Case cases[] = {
      {{"--hel"}, "rovan: unknown option '--hel'\n"},
      {{"--help=yes"}, "rovan: unknown option '--help=yes'\n"},
      {{"--HELP"}, "rovan: unknown option '--HELP'\n"},
      {{"--diagnostic", "prog"}, "rovan: unknown option '--diagnostic'\n"},
      {{"---", "prog"}, "rovan: unknown option '---'\n"},
      {{"--=x"}, "rovan: unknown option '--=x'\n"},
      {{"--prog"}, "rovan: unknown option '--prog'\n"},
      {{" --x y"}, "rovan: unknown option '--x'\n"},
      {{"--help", "prog"}, "rovan: unexpected 'prog' after '--help'\n"},
      {{"--help", "--version"}, "rovan: unexpected '--version' after '--help'\n"},
      {{"--version", "a", " b"}, "rovan: unexpected 'a  b' after '--version'\n"},
      {{"--version x"}, "rovan: unexpected 'x' after '--version'\n"},
      {{"--quiet"}, "rovan: missing NAME after '--quiet'\n"},
      {{"--quiet", "  "}, "rovan: missing NAME after '--quiet'\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    lay_out_earlier_run();
    const auto before = folder_contents();
    const Outcome outcome = run_process(c.arguments);
    EXPECT_EQ(2, outcome.status) << c.complaint;
    // Every complaint is followed by the same hint line.
    EXPECT_EQ(std::string(c.complaint) + "Try 'rovan --help'.\n", outcome.err);
    EXPECT_EQ("", outcome.out) << c.complaint;
    // Misuse is found before the run deletes or writes anything.
    EXPECT_EQ(before, folder_contents()) << c.complaint;
  }
}

TEST(DoubleDash, RunsTheNameThatFollowsAsAnOrdinaryRun) {
  std::string ordinary;
  {
    ScratchDir scratch;
    write_templates();
    write_file("--x.rvn", "RETURN\r\n");
    ordinary = rovan::testing::run_rovan("--x").console;
  }
  ScratchDir scratch;
  write_templates();
  write_file("--x.rvn", "RETURN\r\n");
  // After "--", the following word is a name even though it begins with two dashes, and the
  // outputs take that name, as '--x.log' shows.
  const Outcome outcome = run_process({"--", "--x"});
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ(ordinary, outcome.out);
  EXPECT_NE(std::string::npos, outcome.out.find("'--x.log'")) << outcome.out;
  EXPECT_EQ("", outcome.err);
}

TEST(DoubleDash, AloneOrBeforeBlanksGivesTheUsage) {
  // "--" with nothing or only blanks after it behaves as a run with no name: the usage on standard
  // output and status 2.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--"}, std::vector<std::string>{"--", "  "}}) {
    ScratchDir scratch;
    const Outcome outcome = run_process(arguments);
    EXPECT_EQ(2, outcome.status);
    EXPECT_NE(std::string::npos, outcome.out.find("  Program usage....\n"));
    EXPECT_EQ("", outcome.err);
  }
}

// One dash is not an option, and "a" "--help" joins to the name "a --help", because options are
// recognised only in the first word.
TEST(NotAnOption, TextsThatDoNotBeginWithTwoDashesNameTheSource) {
  ScratchDir scratch;
  write_templates();
  write_file("-x.rvn", "RETURN\r\n");
  write_file("a --help.rvn", "RETURN\r\n");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-x"}, std::vector<std::string>{"a", "--help"}}) {
    const Outcome outcome = run_process(arguments);
    EXPECT_EQ(0, outcome.status) << outcome.out;
    EXPECT_NE(std::string::npos, outcome.out.find("ROVAN successful.")) << outcome.out;
    EXPECT_EQ("", outcome.err);
  }
}

TEST(OptionWords, AfterTheFirstAreNamesOfTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    const char* source;
    const char* diagnostics;
  };
  // An option is recognised only in the first word. After "--" or "--diagnostics", a following
  // "--help", "--diagnostics" or "--" is part of the joined, lower-cased name, so "--", "X" gives
  // "-- x.rvn". Only a run under --diagnostics writes to standard error.
  const Case cases[] = {
      {{"--", "--help"}, "--help.rvn", ""},
      {{"--", "--diagnostics", "x"}, "--diagnostics x.rvn", ""},
      {{"--diagnostics", "--help"},
       "--help.rvn",
       "--help.rvn: error: Could not locate program file called '--help.rvn'.\n"},
      {{"--diagnostics", "--", "X"},
       "-- x.rvn",
       "-- x.rvn: error: Could not locate program file called '-- x.rvn'.\n"},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    lay_out_earlier_run();
    const auto before = folder_contents();
    const Outcome outcome = run_process(c.arguments);
    EXPECT_EQ(2, outcome.status) << c.source;
    EXPECT_NE(std::string::npos,
              outcome.out.find("\nERROR - Could not locate program file called '" +
                               std::string(c.source) + "'.\n"))
        << outcome.out;
    EXPECT_EQ(c.diagnostics, outcome.err);
    // The source is missing under these names, so the run ends before removing pass1.dat or
    // prog.log.
    EXPECT_EQ(before, folder_contents()) << c.source;
  }
}

TEST(Diagnostics, AloneGivesTheUsage) {
  ScratchDir scratch;
  lay_out_earlier_run();
  const auto before = folder_contents();
  // --diagnostics with no name gives the usage, like a bare run, without any diagnostic.
  const Outcome outcome = run_process({"--diagnostics"});
  EXPECT_EQ(2, outcome.status);
  EXPECT_NE(std::string::npos, outcome.out.find("  Program usage....\n"));
  EXPECT_EQ("", outcome.err);
  EXPECT_EQ(before, folder_contents());
}

/// The same run with and without --diagnostics, each in a fresh copy of the folder: the console
/// and the status must agree; gives the standard error of the diagnostics run.
std::string diagnostics_of(const std::vector<std::string>& arguments, void (*lay_out)()) {
  // The plain run lays out and runs in its own scratch folder first, so the diagnosed run meets
  // the same untouched layout.
  Outcome plain;
  {
    ScratchDir scratch;
    lay_out();
    plain = run_process(arguments);
  }
  ScratchDir scratch;
  lay_out();
  std::vector<std::string> with_option{"--diagnostics"};
  with_option.insert(with_option.end(), arguments.begin(), arguments.end());
  const Outcome diagnosed = run_process(with_option);
  // --diagnostics must change neither the console nor the status, only add standard error.
  EXPECT_EQ(plain.out, diagnosed.out);
  EXPECT_EQ(plain.status, diagnosed.status);
  EXPECT_EQ("", plain.err);
  return diagnosed.err;
}

TEST(Diagnostics, NameTheSourceLineOfAnErrorInEachCheckingPass) {
  struct Case {
    const char* name;
    void (*lay_out)();
    const char* expected;
  };
  // Blank lines, comments, a line of blanks and every kind of line end come before the faulty
  // statement: CR LF, lone LF, lone CR, and LF CR, which an editor shows as two line ends.
  const Case cases[] = {
      {"pass 2, two reports of one statement",
       [] {
         write_file("prog.rvn",
                    "; head\r\n\r\n\n  \t\r; more\rLOAD s0, 01\n\r\nAB: LOD s1, 02\r\nRETURN\r\n");
       },
       "prog.rvn:8:1: error: Inappropriate label: AB\n"
       "prog.rvn:8:5: error: LOD is not a valid instruction.\n"},
      {"pass 3", [] { write_file("prog.rvn", "a: LOAD s0, 01\n\r\r\n; x\n\r\ra: RETURN"); },
       "prog.rvn:7:1: error: Duplicate label specified: a\n"},
      {"pass 4",
       [] {
         write_file("prog.rvn",
                    "CONSTANT k, 10 ;c\r\n\r\n\r\n;\r\n  \r\nLOAD s0, k\nLOAD sG, 01\r\nRETURN");
       },
       "prog.rvn:7:6: error: Invalid register name: sG\n"},
      {"a shared name check of pass 2", [] { write_file("prog.rvn", "; x\n\ra-b: RETURN\r\n"); },
       "prog.rvn:3:1: error: Invalid label or name: a-b\n"},
      {"a shared address check of pass 3",
       [] { write_file("prog.rvn", "LOAD s0, 01\r\n\r\nADDRESS 1G\r\n"); },
       "prog.rvn:3:9: error: Address is not valid: 1G\n"},
      {"a byte 26 ends the source right after the faulty statement",
       [] { write_file("prog.rvn", "\n\r\nLOAD sG, 01\x1a\r\nLOD\r\n"); },
       "prog.rvn:3:6: error: Invalid register name: sG\n"},
  };
  // "PROG" is lower-cased, so each diagnostic names prog.rvn.
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, diagnostics_of({"PROG"}, c.lay_out)) << c.name;
}

TEST(Diagnostics, NameTheSourceAsTheRunFormedIt) {
  // The name is formed as the run formed it: leading blanks dropped, lower-cased, and the ".rvn"
  // already given not added again.
  EXPECT_EQ(
      "work/prog.rvn:2:1: error: LOD is not a valid instruction.\n",
      diagnostics_of({"  Work/Prog.RVN"}, [] { write_file("work/prog.rvn", "\r\nLOD\r\n"); }));
}

TEST(Diagnostics, NameTheFileOfAFatalFailure) {
  struct Case {
    const char* name;
    void (*lay_out)();
    const char* expected;
  };
  // A fatal failure names a file with no line or column. An empty source is blamed on prog.rvn,
  // but a source of only line ends on pass1.dat.
  const Case cases[] = {
      {"missing source", [] {},
       "prog.rvn: error: Could not locate program file called 'prog.rvn'.\n"},
      {"empty source", [] { write_file("prog.rvn", ""); },
       "prog.rvn: error: unexpected failure 62\n"},
      {"no statement in the source", [] { write_file("prog.rvn", "\r\n\r\n"); },
       "pass1.dat: error: unexpected failure 62\n"},
      {"missing coefficient template",
       [] {
         write_file("prog.rvn", "RETURN\r\n");
         write_file("ROM_form.vhd", "{begin template}\r\n");
       },
       "ROM_form.coe: error: Could not locate file called 'ROM_form.coe'.\n"},
      {"missing VHDL template",
       [] {
         write_file("prog.rvn", "RETURN\r\n");
         write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
       },
       "ROM_form.vhd: error: Could not locate file called 'ROM_form.vhd'.\n"},
      {"a placeholder past the memory in the VHDL template",
       [] {
         write_file("prog.rvn", "RETURN\r\n");
         write_file("ROM_form.coe", "memory_initialization_radix=16;\r\n");
         write_file("ROM_form.vhd", "{begin template}\r\nINIT_10 => X\"{INIT_10}\",\r\n");
       },
       "ROM_form.vhd: error: Operation out of limits.\n"},
      {"a folder in an output's place",
       [] {
         write_file("prog.rvn", "RETURN\r\n");
         write_templates();
         // A folder where prog.fmt would be written makes writing that output fail.
         fs::create_directory("prog.fmt");
       },
       "prog.fmt: error: unexpected failure 75\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, diagnostics_of({"prog"}, c.lay_out)) << c.name;
}

TEST(Diagnostics, SayNothingOnASuccessfulRunOrTheUsage) {
  // A whole run gives no diagnostics at all, not even a summary.
  EXPECT_EQ("", diagnostics_of({"prog"}, [] {
              write_file("prog.rvn", "start: JUMP start\r\n");
              write_templates();
            }));
  ScratchDir scratch;
  // Blanks after --diagnostics count as no name: the usage, with nothing on standard error.
  const Outcome usage = run_process({"--diagnostics", "  "});
  EXPECT_EQ(2, usage.status);
  EXPECT_NE(std::string::npos, usage.out.find("  Program usage....\n"));
  EXPECT_EQ("", usage.err);
}

TEST(Quiet, WritesNothingButTheDiagnosticsAndLeavesWhatAnOrdinaryRunLeaves) {
  struct Case {
    const char* name;
    void (*lay_out)();
    int status;
    const char* diagnostics;
  };
  // One case for each status: 0 for a good source, 1 for errors in it, 2 for a fatal failure.
  const Case cases[] = {
      {"a good source",
       [] {
         write_templates();
         write_file("prog.rvn", "start: JUMP start\r\n");
       },
       0, ""},
      {"a source with errors", [] { write_file("prog.rvn", "; x\r\nLOAD sX, abc\r\n"); }, 1,
       "prog.rvn:2:6: error: Invalid register name: sX\n"
       "prog.rvn:2:10: error: Invalid second operand: abc\n"},
      {"a missing template", [] { write_file("prog.rvn", "RETURN\r\n"); }, 2,
       "ROM_form.coe: error: Could not locate file called 'ROM_form.coe'.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> ordinary;
    {
      ScratchDir scratch;
      c.lay_out();
      // The ordinary run's status and the folder it leaves are recorded in a scratch folder of its
      // own.
      EXPECT_EQ(c.status, run_process({"prog"}).status);
      ordinary = folder_contents();
    }
    ScratchDir scratch;
    c.lay_out();
    // Not a byte goes to standard output: one that refuses every write does not matter.
    const Outcome quiet = run_process({"--quiet", "prog"}, "/dev/full");
    EXPECT_EQ(c.status, quiet.status);
    EXPECT_EQ(c.diagnostics, quiet.err);
    // Quiet changes only the console; the files left are byte for byte those of the ordinary run.
    EXPECT_EQ(ordinary, folder_contents());
  }
}

}  // namespace
