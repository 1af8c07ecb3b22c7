// The rule for the files rovan-dis and rovan-sim write, where only a POSIX system can show it:
// links at the name, the mode of the file, a full disk, every interrupt signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/signals.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/tools_under_test.h"

// posix_spawn below passes this, so the child gets the test's own environment.
extern char** environ;

namespace rovan::testing {
namespace {

namespace fs = std::filesystem;

TEST(OutputRule, ALinkAtTheNameIsReplacedNeverFollowed) {
  for (const Writer& writer : kWriters) {
    ScratchDir scratch;
    write_file("p.hex", kHalts);
    write_file("victim.txt", "not yours");
    fs::create_symlink("victim.txt", "out");
    fs::create_symlink("missing/nowhere", "dangling");
    // A link to a file that exists and one to nowhere: after each write the name must be a regular
    // file of its own.
    for (const char* name : {"out", "dangling"}) {
      EXPECT_EQ(0, write_with(writer, name).status) << name;
      EXPECT_FALSE(fs::is_symlink(name)) << name;
      EXPECT_TRUE(fs::is_regular_file(name)) << name;
    }
    // The file the link pointed at was never written through the link.
    EXPECT_EQ("not yours", read_file("victim.txt"));
    EXPECT_TRUE(temporaries().empty());
  }
}

TEST(OutputRule, ModeOfANewFileOrOfTheFileReplaced) {
  // With umask 027 a new file is expected as 0666 without the bits 027, which is 0640.
  const mode_t umask_before = ::umask(027);
  for (const Writer& writer : kWriters) {
    ScratchDir scratch;
    write_file("p.hex", kHalts);
    ASSERT_EQ(0, write_with(writer, "new").status);
    write_file("kept", "earlier");
    // 0604 keeps the read bit for others that umask 027 would strip, so the check on "kept" shows
    // the earlier file's mode is carried over rather than made anew.
    ASSERT_EQ(0, ::chmod("kept", 0604));
    ASSERT_EQ(0, write_with(writer, "kept").status);
    struct stat status {};
    ASSERT_EQ(0, ::stat("new", &status));
    EXPECT_EQ(0640u, status.st_mode & 0777);
    ASSERT_EQ(0, ::stat("kept", &status));
    EXPECT_EQ(0604u, status.st_mode & 0777);
    EXPECT_NE("earlier", read_file("kept"));
  }
  ::umask(umask_before);
}

TEST(OutputRule, AFullDiskLeavesTheEarlierFileWithTheReason) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchDir scratch;
  // 64 KiB is far less than the dump of a million steps of kEndless, so the write runs out of
  // space.
  SmallDisk disk(scratch.path() / "disk", "64k");
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.refusal();
  write_file("p.hex", kEndless);
  write_file("disk/run.vcd", "earlier");
  const ProcessOutcome outcome =
      run_program(ROVAN_SIM_EXE, {"-n", "1000000", "--vcd", "disk/run.vcd", "p.hex"});
  EXPECT_EQ(2, outcome.status);
  EXPECT_EQ("disk/run.vcd: error: cannot write: No space left on device\n", outcome.err);
  EXPECT_EQ("earlier", read_file("disk/run.vcd"));
  // The temporary would sit beside the output, in the disk folder, so temporaries() is asked
  // there.
  InFolder in_disk("disk");
  EXPECT_TRUE(temporaries().empty());
}

TEST(OutputRule, AnInterruptedRunLeavesTheEarlierFileAndNoTemporary) {
  for (const int signal : platform::kInterruptSignals) {
    ScratchDir scratch;
    write_file("p.hex", kEndless);
    write_file("run.vcd", "earlier");
    // A step count so large the run cannot end on its own before the signal arrives.
    const std::vector<std::string> arguments = {ROVAN_SIM_EXE, "-n",      "1000000000000",
                                                "--vcd",       "run.vcd", "p.hex"};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(0, ::posix_spawn(&pid, ROVAN_SIM_EXE, nullptr, nullptr, argv.data(), environ));
    // The run is writing once its temporary file is there and has grown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const std::vector<std::string> names = temporaries();
      // Exactly one temporary of over 100000 bytes means the dump is being written; the loop polls
      // every 5 ms and gives up after 20 seconds.
      if (names.size() == 1 && fs::file_size(names[0]) > 100000)
        break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no dump being written";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(0, ::kill(pid, signal));
    int status = 0;
    // The status must report death by that same signal, not an exit, and the earlier file and
    // folder must be left as they were.
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ("earlier", read_file("run.vcd")) << signal;
    EXPECT_TRUE(temporaries().empty()) << signal;
  }
}

}  // namespace
}  // namespace rovan::testing
