// A read-only file left where a run writes: Linux removes or replaces it, since that is the
// folder's business and not the file's, and so must Windows, which heeds the attribute. The
// assembler deletes it in its clean-up and writes a new file; the tools put their new file in its
// place, read-only in its turn as the tools keep the mode on Linux.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using rovan::testing::ProcessOutcome;
using rovan::testing::read_file;
using rovan::testing::run_program;
using rovan::testing::write_file;

std::wstring wide(const std::string& name) {
  return std::wstring(name.begin(), name.end());
}

void make_read_only(const std::string& name) {
  ASSERT_TRUE(::SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_READONLY)) << name;
}

bool is_read_only(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

TEST(ReadOnlyOutput, IsReplacedByTheAssemblerAsOnLinux) {
  rovan::testing::ScratchDir scratch;
  for (const char* name : {"ROM_form.coe", "ROM_form.vhd"})
    write_file(name, read_file(fs::path(ROVAN_EXAMPLES_DIR) / name));
  write_file("prog.rvn", "start: LOAD s0, 01\r\nJUMP start\r\n");
  ASSERT_EQ(0, run_program(ROVAN_EXE, {"prog"}).status);
  const char* const deleted[] = {"pass1.dat", "constant.txt", "labels.txt", "prog.log", "prog.coe",
                                 "prog.fmt",  "prog.hex",     "prog.dec",   "prog.vhd"};
  for (const char* name : deleted)
    make_read_only(name);
  write_file("prog.rvn", "start: LOAD s0, 02\r\nJUMP start\r\n");

  const ProcessOutcome outcome = run_program(ROVAN_EXE, {"prog"});

  EXPECT_EQ(0, outcome.status) << outcome.out;
  EXPECT_EQ("", outcome.err);
  EXPECT_EQ("0002\r\n8100\r\n", read_file("prog.hex").substr(0, 12));
  for (const char* name : deleted)
    EXPECT_FALSE(is_read_only(name)) << name << " is a new file, made as every new file is";
}

TEST(ReadOnlyOutput, IsReplacedByTheToolsAndStaysReadOnly) {
  struct Writer {
    const char* executable;
    const char* option;
  };
  rovan::testing::ScratchDir scratch;
  write_file("p.hex", "8100\r\n");  // JUMP 00
  for (const Writer writer : {Writer{ROVAN_DIS_EXE, "-o"}, Writer{ROVAN_SIM_EXE, "--vcd"}}) {
    SCOPED_TRACE(writer.executable);
    ASSERT_EQ(0, run_program(writer.executable, {writer.option, "fresh.out", "p.hex"}).status);
    write_file("kept.out", "earlier");
    make_read_only("kept.out");

    const ProcessOutcome outcome =
        run_program(writer.executable, {writer.option, "kept.out", "p.hex"});

    EXPECT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(read_file("fresh.out"), read_file("kept.out"));
    EXPECT_TRUE(is_read_only("kept.out"));
    ::SetFileAttributesW(L"kept.out", FILE_ATTRIBUTE_NORMAL);
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp"))
          << "left behind: " << entry.path();
    fs::remove("fresh.out");
  }
}

}  // namespace
