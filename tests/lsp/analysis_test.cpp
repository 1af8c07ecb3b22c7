// A run in memory on a text against rovan --diagnostics on the same text on disk, and what the
// run's records tell the editor.
#include "lsp/analysis.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "support/scratch.h"

namespace rovan::lsp {
namespace {

// Joins count copies of line, giving an empty string for a count of zero or less; 257 copies of a
// LOAD take addresses 0 to 256, one more than a std::uint8_t address can hold.
std::string repeated(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += line;
  return text;
}

// Like repeated, but each copy carries its index between before and after, so every name is new:
// numbered("l", ":\n", 3) gives "l0:\nl1:\nl2:\n". The samples use it for 301 constants and 1001
// labels that all differ.
std::string numbered(const std::string& before, const std::string& after, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += before + std::to_string(i) + after;
  return text;
}

/// Sources with one mistake each, covering every report the checking passes give.
const std::vector<std::string> kOneMistake = {
    // pass 2: names, mnemonics and operand counts
    "ab: LOAD s0, 01\n",
    "1x-y: LOAD s0, 01\n",
    "  LOD s0, 01\n",
    "  JUMP XZ, 10\n",
    "  JUMP\n",
    "  CALL\n",
    "  RETURN Z, 10\n",
    "  RETURN ZZ\n",
    "  LOAD\n",
    "  ADD s0\n",
    "  SR0 s0, s1\n",
    "  SL0\n",
    "  RETURNI ENABLE, 1\n",
    "  RETURNI\n",
    "  RETURNI MAYBE\n",
    "  ENABLE INTERRUPT, 1\n",
    "  DISABLE ALWAYS\n",
    "  ADDRESS 10, 20\n",
    "  ADDRESS\n",
    "  ADDRESS 1\n",
    "  ADDRESS GG\n",
    "  CONSTANT\n",
    "  CONSTANT k\n",
    "  CONSTANT ab, 01\n",
    "  CONSTANT k-1, 01\n",
    "  CONSTANT k, 1\n",
    "  CONSTANT k, XY\n",
    "  CONSTANT k, 01\n  CONSTANT k, 02\n",
    "  NAMEREG\n",
    "  NAMEREG s0\n",
    "  NAMEREG s0, ab\n",
    "  NAMEREG s0, a-b\n",
    numbered("  CONSTANT k", ", 01\n", 301),
    // pass 3: addresses and labels
    "  ADDRESS 10\n  LOAD s0, 01\n  ADDRESS 05\n  LOAD s0, 02\n",
    "x: LOAD s0, 01\nx: LOAD s0, 02\n",
    repeated("  LOAD s0, 01\n", 257),
    numbered("l", ":\n", 1001) + "  LOAD s0, 01\n",
    // pass 4: operands
    "  LOAD q0, 01\n",
    "  LOAD s0, 123\n",
    "  LOAD s0, 1\n",
    "  LOAD s0, G1\n",
    "  INPUT s0, (q1)\n",
    "  INPUT s0, port1\n",
    "  INPUT s0, 1\n",
    "  JUMP nowhere\n",
    "  JUMP 1G1\n",
    "  JUMP 123\n",
    "  NAMEREG s0, x\n  NAMEREG s1, x\n",
    "  CONSTANT x, 01\n  NAMEREG s0, x\n",
    "  NAMEREG s0, x\n  LOAD s0, 01\n",
    // line counting: blank lines, CR LF, lone CR, a byte 26 ending the file
    "\r\n\r\n  LOAD s0, 01\r\n\n  LOD s0\r\n",
    "; one\r; two\r\r  LOD s0\r",
    "  LOAD s0, 01\n  LOD s0\x1a  LOD s1\n  LOD s2\n",
};

/// The lines of rovan --diagnostics for the text, run on disk.
std::string on_disk(const std::string& text) {
  testing::ScratchDir scratch;
  testing::write_file(kSourceName, text);
  std::ostringstream console;
  std::ostringstream errors;
  // Only the error stream is returned; the console output is dropped, so the comparison sees
  // nothing but the --diagnostics lines.
  Diagnostics diagnostics(errors);
  run_assembler("source", console, &diagnostics);
  return errors.str();
}

/// The reports of a run in memory, written back as --diagnostics lines.
std::string in_memory(const std::string& text) {
  const auto analysis = analyse(text);
  std::string lines;
  for (const Report& report : analysis->reports) {
    lines += std::string(kSourceName) + ":" + std::to_string(report.line + 1) + ":";
    // A report without a column writes no column field, leaving "<kSourceName>:1: error: ...".
    if (report.column)
      lines += std::to_string(*report.column + 1) + ":";
    lines += " error: " + report.text + "\n";
  }
  return lines;
}

// Each sample must give at least one report on disk, or it would no longer test a mistake, and the
// in-memory lines must match those in text and order; failures show the first 60 bytes of the
// sample.
TEST(Analysis, ReportsWhatRovanDiagnosticsReportsOnDisk) {
  for (const std::string& text : kOneMistake) {
    const std::string expected = on_disk(text);
    EXPECT_FALSE(expected.empty()) << text.substr(0, 60);
    EXPECT_EQ(expected, in_memory(text)) << text.substr(0, 60);
  }
}

/// The lengths of the fields the reports of a run on disk point at, as its sink is told them.
class LengthSink final : public ErrorSink {
 public:
  // A report whose column is 0 is recorded with length 0 whatever length it carries, so an
  // in-memory report without a field must give length 0 to match.
  void report(const Run&, const ReportFact& report) override {
    lengths.push_back(report.column != 0 ? report.length : 0);
  }
  std::vector<std::size_t> lengths;
};

TEST(Analysis, GivesEachReportTheLengthOfItsField) {
  for (const std::string& text : kOneMistake) {
    testing::ScratchDir scratch;
    testing::write_file(kSourceName, text);
    std::ostringstream console;
    LengthSink sink;
    run_assembler("source", console, &sink);
    std::vector<std::size_t> lengths;
    const auto analysis = analyse(text);
    for (const Report& report : analysis->reports)
      lengths.push_back(report.length);
    EXPECT_EQ(sink.lengths, lengths) << text.substr(0, 60);
  }
  // The field itself, not the rest of the line.
  const auto analysis = analyse("  LOAD q0, 01 ; x\n");
  ASSERT_EQ(1u, analysis->reports.size());
  // Counting from zero, two spaces, LOAD and one space put q0 at 7; its length is 2, not the 10
  // bytes of "q0, 01 ; x" up to the line end.
  EXPECT_EQ(7u, analysis->reports[0].column);
  EXPECT_EQ(2u, analysis->reports[0].length);
}

TEST(Analysis, AssemblyInMemoryGivesEachStatementsPlaceWordAndInstruction) {
  const RunFacts facts = assemble_in_memory(
      "CONSTANT k, 05\r\n"
      "\r\n"
      "top: ADD s2, k\n"
      "     ADDRESS 10\r"
      "     JUMP NZ, top\n");
  ASSERT_TRUE(facts.reports.empty());
  ASSERT_EQ(4u, facts.statements.size());
  const StatementFact& add = facts.statements[1];
  EXPECT_EQ(3u, add.line);
  EXPECT_EQ(std::optional<std::uint8_t>(0x00), add.address);
  ASSERT_TRUE(add.word && add.instruction);
  EXPECT_EQ(*add.word, isa::encode_word(*add.instruction));
  EXPECT_EQ(isa::Operation::add, add.instruction->operation);
  EXPECT_EQ(2u, add.instruction->x);
  EXPECT_EQ(5u, add.instruction->value);
  EXPECT_FALSE(facts.statements[0].word);
  EXPECT_FALSE(facts.statements[2].word);
  const StatementFact& jump = facts.statements[3];
  EXPECT_EQ(5u, jump.line);
  // ADDRESS 10 moves the next statement to 0x10, while the ADDRESS statement itself gets no word.
  EXPECT_EQ(std::optional<std::uint8_t>(0x10), jump.address);
  ASSERT_TRUE(jump.instruction);
  EXPECT_EQ(isa::Condition::nz, jump.instruction->condition);
  EXPECT_EQ(0x00u, jump.instruction->value);

  // A run that stops early still tells where its statements are.
  const RunFacts failed = assemble_in_memory("  LOAD s0, 01\n  LOD s0\n");
  ASSERT_EQ(1u, failed.reports.size());
  EXPECT_EQ(2u, failed.reports[0].line);
  ASSERT_EQ(2u, failed.statements.size());
  // The run stops at LOD, so even the correct LOAD before it is listed with its place but without
  // a word.
  EXPECT_FALSE(failed.statements[0].word);
  EXPECT_EQ(0u, failed.end_byte_line);
  EXPECT_EQ(2u, assemble_in_memory("  LOAD s0, 01\r\n  JUMP 00\x1a  LOD s1\n").end_byte_line);
}

TEST(Analysis, GivesFieldsAddressesWordsAndNames) {
  const auto analysis = analyse(
      "CONSTANT k, 05 ; five\n"
      "\n"
      "NAMEREG s2, total\r\n"
      "top:  ADD  total , k\n"
      "      OUTPUT total, (total)\n"
      "      JUMP NZ, top\n");
  ASSERT_TRUE(analysis->reports.empty());
  EXPECT_EQ(6, analysis->passes_done);
  ASSERT_EQ(5u, analysis->statements.size());
  const Statement& add = analysis->statements[2];
  // Unlike StatementFact, Statement counts lines from zero: "top:  ADD  total , k" is the fourth
  // line, so 3.
  EXPECT_EQ(3u, add.line);
  EXPECT_EQ(0u, add.fields.label.offset);
  // The label field is "top" without its colon; ADD starts at 6, total at 11 and k at 19, each
  // after the spaces before it.
  EXPECT_EQ(3u, add.fields.label.length);
  EXPECT_EQ(6u, add.fields.instruction.offset);
  EXPECT_EQ(11u, add.fields.operand1.offset);
  EXPECT_EQ(19u, add.fields.operand2.offset);
  EXPECT_EQ(std::optional<std::uint8_t>(0x00), add.address);
  ASSERT_TRUE(add.word && add.instruction);
  EXPECT_EQ(*add.word, isa::encode_word(*add.instruction));
  EXPECT_FALSE(analysis->statements[0].word);
  EXPECT_EQ("total", analysis->field(add, Field::operand1));
  EXPECT_EQ("s2", analysis->op1_value(add));
  EXPECT_EQ("05", analysis->op2_value(add));

  // total: defined on line 2, then used on lines 3 and 4 (twice, once inside the brackets).
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (const Occurrence& occurrence : analysis->occurrences) {
    const Symbol& symbol = analysis->symbols[occurrence.symbol];
    if (symbol.name == "total") {
      EXPECT_EQ("s2", symbol.value);
      places.emplace_back(occurrence.line, occurrence.span.offset);
    }
  }
  EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t>>{{2, 12}, {3, 11}, {4, 13}, {4, 21}}),
            places);
  ASSERT_TRUE(analysis->formatted.has_value());
  EXPECT_NE(std::string::npos, analysis->formatted->find("top:"));
}

TEST(Analysis, StopsWhereTheAssemblerStops) {
  const auto analysis = analyse("  LOAD s0, nothing\n  JUMP 10\n");
  // passes_done stays at 3 when the run fails on the undefined name, and a failed run keeps
  // neither formatting nor symbols.
  EXPECT_EQ(3, analysis->passes_done);
  EXPECT_TRUE(analysis->failed);
  EXPECT_FALSE(analysis->formatted.has_value());
  EXPECT_TRUE(analysis->symbols.empty());
  EXPECT_EQ(2u, analysis->statements.size()) << "pass 1 saw every line";

  const auto empty = analyse("");
  // Empty text has no statements yet still gets a report.
  EXPECT_TRUE(empty->statements.empty());
  EXPECT_FALSE(empty->reports.empty());
}

}  // namespace
}  // namespace rovan::lsp
