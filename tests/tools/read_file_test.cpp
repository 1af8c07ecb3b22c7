// The one rule for every file the tools read, held by each reader alike: the image, the labels
// listing and the input file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "image/image.h"
#include "image/labels.h"
#include "sim/stimulus.h"
#include "support/scratch.h"

namespace rovan::testing {
namespace {

namespace fs = std::filesystem;

TEST(InputRule, OnlyRegularFilesOfAtMostSixteenMebibytes) {
  struct Reader {
    const char* extension;
    std::function<void(const std::string&)> read;
  };
  const Reader readers[] = {
      {".hex", [](const std::string& path) { image::read_image(path); }},
      {".txt", [](const std::string& path) { image::read_labels(path); }},
      {".in", [](const std::string& path) { sim::read_stimulus(path); }},
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, "cannot open: No such file or directory"},
      {"folder", [](const std::string& path) { fs::create_directory(path); },
       "cannot read: Is a directory"},
      // A named pipe without a writer would hold the reader for ever; a device never ends.
      {"pipe", [](const std::string& path) { ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600)); },
       "cannot read: not a regular file"},
      {"zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       "cannot read: not a regular file"},
      {"huge",
       [](const std::string& path) {
         write_file(path, "");
         ASSERT_EQ(0, ::truncate(path.c_str(), (off_t{16} << 20) + 1));
       },
       "cannot read: larger than 16 MiB, more than any file this tool reads"},
  };
  ScratchDir scratch;
  for (const Reader& reader : readers) {
    for (const Case& c : cases) {
      const std::string path = c.name + std::string(reader.extension);
      c.make(path);
      try {
        reader.read(path);
        ADD_FAILURE() << path << " was read";
      } catch (const image::ReadError& error) {
        EXPECT_EQ(path + ": error: " + c.message, error.message());
      }
    }
  }
}

}  // namespace
}  // namespace rovan::testing
