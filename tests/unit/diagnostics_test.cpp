// The lines of --diagnostics for every source-error report: one line each, the whole sentence,
// and the column of the field it concerns; and the places an error sink is told of.

#include "app/diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/run_control.h"
#include "model/run.h"
#include "model/source_line.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::ScratchDir;
using testing::write_file;

/// Assembles `source` as prog.rvn in a fresh folder; gives what --diagnostics writes.
std::string diagnostics_of(const std::string& source) {
  // Each call gets its own folder, so prog.rvn and the files the passes write do not mix between
  // cases.
  ScratchDir scratch;
  write_file("prog.rvn", source);
  std::ostringstream console;
  std::ostringstream err;
  // Diagnostics writes one "file:line:column: error: message" line to err for each report.
  Diagnostics diagnostics(err);
  // Every case must end with the source-errors exit code.
  EXPECT_EQ(kExitSourceErrors, run_assembler("prog", console, &diagnostics)) << source;
  return err.str();
}

/// `count` lines made by `line` from their number, counted from 0.
template <typename Line>
std::string lines(int count, Line line) {
  // Each line ends in CRLF. For example, lines(2, f) gives f(0), CRLF, f(1), CRLF, so the last
  // generated line is line count of the file.
  std::string text;
  for (int i = 0; i < count; ++i)
    text += line(i) + "\r\n";
  return text;
}

// Columns are counted from 1, and a tab counts as one column. In "\tJUMP\tCZ", CZ starts at 7. A
// report with an empty field points at the statement's start, and its advice sentence stands in
// for the missing operand. The memory report gives only a line. Two reports on one statement give
// two lines, in the console's order.
TEST(DiagnosticsLines, GiveEveryReportWholeWithTheColumnOfItsField) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      // Pass 2: labels, names and every mnemonic's checks.
      {"AB: RETURN", "prog.rvn:1:1: error: Inappropriate label: AB\n"},
      {"  a-b: RETURN", "prog.rvn:1:3: error: Invalid label or name: a-b\n"},
      {"\tJUMP\tCZ, loop", "prog.rvn:1:7: error: Invalid first operand: CZ\n"},
      {"  JUMP , loop",
       "prog.rvn:1:3: error: Invalid first operand: Valid flag tests are 'Z', 'NZ', 'C' and "
       "'NC.\n"},
      {"CALL", "prog.rvn:1:1: error: No operand(s) specified for CALL instruction.\n"},
      {"RETURN Z, x", "prog.rvn:1:11: error: Too many Operands for RETURN instruction.\n"},
      {"RETURN q", "prog.rvn:1:8: error: Invalid operand: Q\n"},
      {"\tLOAD", "prog.rvn:1:2: error: No operands specified for LOAD instruction.\n"},
      {"x: ADD s0", "prog.rvn:1:4: error: No second operand specified for ADD instruction.\n"},
      {"SR0 , s1",
       "prog.rvn:1:7: error: Too many Operands for SR0 instruction.\n"
       "prog.rvn:1:1: error: No operand specified for SR0 instruction.\n"},
      {"RETURNI enable, x", "prog.rvn:1:17: error: Too many Operands for RETURNI instruction.\n"},
      {"RETURNI",
       "prog.rvn:1:1: error: Invalid operand: Valid operands for RETURNI are 'ENABLE' and "
       "'DISABLE'.\n"},
      {"RETURNI on", "prog.rvn:1:9: error: Invalid operand: ON\n"},
      {"DISABLE INTERRUPT, x", "prog.rvn:1:20: error: Too many Operands for ENABLE instruction.\n"},
      {"ENABLE ;on", "prog.rvn:1:1: error: Invalid operand: Valid operand is 'INTERRUPT'.\n"},
      {"ENABLE it", "prog.rvn:1:8: error: Invalid operand: IT\n"},
      {"ADDRESS 100, 5",
       "prog.rvn:1:14: error: Too many Operands for ADDRESS directive.\n"
       "prog.rvn:1:9: error: Address is not 2-digits: 100\n"},
      {"ADDRESS", "prog.rvn:1:1: error: Missing operand for ADDRESS directive.\n"},
      {"ADDRESS 3g", "prog.rvn:1:9: error: Address is not valid: 3g\n"},
      {"CONSTANT", "prog.rvn:1:1: error: No operands specified for CONSTANT directive.\n"},
      {"CONSTANT bad name, 3g",
       "prog.rvn:1:10: error: Invalid label or name: bad name\n"
       "prog.rvn:1:20: error: Constant value '3G' is not valid.\n"},
      {"CONSTANT ab, 10", "prog.rvn:1:10: error: Inappropriate constant label: ab\n"},
      {"CONSTANT max", "prog.rvn:1:1: error: Missing second operand for CONSTANT directive.\n"},
      {"CONSTANT max, 123", "prog.rvn:1:15: error: Constant value '123' is not 2-digits.\n"},
      {"CONSTANT max, 10\r\nCONSTANT max, 11",
       "prog.rvn:2:10: error: Duplicate constant label specified: max\n"},
      {lines(301, [](int i) { return "CONSTANT k" + std::to_string(i) + ", 01"; }),
       "prog.rvn:301:10: error: RVN file contains too many constant labels.\n"},
      {"NAMEREG", "prog.rvn:1:1: error: No operands specified for NAMEREG directive.\n"},
      {"NAMEREG s5", "prog.rvn:1:1: error: Missing second operand for NAMEREG directive.\n"},
      {"NAMEREG s5, a.b", "prog.rvn:1:13: error: Invalid label or name: a.b\n"},
      {"NAMEREG s5, 1F", "prog.rvn:1:13: error: Inappropriate register name: 1F\n"},
      {"NAMEREG s5, sa", "prog.rvn:1:13: error: Inappropriate register name: sa\n"},
      {"x: lod s0, 05", "prog.rvn:1:4: error: LOD is not a valid instruction.\n"},
      // Pass 3.
      {lines(257, [](int) { return std::string("RETURN"); }),
       "prog.rvn:257: error: Program has exceeded available memory space of 256 instructions.\n"},
      {"ADDRESS 10\r\nRETURN\r\nADDRESS 05",
       "prog.rvn:3:9: error: Use of ADDRESS 05 directive has caused a backwards skip in the "
       "memory map.\n"},
      {lines(1001, [](int i) { return "l" + std::to_string(i) + ":"; }),
       "prog.rvn:1001:1: error: RVN file contains too many labels.\n"},
      {"a: RETURN\r\n a : RETURN", "prog.rvn:2:2: error: Duplicate label specified: a\n"},
      // Pass 4.
      {"LOAD sG, 01", "prog.rvn:1:6: error: Invalid register name: sG\n"},
      {"LOAD x, y",
       "prog.rvn:1:6: error: Invalid register name: x\n"
       "prog.rvn:1:9: error: Constant value 'Y' is not 2-digits.\n"},
      {"LOAD s0,\tg1", "prog.rvn:1:10: error: Constant value 'G1' is not valid.\n"},
      {"LOAD s0, abc", "prog.rvn:1:10: error: Invalid second operand: abc\n"},
      {"INPUT s0, ( s10 )",
       "prog.rvn:1:11: error: Invalid register name in second operand: (s10)\n"},
      {"INPUT s0, s7", "prog.rvn:1:11: error: Constant value 'S7' is not valid.\n"},
      {"OUTPUT s0, port1", "prog.rvn:1:12: error: Invalid port address: port1\n"},
      {"JUMP lab.1", "prog.rvn:1:6: error: Invalid label or name: lab.1\n"},
      {"loop: JUMP NZ, Loop", "prog.rvn:1:16: error: Address is not 2-digits: Loop\n"},
      {"NAMEREG s5, counter\r\nNAMEREG s2, counter",
       "prog.rvn:2:13: error: Duplicate register name: counter\n"},
      {"NAMEREG s1, max\r\nCONSTANT max, 3F",
       "prog.rvn:1:13: error: New register name identical to constant label: max\n"},
      {"NAMEREG sX, foo", "prog.rvn:1:9: error: Invalid register name: sX\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, diagnostics_of(c.source)) << c.source.substr(0, 40);
}

/// Keeps what it is told, as a language server would.
class Recorder final : public ErrorSink {
 public:
  void report(const Run&, const ReportFact& report) override { told.push_back(report); }

  std::vector<ReportFact> told;
};

TEST(DiagnosticsLines, TellTheSinkTheFieldsPlaceAndLength) {
  struct Case {
    const char* source;
    std::size_t line;
    std::size_t column;
    std::size_t length;
  };
  const Case cases[] = {
      {"; a\r\n\r\n\tINPUT\ts0 ,\t(\ts1x )\t; c", 3, 13, 7},
      {"CONSTANT a, b, c", 1, 13, 4},
      {"lod", 1, 1, 3},
      {"ADDRESS 10\nADDRESS 0f", 2, 9, 2},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    write_file("prog.rvn", c.source);
    std::ostringstream console;
    Recorder recorder;
    run_assembler("prog", console, &recorder);
    // Each source must draw exactly one report; otherwise indexing told[0] would be meaningless.
    ASSERT_EQ(1u, recorder.told.size()) << c.source;
    EXPECT_EQ(c.line, recorder.told[0].line) << c.source;
    EXPECT_EQ(c.column, recorder.told[0].column) << c.source;
    EXPECT_EQ(c.length, recorder.told[0].length) << c.source;
  }
}

TEST(DiagnosticsLines, GoWithoutTheLineWhenTheSourceCannotBeReadAgain) {
  // The source is gone by the time pass 4 reports: the report stands, with the file alone.
  ScratchDir scratch;
  // A missing file, or a line beyond the file's end (prog.rvn has one line), gives an all-zero
  // place.
  EXPECT_EQ((SourcePlace{0, 0, 0}), locate_field(disk_files(), "gone.rvn", 1, Field::operand1));
  write_file("prog.rvn", "RETURN\r\n");
  EXPECT_EQ((SourcePlace{0, 0, 0}), locate_field(disk_files(), "prog.rvn", 2, Field::operand1));
}

}  // namespace
}  // namespace rovan
