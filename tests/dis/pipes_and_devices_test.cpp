// Named pipes and devices as images and listings: POSIX only (Windows has its own devices, which
// tests/windows tries through the executables).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "image/image.h"
#include "image/labels.h"
#include "read_errors.h"
#include "support/scratch.h"

namespace rovan::image {
namespace {

TEST(ReadImage, PipesAndDevicesAreRefused) {
  rovan::testing::ScratchDir scratch;
  // A named pipe without a writer would hold the reader for ever; a device never ends.
  ASSERT_EQ(0, ::mkfifo("pipe.hex", 0600));
  EXPECT_EQ("pipe.hex: error: cannot read: not a regular file",
            error_of([] { read_image("pipe.hex"); }));
  std::filesystem::create_symlink("/dev/zero", "zero.dec");
  EXPECT_EQ("zero.dec: error: cannot read: not a regular file",
            error_of([] { read_image("zero.dec"); }));
  ASSERT_EQ(0, ::mkfifo("labels.txt", 0600));
  EXPECT_EQ("labels.txt: error: cannot read: not a regular file",
            error_of([] { read_labels("labels.txt"); }));
}

}  // namespace
}  // namespace rovan::image
