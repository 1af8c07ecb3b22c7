// What only the POSIX side of the platform layer meets: a standard input that whoever started the
// program left non-blocking. Not built for Windows, whose handles have no such mode.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace rovan::platform {
namespace {

TEST(PlatformPosix, ReadingANonBlockingStandardInputWaitsForIt) {
  int ends[2];
  ASSERT_EQ(0, ::pipe(ends));
  ASSERT_EQ(0, ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK));
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(STDIN_FILENO, ::dup2(ends[0], STDIN_FILENO));
  // Later than the read starts: the language server's reader thread would otherwise spin on the
  // refusal, or take it for the end of its input.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(3, ::write(ends[1], "abc", 3));
  });
  char bytes[8] = {};
  const long long count = read_standard_input(bytes, sizeof bytes);
  writer.join();
  ::dup2(saved, STDIN_FILENO);
  for (int fd : {saved, ends[0], ends[1]})
    ::close(fd);
  ASSERT_EQ(3, count);
  EXPECT_EQ("abc", std::string(bytes, 3));
}

}  // namespace
}  // namespace rovan::platform
