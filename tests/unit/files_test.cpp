/*
 * Tests the file layer in several parts. Text-line reading is checked for its line endings, the
 * byte-26 end marker and the line-length limit. Operating-system errors are mapped to failure
 * numbers, both from a table and through real refusals on disk. Further tests cover CRLF line
 * output, the tagged record layout of the pass files, and the in-memory file store. Most tests run
 * inside a ScratchDir, build input with write_file and read back through InputFile or read_file.
 * Thousands of lines of varied length are written so that tags and line ends fall at many buffer
 * offsets.
 */
#include "model/files.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "isa/limits.h"
#include "model/failure.h"
#include "model/memory_files.h"
#include "model/record.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::failure_of;
using testing::pass_record;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

// Writes the bytes to a file named input and reads text lines until at_end. The do-while reads at
// least one line, so an empty file would raise the read-past-end failure; every caller passes at
// least one byte.
std::vector<std::string> lines_of(const std::string& bytes) {
  write_file("input", bytes);
  // Opened after write_file has finished, so the reader sees the complete content.
  InputFile in("input");
  std::vector<std::string> lines;
  do {
    lines.push_back(read_text_line(in));
  } while (!in.at_end());
  return lines;
}

using Lines = std::vector<std::string>;

// A CR and an LF each end a line, so CRLF yields an empty line between two lines. A final line end
// adds no empty line. Byte 26 ends the file even in mid-line, and nothing after it is returned.
// Tabs and form feeds stay in the line.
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

/// The line reader as a byte at a time: each line ends at a CR or LF, the file at a byte 26.
Lines lines_byte_by_byte(std::string_view bytes) {
  // When there is no byte 26, find returns npos and substr keeps the whole view, because substr
  // clamps the count.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  Lines lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' || bytes[i] == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(bytes[i]);
    }
  }
  // A last line without a line end still counts, and an empty input yields one empty line.
  if (bytes.empty() || (bytes.back() != '\r' && bytes.back() != '\n'))
    lines.push_back(line);
  return lines;
}

// Compares the real reader with lines_byte_by_byte on about 300 000 bytes of pseudo-random lines.
// This puts line ends, CRLF pairs and byte 26 at many offsets relative to the read buffer.
TEST(ReadTextLine, LinesOfEveryLengthAcrossBufferBoundaries) {
  ScratchDir scratch;
  // Lines of 0 to 40 bytes, high bytes and control bytes included, over several buffers.
  std::string bytes;
  unsigned seed = 7;
  const std::string_view alphabet("ab \t\x80\xff\x1b\x19\x01;:,", 12);
  while (bytes.size() < 300'000) {
    // A linear congruential step from a fixed seed, so every run produces the same bytes.
    seed = seed * 1103515245 + 12345;
    // Line lengths run from 0 to 40, taken from the upper bits of the state.
    const std::size_t length = (seed >> 16) % 41;
    for (std::size_t i = 0; i < length; ++i)
      bytes.push_back(alphabet[(seed >> (i % 16)) % alphabet.size()]);
    // Bits 8 and up choose CRLF, LF or CR for the line end.
    bytes.append((seed >> 8) % 3 == 0 ? "\r\n" : ((seed >> 8) % 3 == 1 ? "\n" : "\r"));
  }
  EXPECT_EQ(lines_byte_by_byte(bytes), lines_of(bytes));
  // A tail without a line end must come back as a last line.
  EXPECT_EQ(lines_byte_by_byte(bytes + "tail"), lines_of(bytes + "tail"));
  // Byte 26 is inserted at offset 200 003, and everything after it must be ignored.
  const std::string cut = bytes.substr(0, 200'003) + "\x1a" + bytes.substr(200'003);
  EXPECT_EQ(lines_byte_by_byte(cut), lines_of(cut));
  // Runs of 1 to 17 bytes of value 0x1B come before the end marker. These bytes must come back as
  // text, and the 20 bytes after the marker must not appear.
  for (std::size_t length = 1; length <= 17; ++length) {
    EXPECT_EQ(Lines{std::string(length, '\x1b')},
              lines_of(std::string(length, '\x1b') + "\x1a" + std::string(20, 'y')));
  }
}

// A line of exactly isa::kLongestLine bytes is accepted whole. One byte more raises
// kOutOfStringSpace instead of cutting the line.
TEST(ReadTextLine, ALineMayFillTheTextStorageButNotExceedIt) {
  ScratchDir scratch;
  write_file("full", std::string(isa::kLongestLine, 'x') + "\r\nnext");
  InputFile full("full");
  EXPECT_EQ(isa::kLongestLine, read_text_line(full).size());
  // The CRLF after the full line yields an empty line, as in the first test.
  EXPECT_EQ("", read_text_line(full));
  EXPECT_EQ("next", read_text_line(full));

  write_file("over", std::string(isa::kLongestLine + 1, 'x'));
  InputFile over("over");
  EXPECT_EQ(kOutOfStringSpace, failure_of([&] { read_text_line(over); }));
}

// Reading from an empty file, or from one whose first byte is 26, raises kReadPastEnd. The second
// file already reports at_end before any read.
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

// The same errno maps to different numbers depending on the access. For example, ENOENT is
// kFileNotFound for read and remove but kPathNotFound for write, and EACCES is kPermissionDenied
// for read but kPathAccessError for write.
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

// Exercises the mapping through real calls. A missing folder on read gives kFileNotFound, a plain
// file used as a folder gives kPathNotFound, and a 300-byte name gives kBadFileName. A folder
// opened, written or removed as a file gives kPathAccessError. Removing a missing file returns
// false rather than failing.
TEST(FileLayer, RealRefusalsGiveTheirNumbers) {
  ScratchDir scratch;
  write_file("plain", "x");
  std::filesystem::create_directory("folder");
  EXPECT_EQ(kFileNotFound, failure_of([] { InputFile in("missing"); }));
  EXPECT_EQ(kFileNotFound, failure_of([] { InputFile in("no-such-dir/file"); }));
  EXPECT_EQ(kPathNotFound, failure_of([] { InputFile in("plain/file"); }));
  EXPECT_EQ(kPathAccessError, failure_of([] { InputFile in("folder"); }));
  EXPECT_EQ(kBadFileName, failure_of([] { InputFile in(std::string(300, 'n')); }));
  EXPECT_FALSE(disk_files().remove("missing"));
  EXPECT_TRUE(disk_files().remove("plain"));
  EXPECT_FALSE(std::filesystem::exists("plain"));
  EXPECT_EQ(kPathAccessError, failure_of([] { disk_files().remove("folder"); }));
  EXPECT_EQ(kPathAccessError, failure_of([] { OutputFile out("folder"); }));
  EXPECT_EQ(kPathNotFound, failure_of([] { OutputFile out("no-such-dir/file"); }));
  // The refused remove and the refused OutputFile both leave the folder in place.
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

// write_line appends CRLF and keeps trailing spaces; an empty line still gets its CRLF.
TEST(OutputFile, EndsEveryLineWithCrLfAndKeepsTrailingBlanks) {
  ScratchDir scratch;
  {
    OutputFile out("out");
    out.write_line("a  ");
    out.write_line("");
    // close is called before read_file, so the content is complete when the test reads it back.
    out.close();
  }
  EXPECT_EQ("a  \r\n\r\n", read_file("out"));
}

// The pass4 layout writes its fields in this order: address, label, instruction, operand1, its
// value, operand2, its value, comment. The address is the sixth value of the Record initializer,
// and the last two values are not written at all.
TEST(Record, WritesTagsInTheLayoutOfEachPassFile) {
  ScratchDir scratch;
  Record record{"loop", "LOAD", "s0", "05",          "; start ",
                "0A",   "s0",   "05", "LOAD s0, 05", "LOAD s0, 05"};
  {
    OutputFile out("pass4.dat");
    write_record(out, record, PassFile::pass4);
    out.close();
  }
  EXPECT_EQ(testing::pass_record(PassFile::pass4,
                                 {"0A", "loop", "LOAD", "s0", "s0", "05", "05", "; start "}),
            read_file("pass4.dat"));
}

// Values with leading or trailing spaces and embedded commas come back unchanged. A default Record
// writes empty values, and reading it brings the file to its end.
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
  Record back;
  read_record(in, PassFile::pass5, back);
  EXPECT_EQ(record.label, back.label);
  EXPECT_EQ(record.operand1, back.operand1);
  EXPECT_EQ(record.operand2, back.operand2);
  EXPECT_EQ(record.comment, back.comment);
  EXPECT_EQ(record.formatted, back.formatted);
  EXPECT_EQ(record.logformat, back.logformat);
  // One record is still unread, so the file is not yet at its end.
  EXPECT_FALSE(in.at_end());
  read_record(in, PassFile::pass5, back);
  EXPECT_EQ("", back.comment);
  EXPECT_TRUE(in.at_end());
}

// In pass1 each tag is 12 bytes. A line shorter than its tag gives kBadTextOperation. A file that
// ends before all the tags of a record gives kReadPastEnd.
TEST(Record, DamagedFilesFailWithTheirNumbers) {
  ScratchDir scratch;
  write_file("short.dat", "      LABEL-x\r\nINSTR\r\n");
  write_file("cut.dat", "      LABEL-x\r\nINSTRUCTION-\r\n");
  Record record;
  InputFile short_line("short.dat");
  EXPECT_EQ(kBadTextOperation,
            failure_of([&] { read_record(short_line, PassFile::pass1, record); }));
  InputFile cut("cut.dat");
  EXPECT_EQ(kReadPastEnd, failure_of([&] { read_record(cut, PassFile::pass1, record); }));
}

// read_record drops the first 12 bytes of each line without looking at them and keeps the rest as
// the value. So any filler works as a tag, and a line of exactly 12 bytes gives an empty value.
TEST(Record, TheTagIsDroppedWhateverItHolds) {
  ScratchDir scratch;
  write_file("pass1.dat", testing::crlf({"xxxxxxxxxxxxa", "yyyyyyyyyyyy", "zzzzzzzzzzzzb",
                                         "............c", "------------;d"}));
  InputFile in("pass1.dat");
  Record record;
  read_record(in, PassFile::pass1, record);
  EXPECT_EQ("a", record.label);
  EXPECT_EQ("", record.instruction);
  EXPECT_EQ("b", record.operand1);
  EXPECT_EQ("c", record.operand2);
  EXPECT_EQ(";d", record.comment);
}

}  // namespace
}  // namespace rovan

namespace rovan {
namespace {

// 5000 pass5 records are written with values of 0 to 36 bytes. ASSERT stops at the first mismatch,
// so one shifted tag does not flood the output.
TEST(Record, ManyRecordsReadBackAcrossBufferBoundaries) {
  testing::ScratchDir scratch;
  std::vector<Record> written;
  {
    OutputFile out("pass5.dat");
    for (int i = 0; i < 5000; ++i) {
      // Values of varied length move the tags to every offset of the read buffer.
      const std::string value(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
      written.push_back({value, "I", value + "x", "", ";" + value, "0A", "", value, "F", "G"});
      write_record(out, written.back(), PassFile::pass5);
    }
    out.close();
  }
  InputFile in("pass5.dat");
  Record back;
  for (const Record& expected : written) {
    read_record(in, PassFile::pass5, back);
    ASSERT_EQ(expected.label, back.label);
    ASSERT_EQ(expected.operand1, back.operand1);
    ASSERT_EQ(expected.comment, back.comment);
    ASSERT_EQ(expected.op2_value, back.op2_value);
  }
  // After the last expected record nothing is left to read.
  EXPECT_TRUE(in.at_end());
}

}  // namespace
}  // namespace rovan

namespace rovan {
namespace {

// write_line joins its two arguments into one line. The 700 KiB value must arrive whole, between
// the short lines written before and after it.
TEST(OutputFile, LinesLongerThanItsBufferArriveWhole) {
  testing::ScratchDir scratch;
  const std::string long_value(700 * 1024, 'v');
  {
    OutputFile out("out");
    out.write_line("short");
    out.write_line("tag-", long_value);
    out.write_line("last");
    out.close();
  }
  EXPECT_EQ("short\r\ntag-" + long_value + "\r\nlast\r\n", testing::read_file("out"));
}

}  // namespace
}  // namespace rovan

namespace rovan {
namespace {

// MemoryFiles gives the same failure numbers as the disk for a missing file and for a second
// writer. Written content is visible through find before the writer closes, and an open reader
// keeps its content after remove.
TEST(MemoryFiles, FailsAsTheDiskDoesForTheSameNames) {
  MemoryFiles files;
  EXPECT_EQ(kFileNotFound, testing::failure_of([&] { InputFile in("missing", files); }));
  EXPECT_FALSE(files.remove("missing"));
  {
    OutputFile out("taken", files);
    out.write_line("a");
    // A second writer on a name that is still being written is refused with kPathAccessError.
    EXPECT_EQ(kPathAccessError, testing::failure_of([&] { OutputFile again("taken", files); }));
  }
  ASSERT_NE(nullptr, files.find("taken"));
  EXPECT_EQ("a\r\n", *files.find("taken")) << "a file left unclosed keeps what was written";
  // The reader is opened before remove, so it must still see the content that was written.
  InputFile in("taken", files);
  EXPECT_TRUE(files.remove("taken"));
  EXPECT_EQ("a", read_text_line(in)) << "a file deleted while open still reads";
  // After remove the store holds no files.
  EXPECT_TRUE(files.all().empty());
}

// Both store settings are turned on, and 100 000 lines are written, far above the 1000 passed to
// move_large_files_out. The named file must read back identically through two interleaved readers
// and keep all its bytes. The other file, read to its end, must be gone once its reader closes.
TEST(MemoryFiles, AFileMovedOutOfMemoryReadsAsOneKeptIn) {
  MemoryFiles files;
  files.move_large_files_out(1000);
  files.drop_files_once_read({"kept"});
  std::string expected;
  for (const char* name : {"kept", "dropped"}) {
    OutputFile out(name, files);
    for (int i = 0; i < 100000; ++i)
      out.write_line("line " + std::to_string(i));
  }
  for (int i = 0; i < 100000; ++i)
    expected += "line " + std::to_string(i) + "\r\n";
  const auto read_line = [](InputFile& in) {
    std::string line;
    // With 0 as the second argument the line comes back whole, as the ASSERTs below expect.
    in.read_tagged_line(line, 0);
    return line;
  };
  {
    // Two readers of one file, each a buffer ahead of the other in turn.
    InputFile first("kept", files);
    InputFile second("kept", files);
    // Reads alternate between the two readers of one file, so each reader refills its buffer while
    // the other is in the middle of its own.
    for (int i = 0; i < 100000; ++i) {
      ASSERT_EQ("line " + std::to_string(i), read_line(first));
      ASSERT_EQ("line " + std::to_string(i), read_line(second));
    }
    EXPECT_TRUE(first.at_end());
    InputFile dropped("dropped", files);
    // The dropped file is read to its end before its reader is destroyed at the end of the block.
    while (!dropped.at_end())
      read_line(dropped);
  }
  EXPECT_FALSE(files.has("dropped"));
  ASSERT_NE(nullptr, files.find("kept"));
  EXPECT_EQ(expected, *files.find("kept"));
  // all() holds the same content for the kept file that find returns.
  EXPECT_EQ(expected, files.all().at("kept"));
}

}  // namespace
}  // namespace rovan
