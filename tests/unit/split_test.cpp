/*
 * Checks pass 1. split_line cuts one source line into label, instruction, two operands and
 * comment. split_source reads the file held in run.source, echoes its lines to the console and
 * writes a pass1.dat record for each line that is not empty. Expected records are built with
 * pass_record rather than spelled out.
 */
#include "front/split.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/run.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::crlf;
using testing::pass_record;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

TEST(SplitLine, CutsLabelInstructionOperandsAndComment) {
  struct Fields {
    const char* label;
    const char* instruction;
    const char* operand1;
    const char* operand2;
    const char* comment;
  };
  struct Case {
    const char* line;
    Fields fields;
  };
  // The cases pin the cutting rules. The first colon ends the label, spaces and all ('LOAD s0 :
  // x', 'a:b:c'). Only the first comma splits the operands, so 'b, c' stays whole. A comma with no
  // blank before it stays in the instruction ('LOAD,s0', ',x'). A semicolon starts the comment
  // even ahead of colons and commas. Fields lose their surrounding blanks and tabs but keep inner
  // ones, while the comment keeps its trailing blanks.
  const Case cases[] = {
      {"loop: LOAD s0, 05 ;start", {"loop", "LOAD", "s0", "05", ";start"}},
      {"JUMP NZ, loop", {"", "JUMP", "NZ", "loop", ""}},
      {"RETURN", {"", "RETURN", "", "", ""}},
      {"start:", {"start", "", "", "", ""}},
      {"; only a comment", {"", "", "", "", "; only a comment"}},
      {"load S0,05", {"", "load", "S0", "05", ""}},
      {"LOAD,s0", {"", "LOAD,s0", "", "", ""}},
      {"OUTPUT s1, (s2) ; out: x, y", {"", "OUTPUT", "s1", "(s2)", "; out: x, y"}},
      {"LOAD s0 : x", {"LOAD s0", "x", "", "", ""}},
      {"CONSTANT a, b, c", {"", "CONSTANT", "a", "b, c", ""}},
      {"\tADD\ts1,\ts2", {"", "ADD", "s1", "s2", ""}},
      {"  loop  :LOAD s0, 01", {"loop", "LOAD", "s0", "01", ""}},
      {"ADD s1\t,  s2  ;  trailing  ", {"", "ADD", "s1", "s2", ";  trailing  "}},
      {"ADD s1 extra, s2", {"", "ADD", "s1 extra", "s2", ""}},
      {"ADD\t s1", {"", "ADD", "s1", "", ""}},
      {"ADD s1\tx", {"", "ADD", "s1\tx", "", ""}},
      {" \t ", {"", "", "", "", ""}},
      {"a:b:c", {"a", "b:c", "", "", ""}},
      {";:,", {"", "", "", "", ";:,"}},
      {",x", {"", ",x", "", "", ""}},
      {"SR0 , s1", {"", "SR0", "", "s1", ""}},
  };
  for (const Case& c : cases) {
    const Record record = split_line(c.line);
    EXPECT_EQ(c.fields.label, record.label) << c.line;
    EXPECT_EQ(c.fields.instruction, record.instruction) << c.line;
    EXPECT_EQ(c.fields.operand1, record.operand1) << c.line;
    EXPECT_EQ(c.fields.operand2, record.operand2) << c.line;
    EXPECT_EQ(c.fields.comment, record.comment) << c.line;
  }
}

TEST(SplitSource, EchoesNonEmptyLinesAndWritesOneRecordEach) {
  ScratchDir scratch;
  // Every kind of line end, a blanks-only line, tabs, a comment with trailing blanks,
  // and a byte 26 in mid-line that ends the source.
  write_file("prog.rvn",
             "start: LOAD s0, 05 ; go  \r\n"
             "\r\n"
             "\tADD\ts1,\ts2\n"
             "   \t \r"
             "JUMP NZ, start\n\r"
             "; done\x1a never read\r\n");
  // Each line that is not empty is echoed with its line end printed as \n. The blanks-only line is
  // echoed and gets an all-empty record, and nothing after byte 26 is read.
  std::ostringstream console;
  rovan::Run run(console);
  run.source = std::make_unique<InputFile>("prog.rvn");
  split_source(run);

  EXPECT_EQ(
      "PASS 1 - Reading input RVN file\n"
      "\n"
      "start: LOAD s0, 05 ; go  \n"
      "\tADD\ts1,\ts2\n"
      "   \t \n"
      "JUMP NZ, start\n"
      "; done\n",
      console.str());
  // A lone \r ends a line just as \r\n and \n do. The \n\r after the JUMP line adds neither an
  // echo nor a record.
  EXPECT_EQ(pass_record(PassFile::pass1, {"start", "LOAD", "s0", "05", "; go  "}) +
                pass_record(PassFile::pass1, {"", "ADD", "s1", "s2", ""}) +
                pass_record(PassFile::pass1, {"", "", "", "", ""}) +
                pass_record(PassFile::pass1, {"", "JUMP", "NZ", "start", ""}) +
                pass_record(PassFile::pass1, {"", "", "", "", "; done"}),
            read_file("pass1.dat"));
  // split_source gives up run.source once it is done.
  EXPECT_EQ(nullptr, run.source);
}

TEST(SplitSource, LastLineWithoutLineEndKeepsAllItsCharacters) {
  ScratchDir scratch;
  // The two empty lines before RETURN add no record.
  write_file("prog.rvn", "\n\nRETURN");
  std::ostringstream console;
  rovan::Run run(console);
  run.source = std::make_unique<InputFile>("prog.rvn");
  split_source(run);
  EXPECT_EQ(pass_record(PassFile::pass1, {"", "RETURN", "", "", ""}), read_file("pass1.dat"));
}

TEST(SplitSource, OnlyLineEndsLeaveAnEmptyPassFile) {
  ScratchDir scratch;
  // The console shows only the header and its blank line, and the pass file reads back empty.
  write_file("prog.rvn", "\r\n\r\n\n\x1a");
  std::ostringstream console;
  rovan::Run run(console);
  run.source = std::make_unique<InputFile>("prog.rvn");
  split_source(run);
  EXPECT_EQ("PASS 1 - Reading input RVN file\n\n", console.str());
  EXPECT_EQ("", read_file("pass1.dat"));
}

}  // namespace
}  // namespace rovan
