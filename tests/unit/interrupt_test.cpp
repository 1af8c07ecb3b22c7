// What an interruption does to a run (Ctrl-C, a closed console, SIGINT): the files being written
// are removed before the process ends. Called in-process, since CI has no console to press
// Ctrl-C in; the death test's child is the process that ends.

#include <gtest/gtest.h>

#include <filesystem>

#include "model/files.h"
#include "platform/process.h"

namespace rovan {
namespace {

// In the current folder, where the death test's child starts on every system (on Windows it is a
// new process that runs this test again up to the statement, so a scratch folder of its own would
// be another folder).
constexpr const char* kBeingWritten = "interrupt_test_being_written.hex";
constexpr const char* kFinished = "interrupt_test_finished.hex";

TEST(Interrupt, RemovesTheFilesBeingWrittenAndNoOther) {
  std::filesystem::remove(kBeingWritten);
  std::filesystem::remove(kFinished);
  constexpr int kNotWritten = 3;
  EXPECT_EXIT(
      {
        platform::on_interrupt(remove_files_being_written);
        OutputFile finished(kFinished);
        finished.write_line("0000");
        finished.close();
        OutputFile out(kBeingWritten);
        out.write_line("0000");
        if (!std::filesystem::exists(kBeingWritten) || !std::filesystem::exists(kFinished))
          std::exit(kNotWritten);
        platform::interrupt_now();
      },
      [](int status) { return status != 0 && !::testing::ExitedWithCode(kNotWritten)(status); },
      "");
  EXPECT_FALSE(std::filesystem::exists(kBeingWritten));
  EXPECT_TRUE(std::filesystem::exists(kFinished));
  std::filesystem::remove(kFinished);
}

}  // namespace
}  // namespace rovan
