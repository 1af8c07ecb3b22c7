// The operating system's layer where its two implementations must agree: errors as Linux names
// them, files created new, only regular files read, a finished file put in place of another, a
// read-only one too.

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace rovan::platform {
namespace {

using rovan::testing::read_file;
using rovan::testing::ScratchDir;
using rovan::testing::write_file;

// Each call runs with errno cleared first, so the code checked afterwards can only come from that
// call. The text checks also cover ENOSPC and EPIPE, which no case here provokes.
TEST(Platform, ErrorsAreLinuxErrorsWithLinuxTexts) {
  ScratchDir scratch;
  write_file("file", "x");
  FileKind kind = FileKind::other;
  struct Case {
    const char* path;
    int error;
  };
  // Using a regular file as if it were a folder gives ENOTDIR, while a missing folder anywhere on
  // the path gives ENOENT.
  const Case cases[] = {
      {"missing", ENOENT},
      {"no/such/folder/file", ENOENT},
      {"file/below", ENOTDIR},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(kNoFile, open_for_reading(c.path, kind)) << c.path;
    EXPECT_EQ(c.error, errno) << c.path;
  }
  errno = 0;
  // One name of 300 characters is refused as too long, not looked up and reported missing.
  EXPECT_EQ(kNoFile, open_for_reading(std::string(300, 'n'), kind));
  EXPECT_EQ(ENAMETOOLONG, errno);
  EXPECT_EQ("No such file or directory", error_text(ENOENT));
  EXPECT_EQ("Not a directory", error_text(ENOTDIR));
  EXPECT_EQ("No space left on device", error_text(ENOSPC));
  EXPECT_EQ("Broken pipe", error_text(EPIPE));
}

TEST(Platform, CreatesOnlyWhereNothingIsAndReadsOnlyRegularFiles) {
  ScratchDir scratch;
  std::filesystem::create_directory("folder");
  write_file("taken", "kept");
  for (const char* path : {"taken", "folder"}) {
    errno = 0;
    // An existing file and an existing folder are both refused with a nonzero errno, and the check
    // below shows the refusal kept the old contents.
    EXPECT_EQ(kNoFile, create_new_file(path)) << path;
    EXPECT_NE(0, errno) << path;
  }
  EXPECT_EQ("kept", read_file("taken"));
  const FileHandle created = create_new_file("new");
  ASSERT_NE(kNoFile, created);
  EXPECT_EQ(5, platform::write_file(created, "bytes", 5));
  EXPECT_EQ(0, close_file(created));

  FileKind kind = FileKind::other;
  const FileHandle file = open_for_reading("new", kind);
  ASSERT_NE(kNoFile, file);
  EXPECT_EQ(FileKind::regular, kind);
  char bytes[8];
  // The first read returns 5 bytes though the buffer holds 8. The second returns 0, which is how
  // the end of the file shows.
  EXPECT_EQ(5, platform::read_file(file, bytes, sizeof bytes));
  EXPECT_EQ(0, platform::read_file(file, bytes, sizeof bytes));
  close_file(file);
  // A folder opens for reading too, and only the kind tells it apart from a regular file.
  const FileHandle folder = open_for_reading("folder", kind);
  ASSERT_NE(kNoFile, folder);
  EXPECT_EQ(FileKind::folder, kind);
  close_file(folder);

  EXPECT_TRUE(is_folder("folder"));
  EXPECT_FALSE(is_folder("new"));
  // remove_file returns false for a folder and leaves it in place. A second removal of the same
  // file returns false with errno set to ENOENT.
  EXPECT_FALSE(remove_file("folder"));
  EXPECT_TRUE(is_folder("folder"));
  EXPECT_TRUE(remove_file("new"));
  EXPECT_FALSE(remove_file("new"));
  EXPECT_EQ(ENOENT, errno);
}

TEST(Platform, ReplacesAFileInOneStep) {
  ScratchDir scratch;
  write_file("out.rvn", "old");
  write_file("out.rvn.tmp", "new");
  EXPECT_TRUE(replace_file("out.rvn.tmp", "out.rvn"));
  EXPECT_EQ("new", read_file("out.rvn"));
  EXPECT_FALSE(std::filesystem::exists("out.rvn.tmp"));
  // A failed replacement, here with no source file, sets errno to ENOENT and leaves the target's
  // contents as they were.
  EXPECT_FALSE(replace_file("missing", "out.rvn"));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_EQ("new", read_file("out.rvn"));
}

// Whoever may write the folder removes or replaces a file in it, whatever the file's own mode, as
// Linux has it; Windows heeds its read-only attribute, which the platform takes off.
TEST(Platform, AReadOnlyFileIsRemovedOrReplacedAsOnLinux) {
  namespace fs = std::filesystem;
  ScratchDir scratch;
  for (const char* name : {"removed", "replaced"}) {
    write_file(name, "old");
    fs::permissions(name, fs::perms::owner_read);
  }
  EXPECT_TRUE(remove_file("removed"));
  EXPECT_FALSE(fs::exists("removed"));
  write_file("replaced.tmp", "new");
  EXPECT_TRUE(replace_file("replaced.tmp", "replaced"));
  EXPECT_EQ("new", read_file("replaced"));
  EXPECT_FALSE(fs::exists("replaced.tmp"));
}

// The tools refuse to write over one of their inputs by comparing these, and limit what they read
// by the size.
TEST(Platform, FactsKnowOneFileByEachOfItsNames) {
  ScratchDir scratch;
  // Both files hold the same six bytes, so only volume and index, not contents or size, tell a.hex
  // from b.hex.
  write_file("a.hex", "0000\r\n");
  write_file("b.hex", "0000\r\n");
  std::filesystem::create_hard_link("a.hex", "hard.hex");
  std::filesystem::create_directory("folder");
  FileFacts a;
  ASSERT_TRUE(facts_of("a.hex", a));
  EXPECT_EQ(FileKind::regular, a.kind);
  EXPECT_EQ(6u, a.size);
  // The same file reached through a leading dot, a hard link and a detour through a folder must
  // give the same volume and index.
  for (const char* name : {"./a.hex", "hard.hex", "folder/../a.hex"}) {
    FileFacts same;
    ASSERT_TRUE(facts_of(name, same)) << name;
    EXPECT_TRUE(same.volume == a.volume && same.index == a.index) << name;
  }
  FileFacts b;
  ASSERT_TRUE(facts_of("b.hex", b));
  EXPECT_FALSE(b.volume == a.volume && b.index == a.index);
  FileKind kind = FileKind::other;
  const FileHandle open = open_for_reading("a.hex", kind);
  ASSERT_NE(kNoFile, open);
  FileFacts through_handle;
  // facts_of also takes an open handle and agrees with the lookup by name.
  EXPECT_TRUE(facts_of(open, through_handle));
  close_file(open);
  EXPECT_TRUE(through_handle.volume == a.volume && through_handle.index == a.index);
  FileFacts folder;
  ASSERT_TRUE(facts_of("folder", folder));
  EXPECT_EQ(FileKind::folder, folder.kind);
  FileFacts device;
  // /dev/null is used where it exists and NUL otherwise. Either one is a device, so its kind is
  // neither regular nor folder.
  ASSERT_TRUE(facts_of(std::filesystem::exists("/dev/null") ? "/dev/null" : "NUL", device));
  EXPECT_EQ(FileKind::other, device.kind);
  FileFacts missing;
  errno = 0;
  EXPECT_FALSE(facts_of("missing.hex", missing));
  EXPECT_EQ(ENOENT, errno);
}

}  // namespace
}  // namespace rovan::platform
