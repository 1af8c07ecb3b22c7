// Failures that the operating system really produces here, checked by the console and by the
// files left afterwards. (A clean-up blocked by a folder, a source that is a folder, a path
// through a file and an over-long name are golden cases under tests/cases.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/run_control.h"
#include "faults/reports.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;
using testing::InFolder;
using testing::read_file;
using testing::ScratchDir;
using testing::unexpected_failure;
using testing::up_to_pass1_heading;
using testing::write_file;

using testing::SmallDisk;

TEST(RealFault, DiskFillsUpWhilePass1Writes) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchDir scratch;
  SmallDisk disk(scratch.path() / "disk", "256k");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.refusal();
  InFolder in_disk(scratch.path() / "disk");
  ASSERT_TRUE(in_disk.entered());

  // About 80 KB of source on a 256 KB disk; its pass file would take some 340 KB.
  constexpr int kLines = 4000;
  std::string source;
  std::string full_pass1;
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "ADD s1, 02 ;n%05d", i);
    lines.emplace_back(line);
    source += lines.back() + "\r\n";
    full_pass1 += testing::pass_record(PassFile::pass1, {"", "ADD", "s1", "02", line + 11});
  }
  write_file("prog.rvn", source);
  write_file("prog.log", "left by an earlier run\r\n");

  const testing::Transcript transcript = testing::run_rovan("prog");

  EXPECT_EQ(kExitFailure, transcript.status);
  const std::string head = up_to_pass1_heading();
  const std::string tail = unexpected_failure(61);
  const std::string& console = transcript.console;
  ASSERT_GT(console.size(), head.size() + tail.size());
  EXPECT_EQ(head, console.substr(0, head.size()));
  EXPECT_EQ(tail, console.substr(console.size() - tail.size()));
  // Between them, the source lines read before the disk was full, in order.
  const std::string echoed =
      console.substr(head.size(), console.size() - head.size() - tail.size());
  std::string expected_echo;
  for (int i = 0; i < kLines && expected_echo.size() < echoed.size(); ++i)
    expected_echo += lines[static_cast<std::size_t>(i)] + "\n";
  EXPECT_EQ(expected_echo, echoed);
  EXPECT_LT(echoed.size(), source.size() - kLines) << "the disk never filled up";

  // The source is whole, the stale log went in the clean-up, and pass1.dat keeps what fitted.
  EXPECT_EQ(source, read_file("prog.rvn"));
  EXPECT_FALSE(fs::exists("prog.log"));
  const std::string pass1 = read_file("pass1.dat");
  EXPECT_FALSE(pass1.empty());
  EXPECT_LT(pass1.size(), full_pass1.size());
  EXPECT_EQ(full_pass1.substr(0, pass1.size()), pass1);
}

TEST(RealFault, ALineOf100MBStopsAtTheTextStorageLimit) {
  ScratchDir scratch;
  // A sparse file: 100 MB of zero bytes, which are ordinary text, and not one line end.
  write_file("prog.rvn", "");
  fs::resize_file("prog.rvn", 100'000'000);

  const testing::Transcript transcript = testing::run_rovan("prog");

  EXPECT_EQ(kExitFailure, transcript.status);
  EXPECT_EQ(up_to_pass1_heading() + testing::storage_exhausted(true), transcript.console);
  EXPECT_EQ("", read_file("pass1.dat"));
  EXPECT_EQ(100'000'000u, fs::file_size("prog.rvn"));
}

// A folder where a template should be opens, but its first read fails.
TEST(RealFault, TemplateThatIsAFolder) {
  struct Case {
    const char* folder;
    const char* heading;
    const char* not_written;
    const char* written;
  };
  const Case cases[] = {
      {"ROM_form.coe", "PASS 7 - Writing coefficient file 'prog.coe'.", "prog.coe", "prog.fmt"},
      {"ROM_form.vhd", "PASS 8 - Writing VHDL memory definition file 'prog.vhd'.", "prog.vhd",
       "prog.coe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ScratchDir scratch;
    write_file("prog.rvn", read_file(fs::path(ROVAN_EXAMPLES_DIR) / "demo.rvn"));
    for (const char* name : {"ROM_form.vhd", "ROM_form.coe"})
      write_file(name, read_file(fs::path(ROVAN_TEMPLATES_DIR) / name));
    fs::remove(c.folder);
    fs::create_directory(c.folder);

    const testing::Transcript transcript = testing::run_rovan("prog");

    EXPECT_EQ(kExitFailure, transcript.status);
    const std::string tail = "\n" + std::string(c.heading) + "\n\n" + unexpected_failure(75);
    ASSERT_GE(transcript.console.size(), tail.size());
    EXPECT_EQ(tail, transcript.console.substr(transcript.console.size() - tail.size()));
    EXPECT_TRUE(fs::is_directory(c.folder));
    EXPECT_FALSE(fs::exists(c.not_written));
    EXPECT_TRUE(fs::exists(c.written));
  }
}

}  // namespace
}  // namespace rovan
