// A file that another program holds open cannot be replaced on Windows: the platform says so
// with the error of its Linux counterpart, and the file and the new one both stay as they were,
// for the caller to report and clean up; the tools then end with status 2 naming the file, and
// leave no temporary file.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "support/process.h"
#include "support/scratch.h"

namespace rovan::platform {
namespace {

using rovan::testing::read_file;
using rovan::testing::write_file;

TEST(HeldFile, IsNotReplacedWhileAnotherProgramHoldsIt) {
  rovan::testing::ScratchDir scratch;
  write_file("out.rvn", "old");
  write_file("out.rvn.tmp", "new");
  // As an editor holds a file it has open: shared for reading, not for deletion or renaming.
  const HANDLE held = ::CreateFileW(L"out.rvn", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  errno = 0;
  EXPECT_FALSE(replace_file("out.rvn.tmp", "out.rvn"));
  EXPECT_TRUE(errno == EBUSY || errno == EACCES) << errno;
  ::CloseHandle(held);
  EXPECT_EQ("old", read_file("out.rvn"));
  EXPECT_EQ("new", read_file("out.rvn.tmp"));
  EXPECT_TRUE(replace_file("out.rvn.tmp", "out.rvn"));
  EXPECT_EQ("new", read_file("out.rvn"));
}

TEST(HeldFile, AToolEndsWithStatus2NamingItAndLeavesNoTemporary) {
  struct Writer {
    const char* executable;
    const char* option;
  };
  rovan::testing::ScratchDir scratch;
  write_file("p.hex", "8100\r\n");  // JUMP 00
  for (const Writer writer : {Writer{ROVAN_DIS_EXE, "-o"}, Writer{ROVAN_SIM_EXE, "--vcd"}}) {
    write_file("held.out", "earlier");
    const HANDLE held = ::CreateFileW(L"held.out", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const rovan::testing::ProcessOutcome outcome =
        rovan::testing::run_program(writer.executable, {writer.option, "held.out", "p.hex"});
    ::CloseHandle(held);
    EXPECT_EQ(2, outcome.status) << writer.executable;
    EXPECT_NE(std::string::npos, outcome.err.find("held.out: error: cannot write: "))
        << outcome.err;
    EXPECT_EQ("earlier", read_file("held.out"));
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
      EXPECT_FALSE(entry.path().filename().string().starts_with(".rovan-")) << entry.path();
  }
}

}  // namespace
}  // namespace rovan::platform
