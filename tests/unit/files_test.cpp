#include "model/files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "model/failure.h"
#include "model/record.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

int failure_of(auto&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.number();
  }
  return 0;
}

std::vector<std::string> lines_of(const std::string& bytes) {
  write_file("input", bytes);
  InputFile in("input");
  std::vector<std::string> lines;
  do {
    lines.push_back(read_text_line(in));
  } while (!in.at_end());
  return lines;
}

using Lines = std::vector<std::string>;

TEST(ReadTextLine, EndsLinesAtEitherByteAndStopsAtByte26) {
  ScratchDir scratch;
  EXPECT_EQ((Lines{"a", "", "b"}), lines_of("a\r\nb"));
  EXPECT_EQ((Lines{"a", "b"}), lines_of("a\nb\n"));
  EXPECT_EQ((Lines{"a", "b"}), lines_of("a\rb\r"));
  EXPECT_EQ((Lines{"a", "", "b", ""}), lines_of("a\n\rb\n\r"));
  EXPECT_EQ((Lines{"ab"}), lines_of("ab\x1a"
                                    "cd\n"));
  EXPECT_EQ((Lines{"ab"}), lines_of("ab\n\x1a"));
  EXPECT_EQ((Lines{"x"}), lines_of("x"));
  EXPECT_EQ((Lines{"\t \f"}), lines_of("\t \f"));
}

TEST(ReadTextLine, ReadingAtTheEndIsFailure62) {
  ScratchDir scratch;
  write_file("empty", "");
  write_file("ctrl-z",
             "\x1a"
             "abc");
  InputFile empty("empty");
  EXPECT_EQ(kReadPastEnd, failure_of([&] { read_text_line(empty); }));
  InputFile ctrl_z("ctrl-z");
  EXPECT_TRUE(ctrl_z.at_end());
  EXPECT_EQ(kReadPastEnd, failure_of([&] { read_text_line(ctrl_z); }));
}

TEST(FileLayer, MapsOperatingSystemErrorsToFailureNumbers) {
  struct Case {
    int error;
    FileAccess access;
    int number;
  };
  const Case cases[] = {
      {ENOENT, FileAccess::read, kFileNotFound},
      {ENOENT, FileAccess::remove, kFileNotFound},
      {ENOENT, FileAccess::write, kPathNotFound},
      {ENOTDIR, FileAccess::read, kPathNotFound},
      {ENAMETOOLONG, FileAccess::read, kBadFileName},
      {EACCES, FileAccess::read, kPermissionDenied},
      {EACCES, FileAccess::write, kPathAccessError},
      {EPERM, FileAccess::remove, kPathAccessError},
      {EROFS, FileAccess::write, kPathAccessError},
      {EISDIR, FileAccess::remove, kPathAccessError},
      {ENOSPC, FileAccess::write, kDiskFull},
      {EMFILE, FileAccess::read, kTooManyFiles},
      {ENFILE, FileAccess::write, kTooManyFiles},
      {ENOMEM, FileAccess::read, kOutOfMemory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.number, failure_from_errno(c.error, c.access)) << "errno " << c.error;
  }
}

TEST(FileLayer, RealRefusalsGiveTheirNumbers) {
  ScratchDir scratch;
  write_file("plain", "x");
  std::filesystem::create_directory("folder");
  EXPECT_EQ(kFileNotFound, failure_of([] { InputFile in("missing"); }));
  EXPECT_EQ(kFileNotFound, failure_of([] { InputFile in("no-such-dir/file"); }));
  EXPECT_EQ(kPathNotFound, failure_of([] { InputFile in("plain/file"); }));
  EXPECT_EQ(kPathAccessError, failure_of([] { InputFile in("folder"); }));
  EXPECT_EQ(kBadFileName, failure_of([] { InputFile in(std::string(300, 'n')); }));
  EXPECT_EQ(kFileNotFound, failure_of([] { delete_file("missing"); }));
  EXPECT_EQ(kPathAccessError, failure_of([] { delete_file("folder"); }));
  EXPECT_EQ(kPathAccessError, failure_of([] { OutputFile out("folder"); }));
  EXPECT_EQ(kPathNotFound, failure_of([] { OutputFile out("no-such-dir/file"); }));
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

TEST(OutputFile, EndsEveryLineWithCrLfAndKeepsTrailingBlanks) {
  ScratchDir scratch;
  {
    OutputFile out("out");
    out.write_line("a  ");
    out.write_line("");
    out.close();
  }
  EXPECT_EQ("a  \r\n\r\n", read_file("out"));
}

TEST(Record, WritesTagsInTheLayoutOfEachPassFile) {
  ScratchDir scratch;
  Record record{"loop", "LOAD", "s0", "05",          "; start ",
                "0A",   "s0",   "05", "LOAD s0, 05", "LOAD s0, 05"};
  {
    OutputFile out("pass4.dat");
    write_record(out, record, PassFile::pass4);
    out.close();
  }
  EXPECT_EQ(
      testing::crlf({"    ADDRESS-0A", "      LABEL-loop", "INSTRUCTION-LOAD", "   OPERAND1-s0",
                     "  OP1 VALUE-s0", "   OPERAND2-05", "  OP2 VALUE-05", "    COMMENT-; start "}),
      read_file("pass4.dat"));
}

TEST(Record, ReadsBackWhatWasWrittenWithoutTrimming) {
  ScratchDir scratch;
  Record record{"l", "I", "a, b", " x", "; c  ", "00", "1", "2", "F", "G"};
  {
    OutputFile out("pass5.dat");
    write_record(out, record, PassFile::pass5);
    write_record(out, Record{}, PassFile::pass5);
    out.close();
  }
  InputFile in("pass5.dat");
  const Record back = read_record(in, PassFile::pass5);
  EXPECT_EQ(record.label, back.label);
  EXPECT_EQ(record.operand1, back.operand1);
  EXPECT_EQ(record.operand2, back.operand2);
  EXPECT_EQ(record.comment, back.comment);
  EXPECT_EQ(record.formatted, back.formatted);
  EXPECT_EQ(record.logformat, back.logformat);
  EXPECT_FALSE(in.at_end());
  const Record empty = read_record(in, PassFile::pass5);
  EXPECT_EQ("", empty.comment);
  EXPECT_TRUE(in.at_end());
}

TEST(Record, DamagedFilesFailWithTheirNumbers) {
  ScratchDir scratch;
  write_file("short.dat", "      LABEL-x\r\nINSTR\r\n");
  write_file("cut.dat", "      LABEL-x\r\nINSTRUCTION-\r\n");
  InputFile short_line("short.dat");
  EXPECT_EQ(kBadTextOperation, failure_of([&] { read_record(short_line, PassFile::pass1); }));
  InputFile cut("cut.dat");
  EXPECT_EQ(kReadPastEnd, failure_of([&] { read_record(cut, PassFile::pass1); }));
}

TEST(Record, TheTagIsDroppedWhateverItHolds) {
  ScratchDir scratch;
  write_file("pass1.dat", testing::crlf({"xxxxxxxxxxxxa", "yyyyyyyyyyyy", "zzzzzzzzzzzzb",
                                         "............c", "------------;d"}));
  InputFile in("pass1.dat");
  const Record record = read_record(in, PassFile::pass1);
  EXPECT_EQ("a", record.label);
  EXPECT_EQ("", record.instruction);
  EXPECT_EQ("b", record.operand1);
  EXPECT_EQ("c", record.operand2);
  EXPECT_EQ(";d", record.comment);
}

}  // namespace
}  // namespace rovan
