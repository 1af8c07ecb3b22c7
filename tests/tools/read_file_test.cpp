// The one rule for every file the tools read, held by each reader alike: the image, the labels
// listing and the input file.

#include <gtest/gtest.h>

#include <cstdint>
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
      // A device never ends: /dev/zero through a link here, the null device by its name there.
      {"device",
       [](const std::string& path) {
         if (fs::exists("/dev/zero"))
           fs::create_symlink("/dev/zero", path);
       },
       "cannot read: not a regular file"},
      {"huge",
       [](const std::string& path) {
         write_file(path, "");
         fs::resize_file(path, (std::uintmax_t{16} << 20) + 1);
       },
       "cannot read: larger than 16 MiB, more than any file this tool reads"},
  };
  ScratchDir scratch;
  for (const Reader& reader : readers) {
    for (const Case& c : cases) {
      std::string path = c.name + std::string(reader.extension);
      if (path.starts_with("device") && !fs::exists("/dev/zero"))
        path = "nul" + std::string(reader.extension);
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
