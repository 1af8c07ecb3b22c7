// Refusals of the operating system that cannot be produced for real here (root reads every
// file; descriptors and memory do not run out on demand), made by the file layer's fault hook.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "app/run_control.h"
#include "faults/reports.h"
#include "model/fault_injection.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;
using testing::pass_record;
using testing::read_file;
using testing::ScratchDir;
using testing::storage_exhausted;
using testing::unexpected_failure;
using testing::up_to_pass1_heading;
using testing::write_file;

// What an earlier run left, in the order of the clean-up.
constexpr const auto& kStaleFiles = testing::kRunFiles;
constexpr int kStaleCount = sizeof kStaleFiles / sizeof kStaleFiles[0];
const std::string kStale = "left by an earlier run\r\n";
const std::string kSource = "LOAD s0, 01\r\nADD s0, 02 ; two\r\n";
const std::string kEcho = "LOAD s0, 01\nADD s0, 02 ; two\n";

/// Withdraws a fault that a failed expectation left pending, so that it strikes no other test.
struct FaultGuard {
  ~FaultGuard() { clear_fault(); }
};

/// The source and everything an earlier run left, all in the current folder.
void lay_out_earlier_run() {
  write_file("prog.rvn", kSource);
  for (const char* name : kStaleFiles)
    write_file(name, kStale);
}

struct Case {
  const char* what;
  FileCall call;
  int error;
  int skip;
  std::string console;
  int deleted;        // how many stale files, in clean-up order, the clean-up removed
  const char* pass1;  // what pass1.dat holds afterwards; nullptr when it does not exist
};

TEST(InjectedFault, EndsWithTheFailureOfItsNumberAndLeavesTheFilesSo) {
  FaultGuard guard;
  const std::string records = pass_record(PassFile::pass1, {"", "LOAD", "s0", "01", ""}) +
                              pass_record(PassFile::pass1, {"", "ADD", "s0", "02", "; two"});
  const std::string in_pass1 = up_to_pass1_heading();
  const std::string after_echo = in_pass1 + kEcho;
  const Case cases[] = {
      {"source may not be read", FileCall::open_read, EACCES, 0,
       testing::banner() + unexpected_failure(70), 0, kStale.c_str()},
      {"no descriptor left for the source", FileCall::open_read, EMFILE, 0,
       testing::banner() + unexpected_failure(67), 0, kStale.c_str()},
      {"no kernel memory to open the source", FileCall::open_read, ENOMEM, 0,
       testing::banner() + storage_exhausted(false), 0, kStale.c_str()},
      {"busy first stale file", FileCall::unlink, EBUSY, 0,
       testing::banner() + unexpected_failure(75), 0, kStale.c_str()},
      {"sixth stale file may not be deleted", FileCall::unlink, EACCES, 5,
       testing::banner() + unexpected_failure(75), 5, nullptr},
      {"read-only folder for pass1.dat", FileCall::open_write, EROFS, 0,
       in_pass1 + unexpected_failure(75), kStaleCount, nullptr},
      {"no descriptor left for pass1.dat", FileCall::open_write, ENFILE, 0,
       in_pass1 + unexpected_failure(67), kStaleCount, nullptr},
      {"source unreadable on the medium", FileCall::read, EIO, 0, in_pass1 + unexpected_failure(75),
       kStaleCount, ""},
      {"no kernel memory to read the source", FileCall::read, ENOMEM, 0,
       in_pass1 + storage_exhausted(false), kStaleCount, ""},
      {"disk full when pass1.dat is written", FileCall::write, ENOSPC, 0,
       after_echo + unexpected_failure(61), kStaleCount, ""},
      {"quota exhausted when pass1.dat is written", FileCall::write, EDQUOT, 0,
       after_echo + unexpected_failure(61), kStaleCount, ""},
      {"pass1.dat not stored on close", FileCall::close_write, EIO, 0,
       after_echo + unexpected_failure(75), kStaleCount, records.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    lay_out_earlier_run();
    inject_fault(c.call, c.error, c.skip);
    const testing::Transcript transcript = testing::run_rovan("prog");
    EXPECT_FALSE(fault_pending());
    EXPECT_EQ(c.console, transcript.console);
    EXPECT_EQ(kExitFailure, transcript.status);
    EXPECT_EQ(kSource, read_file("prog.rvn"));
    // pass1.dat, the first, may have been written anew: it is checked below.
    for (int i = 1; i < kStaleCount; ++i) {
      const bool deleted = i < c.deleted;
      EXPECT_EQ(!deleted, fs::exists(kStaleFiles[i])) << kStaleFiles[i];
      if (!deleted) {
        EXPECT_EQ(kStale, read_file(kStaleFiles[i])) << kStaleFiles[i];
      }
    }
    EXPECT_EQ(c.pass1 != nullptr, fs::exists("pass1.dat"));
    if (c.pass1 != nullptr) {
      EXPECT_EQ(c.pass1, read_file("pass1.dat"));
    }
  }
}

/// Every regular file of the current folder with its bytes.
std::map<std::string, std::string> folder_contents() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(".")) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

TEST(InjectedFault, AnInterruptedCallIsMadeAgainAndChangesNothing) {
  FaultGuard guard;
  ScratchDir plain_scratch;
  lay_out_earlier_run();
  const testing::Transcript plain = testing::run_rovan("prog");
  const auto plain_files = folder_contents();
  for (FileCall call : {FileCall::read, FileCall::write, FileCall::close_write}) {
    for (int skip = 0; skip < 3; ++skip) {
      SCOPED_TRACE(static_cast<int>(call) * 10 + skip);
      ScratchDir scratch;
      lay_out_earlier_run();
      inject_fault(call, EINTR, skip);
      const testing::Transcript interrupted = testing::run_rovan("prog");
      EXPECT_EQ(plain.console, interrupted.console);
      EXPECT_EQ(plain.status, interrupted.status);
      EXPECT_EQ(plain_files, folder_contents());
      clear_fault();
    }
  }
}

/// A whole run of the example program with the templates beside it.
void lay_out_example() {
  write_file("prog.rvn", read_file(fs::path(ROVAN_EXAMPLES_DIR) / "demo.rvn"));
  for (const char* name : {"ROM_form.vhd", "ROM_form.coe"})
    write_file(name, read_file(fs::path(ROVAN_TEMPLATES_DIR) / name));
}

// Every call of every kind that a whole run makes is failed in turn, whatever passes the run
// has: each must end the run with the report of its number and leave the inputs untouched.
TEST(InjectedFaultSweep, EveryCallOfAWholeRunCanFail) {
  FaultGuard guard;
  struct Kind {
    FileCall call;
    int error;
    int number;
  };
  const Kind kinds[] = {
      {FileCall::open_read, EIO, 75},   {FileCall::open_write, ENOSPC, 61},
      {FileCall::read, EIO, 75},        {FileCall::write, ENOSPC, 61},
      {FileCall::close_write, EIO, 75}, {FileCall::unlink, EPERM, 75},
  };
  for (const Kind& kind : kinds) {
    int struck = 0;
    for (int skip = 0; skip < 1000; ++skip) {
      SCOPED_TRACE(::testing::Message()
                   << "call " << static_cast<int>(kind.call) << ", skip " << skip);
      ScratchDir scratch;
      lay_out_example();
      const auto inputs = folder_contents();
      inject_fault(kind.call, kind.error, skip);
      const testing::Transcript transcript = testing::run_rovan("prog");
      if (fault_pending()) {
        clear_fault();
        break;
      }
      ++struck;
      const std::string report = unexpected_failure(kind.number);
      ASSERT_GE(transcript.console.size(), report.size());
      EXPECT_EQ(report, transcript.console.substr(transcript.console.size() - report.size()));
      EXPECT_EQ(kExitFailure, transcript.status);
      for (const auto& [name, bytes] : inputs)
        EXPECT_EQ(bytes, read_file(name)) << name;
    }
    EXPECT_GT(struck, 0);
  }
}

}  // namespace
}  // namespace rovan
