// A file that another program holds open cannot be replaced on Windows: the platform says so
// with the error of its Linux counterpart, and the file and the new one both stay as they were,
// for the caller to report and clean up.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>

#include "platform/platform.h"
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

}  // namespace
}  // namespace rovan::platform
