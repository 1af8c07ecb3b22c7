/*
 * Checks pass 2, which tests each statement in turn. It covers the reports pass 2 prints, the
 * normalised records it writes to pass2.dat, and the constant.txt listing.
 * ReportsTheFirstFaultyStatement runs the whole program through assemble and compares the full
 * transcript, from the banner to the stopped ending, along with exit status 1. The other tests
 * stop after pass 2 with run_passes and look at Run's error flag, its constant table and the files
 * in a ScratchDir. Together they fix which checks are skipped once a statement has a report, which
 * operands are upper-cased, and the 300-constant limit.
 */
#include "front/check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "passes_fixture.h"

namespace rovan {
namespace {

using testing::assemble;
using testing::banner;
using testing::crlf;
using testing::hex_text;
using testing::kStoppedEnding;
using testing::pass_record;
using testing::read_file;
using testing::run_passes;
using testing::ScratchDir;

// Puts a '\r' before each '\n', so "RETURN\n" becomes "RETURN\r\n". The expected console text
// keeps the bare "\n" form of the source.
std::string to_crlf(std::string_view text) {
  std::string result;
  for (char c : text) {
    if (c == '\n')
      result.push_back('\r');
    result.push_back(c);
  }
  return result;
}

// Follows every "Invalid label or name" report, whether it is about a label or a CONSTANT or
// NAMEREG name.
constexpr const char* kInvalidNameAdvice =
    "        Valid characters are \n"
    "        'a' to 'z', 'A' to 'Z', '0' to '9', and underscore.\n"
    "        Labels are case sensitive and must not contain spaces.\n";
// The checker's flag advice, which must match character for character.
constexpr const char* kFlagAdvice = "        Valid flag tests are 'Z', 'NZ', 'C' and 'NC.\n";

// source is fed to the assembler. echo differs from source where pass 2 rewrites " ," as "," or
// stops before the last line.
struct ReportCase {
  const char* source;  // one "\n" after each line
  const char* echo;    // pass 2's echo of the statements it read; nullptr when it is the source
  std::string report;
};

// Every report of the statement checker, with the statements that draw two reports and the
// checks that are skipped once a statement has a report.
TEST(CheckStatements, ReportsTheFirstFaultyStatement) {
  // A label of two hex digits is refused in either case. After that report a known mnemonic's
  // operands are not checked ("ab: LOAD s0"), but an unknown mnemonic is still reported. Two
  // reports on one statement occur for RETURN x, y, for SR0 , s1, for ADDRESS 100, 5 and for the
  // faulty CONSTANT name-and-value pairs. "LOAD,s0" has no space, so it is read as one mnemonic.
  const ReportCase cases[] = {
      // Labels
      {"my label: RETURN\n", nullptr,
       std::string("\nERROR - Invalid label or name: my label\n") + kInvalidNameAdvice},
      {"0f: RETURN\n", nullptr,
       "\nERROR - Inappropriate label: 0f\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        absolute hexadecimal address.\n"},
      {"AB:\n", "AB: \n",
       "\nERROR - Inappropriate label: AB\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        absolute hexadecimal address.\n"},
      {"ab: LOAD s0\n", nullptr,
       "\nERROR - Inappropriate label: ab\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        absolute hexadecimal address.\n"},
      {"ab: lod\n", nullptr,
       "\nERROR - Inappropriate label: ab\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        absolute hexadecimal address.\n"
       "\nERROR - LOD is not a valid instruction.\n"},
      // JUMP and CALL
      {"JUMP CZ, loop\n", nullptr,
       std::string("\nERROR - Invalid first operand: CZ\n") + kFlagAdvice},
      {"jump n, loop\n", nullptr,
       std::string("\nERROR - Invalid first operand: N\n") + kFlagAdvice},
      {"JUMP , loop\n", "JUMP, loop\n",
       std::string("\nERROR - Invalid first operand: \n") + kFlagAdvice},
      {"call\n", nullptr, "\nERROR - No operand(s) specified for CALL instruction.\n"},
      // RETURN
      {"RETURN Z, x\n", nullptr, "\nERROR - Too many Operands for RETURN instruction.\n"},
      {"RETURN x, y\n", nullptr,
       std::string("\nERROR - Too many Operands for RETURN instruction.\n"
                   "\nERROR - Invalid operand: X\n") +
           kFlagAdvice},
      {"return nz1\n", nullptr, std::string("\nERROR - Invalid operand: NZ1\n") + kFlagAdvice},
      // Register and port instructions
      {"LOAD\n", nullptr, "\nERROR - No operands specified for LOAD instruction.\n"},
      {"ADDCY , s1\n", "ADDCY, s1\n", "\nERROR - No operands specified for ADDCY instruction.\n"},
      {"output s0\n", nullptr, "\nERROR - No second operand specified for OUTPUT instruction.\n"},
      // Shift and rotate instructions
      {"SR0 s1, s2\n", nullptr, "\nERROR - Too many Operands for SR0 instruction.\n"},
      {"rl\n", nullptr, "\nERROR - No operand specified for RL instruction.\n"},
      {"SR0 , s1\n", "SR0, s1\n",
       "\nERROR - Too many Operands for SR0 instruction.\n"
       "\nERROR - No operand specified for SR0 instruction.\n"},
      // Interrupt instructions
      {"RETURNI\n", nullptr,
       "\nERROR - Invalid operand: \n"
       "        Valid operands for RETURNI are 'ENABLE' and 'DISABLE'.\n"},
      {"returni on\n", nullptr,
       "\nERROR - Invalid operand: ON\n"
       "        Valid operands for RETURNI are 'ENABLE' and 'DISABLE'.\n"},
      {"RETURNI enable, x\n", nullptr, "\nERROR - Too many Operands for RETURNI instruction.\n"},
      {"DISABLE INTERRUPT, x\n", nullptr, "\nERROR - Too many Operands for ENABLE instruction.\n"},
      {"ENABLE\n", nullptr, "\nERROR - Invalid operand: \n        Valid operand is 'INTERRUPT'.\n"},
      {"disable interupt\n", nullptr,
       "\nERROR - Invalid operand: INTERUPT\n        Valid operand is 'INTERRUPT'.\n"},
      // ADDRESS
      {"ADDRESS 100, 5\n", nullptr,
       "\nERROR - Too many Operands for ADDRESS directive.\n"
       "\nERROR - Address is not 2-digits: 100\n"
       "        2-digit hexadecimal address in range '00' to 'FF' required.\n"},
      {"ADDRESS\n", nullptr,
       "\nERROR - Missing operand for ADDRESS directive.\n"
       "        Hexadecimal address in range '00' to 'FF' required.\n"},
      {"ADDRESS , 10\n", "ADDRESS, 10\n",
       "\nERROR - Too many Operands for ADDRESS directive.\n"
       "\nERROR - Missing operand for ADDRESS directive.\n"
       "        Hexadecimal address in range '00' to 'FF' required.\n"},
      {"address 3g\n", nullptr,
       "\nERROR - Address is not valid: 3g\n"
       "        2-digit hexadecimal address in range '00' to 'FF' required.\n"},
      // CONSTANT
      {"CONSTANT\n", nullptr, "\nERROR - No operands specified for CONSTANT directive.\n"},
      {"CONSTANT , 1g\n", "CONSTANT, 1g\n",
       "\nERROR - No operands specified for CONSTANT directive.\n"},
      {"CONSTANT bad name, 3g\n", nullptr,
       std::string("\nERROR - Invalid label or name: bad name\n") + kInvalidNameAdvice +
           "\nERROR - Constant value '3G' is not valid.\n"
           "        2-digit hexadecimal constant in range '00' to 'FF' required.\n"},
      {"CONSTANT ab, 10\n", nullptr,
       "\nERROR - Inappropriate constant label: ab\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        hexadecimal value.\n"},
      {"CONSTANT 1F, x\n", nullptr,
       "\nERROR - Inappropriate constant label: 1F\n"
       "        Label supplied can be confused with a 2-digit\n"
       "        hexadecimal value.\n"
       "\nERROR - Constant value 'X' is not 2-digits.\n"
       "        2-digit hexadecimal constant in range '00' to 'FF' required.\n"},
      {"CONSTANT max\n", nullptr, "\nERROR - Missing second operand for CONSTANT directive.\n"},
      {"CONSTANT max, 100\n", nullptr,
       "\nERROR - Constant value '100' is not 2-digits.\n"
       "        2-digit hexadecimal constant in range '00' to 'FF' required.\n"},
      {"CONSTANT max, 3f\nCONSTANT Max, 10\nCONSTANT max, 10\n", nullptr,
       "\nERROR - Duplicate constant label specified: max\n"
       "        All constant labels must be unique.\n"},
      // NAMEREG
      {"NAMEREG\n", nullptr, "\nERROR - No operands specified for NAMEREG directive.\n"},
      {"NAMEREG , x\n", "NAMEREG, x\n", "\nERROR - No operands specified for NAMEREG directive.\n"},
      {"NAMEREG s5\n", nullptr, "\nERROR - Missing second operand for NAMEREG directive.\n"},
      {"NAMEREG s5, bad-name\n", nullptr,
       std::string("\nERROR - Invalid label or name: bad-name\n") + kInvalidNameAdvice},
      {"NAMEREG s5, 1F\n", nullptr,
       "\nERROR - Inappropriate register name: 1F\n"
       "        Name supplied can be confused with a 2-digit\n"
       "        hexadecimal value.\n"},
      {"NAMEREG s5, s7\n", nullptr,
       "\nERROR - Inappropriate register name: s7\n"
       "        Name supplied is the same as a default register name\n"
       "        in the range 's0' to 'sF'.\n"
       "        A more unique name is required.\n"},
      {"NAMEREG s5, SF\n", nullptr,
       "\nERROR - Inappropriate register name: SF\n"
       "        Name supplied is the same as a default register name\n"
       "        in the range 's0' to 'sF'.\n"
       "        A more unique name is required.\n"},
      {"namereg s5, sa\n", nullptr,
       "\nERROR - Inappropriate register name: sa\n"
       "        Name supplied is the same as a default register name\n"
       "        in the range 's0' to 'sF'.\n"
       "        A more unique name is required.\n"},
      // Unknown mnemonics; the statements after the faulty one are not examined.
      {"lod s0, 05\n", nullptr, "\nERROR - LOD is not a valid instruction.\n"},
      {"CONSTANT max, 3f\nLOAD,s0\nFOO\n", "CONSTANT max, 3f\nLOAD,s0\n",
       "\nERROR - LOAD,S0 is not a valid instruction.\n"},
  };
  for (const ReportCase& c : cases) {
    // A null echo means pass 2 echoes the source unchanged.
    const std::string echo = c.echo != nullptr ? c.echo : c.source;
    const auto transcript = assemble(to_crlf(c.source));
    // Pass 1 echoes the source as read, and pass 2 echoes each statement up to and including the
    // first faulty one. The transcript then ends with kStoppedEnding, right after the report.
    EXPECT_EQ(banner() + "PASS 1 - Reading input RVN file\n\n" + c.source +
                  "\nPASS 2 - Testing Instructions\n\n" + echo + c.report +
                  std::string(kStoppedEnding),
              transcript.console)
        << c.source;
    EXPECT_EQ(1, transcript.status) << c.source;
  }
}

// Mnemonics are always upper-cased, and so are flag tests, RETURNI and interrupt operands, and
// ADDRESS and CONSTANT values. Labels, register operands, jump targets and the names given by
// CONSTANT and NAMEREG keep their case. A single JUMP target goes into the first operand field. A
// blank line gives an all-empty record.
TEST(CheckStatements, UpperCasesMnemonicsAndOnlyTheFixedFormOperands) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run,
             crlf({
                 "start: jump nz, Loop ; go",
                 "Jump loop",
                 "call c, 3f",
                 "return z",
                 "return",
                 "load s0, ff",
                 "input S1, (s2)",
                 "sr0 Sa",
                 "returni enable",
                 "disable interrupt",
                 "address 3f",
                 "constant max, 3f",
                 "constant Max, 1a",
                 "namereg s5, s10",
                 "ag:",
                 "abc: ; only a label",
                 "   ",
             }),
             2);
  EXPECT_FALSE(run.error_flag) << console.str();
  EXPECT_EQ(pass_record(PassFile::pass2, {"start", "JUMP", "NZ", "Loop", "; go"}) +
                pass_record(PassFile::pass2, {"", "JUMP", "loop", "", ""}) +
                pass_record(PassFile::pass2, {"", "CALL", "C", "3f", ""}) +
                pass_record(PassFile::pass2, {"", "RETURN", "Z", "", ""}) +
                pass_record(PassFile::pass2, {"", "RETURN", "", "", ""}) +
                pass_record(PassFile::pass2, {"", "LOAD", "s0", "ff", ""}) +
                pass_record(PassFile::pass2, {"", "INPUT", "S1", "(s2)", ""}) +
                pass_record(PassFile::pass2, {"", "SR0", "Sa", "", ""}) +
                pass_record(PassFile::pass2, {"", "RETURNI", "ENABLE", "", ""}) +
                pass_record(PassFile::pass2, {"", "DISABLE", "INTERRUPT", "", ""}) +
                pass_record(PassFile::pass2, {"", "ADDRESS", "3F", "", ""}) +
                pass_record(PassFile::pass2, {"", "CONSTANT", "max", "3F", ""}) +
                pass_record(PassFile::pass2, {"", "CONSTANT", "Max", "1A", ""}) +
                pass_record(PassFile::pass2, {"", "NAMEREG", "s5", "s10", ""}) +
                pass_record(PassFile::pass2, {"ag", "", "", "", ""}) +
                pass_record(PassFile::pass2, {"abc", "", "", "", "; only a label"}) +
                pass_record(PassFile::pass2, {"", "", "", "", ""}),
            read_file("pass2.dat"));
  // The constants are listed in source order with their upper-cased values; max and Max are
  // different labels.
  EXPECT_EQ(crlf({"Table of constant values and their specified constant labels.", "", "3F  max",
                  "1A  Max"}),
            read_file("constant.txt"));
}

// The faulty statement's record is still written, with its value upper-cased as it was checked.
// The third constant is never read.
TEST(CheckStatements, WritesTheFaultyRecordAsCheckedAndListsTheConstantsTaken) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run, crlf({"CONSTANT one, 01", "CONSTANT bad name, 3g ; x", "CONSTANT two, 02"}), 2);
  EXPECT_TRUE(run.error_flag);
  EXPECT_EQ(pass_record(PassFile::pass2, {"", "CONSTANT", "one", "01", ""}) +
                pass_record(PassFile::pass2, {"", "CONSTANT", "bad name", "3G", "; x"}),
            read_file("pass2.dat"));
  // Only constants taken before the fault are listed; the faulty "bad name" is not.
  EXPECT_EQ(crlf({"Table of constant values and their specified constant labels.", "", "01  one"}),
            read_file("constant.txt"));
}

TEST(CheckStatements, WithoutConstantsTheListingExplainsTheDirective) {
  const std::string kNoConstants = crlf({
      "No constant labels were specified in the RVN file.",
      "The assembler directive CONSTANT <label>,<value> can make programs much",
      "easier to read and develop.",
  });
  // This text is written both when no CONSTANT appears and when an earlier fault stops pass 2
  // before one is read.
  for (const char* source : {"RETURN\r\n", "lod\r\nCONSTANT max, 01\r\n"}) {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    run_passes(run, source, 2);
    EXPECT_EQ(kNoConstants, read_file("constant.txt")) << source;
  }
}

TEST(CheckStatements, HoldsExactly300Constants) {
  std::vector<std::string> lines;
  std::string listing = crlf({"Table of constant values and their specified constant labels.", ""});
  for (int i = 1; i <= 300; ++i) {
    // hex_text(i, 2) gives two digits, so k300 gets "2C", as the console check below shows.
    lines.push_back("CONSTANT k" + std::to_string(i) + ", " + hex_text(i, 2));
    listing += hex_text(i, 2) + "  k" + std::to_string(i) + "\r\n";
  }
  {
    ScratchDir scratch;
    std::ostringstream console;
    rovan::Run run(console);
    run_passes(run, crlf(lines), 2);
    EXPECT_FALSE(run.error_flag);
    // The table holds exactly 300 entries without a report.
    EXPECT_EQ(300u, run.constants.entries.size());
    EXPECT_EQ(listing, read_file("constant.txt"));
  }
  lines.push_back("CONSTANT k301, 01");
  lines.push_back("RETURN");
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run_passes(run, crlf(lines), 2);
  EXPECT_TRUE(run.error_flag);
  // The 301st constant draws the limit report, and the RETURN after it is never echoed. On failure
  // only the console's last 300 characters are shown.
  EXPECT_TRUE(
      console.str().ends_with("CONSTANT k300, 2C\n"
                              "CONSTANT k301, 01\n"
                              "\n"
                              "ERROR - RVN file contains too many constant labels.\n"
                              "        Assembler supports a maximum of  300  constant labels.\n"))
      << console.str().substr(console.str().size() - 300);
  // The refused constant is not added, and the listing is the same as for 300.
  EXPECT_EQ(300u, run.constants.entries.size());
  EXPECT_EQ(listing, read_file("constant.txt"));
}

}  // namespace
}  // namespace rovan
