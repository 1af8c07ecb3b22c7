// The refusals of rovan-dis and rovan-sim that only a POSIX system can show: named pipes, links
// and the standard streams a shell can close or point at a full device.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "image/image.h"
#include "image/labels.h"
#include "sim/stimulus.h"
#include "support/process.h"
#include "support/scratch.h"
#include "tools/tools_under_test.h"

namespace rovan::testing {
namespace {

TEST(SharedLayer, PipesLinksAndRefusingStreams) {
  struct Case {
    const char* arguments;
    const char* err;
  };
  // TOOL and OUT are replaced per tool; ">/dev/full" and ">&-" are shell redirections, which is
  // why these run through run_command as one command line with the executable in single quotes.
  const Case cases[] = {
      {"pipe.hex", "pipe.hex: error: cannot read: not a regular file\n"},
      {"-l pipe.txt p.hex", "pipe.txt: error: cannot read: not a regular file\n"},
      {"OUT link p.hex", "link: error: cannot write: the same file as the input 'p.hex'\n"},
      {"--help >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"--version >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"p.hex >/dev/full", "TOOL: standard output: No space left on device\n"},
      {"p.hex >&-", "TOOL: standard output: Bad file descriptor\n"},
  };
  ScratchDir scratch;
  write_file("p.hex", kImage);
  // Opening a named pipe to read would wait for a writer, so these cases pass only if the tools
  // refuse it without opening it to read.
  ASSERT_EQ(0, ::mkfifo("pipe.hex", 0600));
  ASSERT_EQ(0, ::mkfifo("pipe.txt", 0600));
  // "link" names the same file as p.hex, so writing to it must be refused as writing over the
  // input.
  std::filesystem::create_symlink("p.hex", "link");
  for (const ToolUnderTest& tool : kTools) {
    for (const Case& c : cases) {
      const std::string arguments = for_tool(c.arguments, tool);
      const ProcessOutcome outcome =
          run_command(std::string("'") + tool.executable + "' " + arguments);
      EXPECT_EQ(2, outcome.status) << tool.name << " " << arguments;
      EXPECT_EQ(for_tool(c.err, tool), outcome.err) << tool.name << " " << arguments;
      EXPECT_EQ("", outcome.out) << tool.name << " " << arguments;
    }
    // After each tool the image is unchanged and the link is still a link, not replaced by a
    // written file.
    EXPECT_EQ(kImage, read_file("p.hex"));
    EXPECT_TRUE(std::filesystem::is_symlink("link"));
  }
}

TEST(InputRule, ANamedPipeIsRefusedByEveryReaderWithoutWaitingForAWriter) {
  // Each reader adds its own extension to the base name, so one call to read("pipe") reaches the
  // FIFO meant for that reader.
  const std::function<void(const std::string&)> readers[] = {
      [](const std::string& path) { image::read_image(path + ".hex"); },
      [](const std::string& path) { image::read_labels(path + ".txt"); },
      [](const std::string& path) { sim::read_stimulus(path + ".in"); },
  };
  ScratchDir scratch;
  for (const char* extension : {".hex", ".txt", ".in"})
    ASSERT_EQ(0, ::mkfifo((std::string("pipe") + extension).c_str(), 0600));
  for (const auto& read : readers) {
    try {
      read("pipe");
      ADD_FAILURE() << "a pipe was read";
    } catch (const image::ReadError& error) {
      // The message starts with the path, so only the part after it is matched.
      EXPECT_NE(std::string::npos, error.message().find(": error: cannot read: not a regular file"))
          << error.message();
    }
  }
}

}  // namespace
}  // namespace rovan::testing
