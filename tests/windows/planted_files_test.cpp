// Something put under a name between the clean-up and the moment the run creates it: on Windows
// as on Linux, the run ends with failure 75 and leaves what it found untouched. In-process,
// through the file layer's before_create hook.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_control.h"
#include "faults/reports.h"
#include "model/failure.h"
#include "model/fault_injection.h"

namespace rovan {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// No link: Wine makes none (its CreateSymbolicLinkW reports success and creates nothing), and
// creating with CREATE_NEW refuses a name a link holds as it refuses any other.
enum class Planted { file, folder };

std::string planted_name;
Planted planted_kind = Planted::file;

void plant(const char* path) {
  if (planted_name != path)
    return;
  switch (planted_kind) {
    case Planted::file:
      write_file(path, "kept\r\n");
      break;
    case Planted::folder:
      fs::create_directory(path);
      break;
  }
}

struct HookGuard {
  ~HookGuard() { before_create(nullptr); }
};

TEST(PlantedFile, IsNeitherWrittenThroughNorReplaced) {
  HookGuard guard;
  before_create(plant);
  for (Planted kind : {Planted::file, Planted::folder}) {
    for (const char* name : {"pass1.dat", "labels.txt", "prog.log", "prog.hex"}) {
      SCOPED_TRACE(name);
      SCOPED_TRACE(static_cast<int>(kind));
      testing::ScratchDir scratch;
      write_file("prog.rvn", read_file(fs::path(ROVAN_EXAMPLES_DIR) / "demo.rvn"));
      for (const char* template_name : {"ROM_form.vhd", "ROM_form.coe"})
        write_file(template_name, read_file(fs::path(ROVAN_EXAMPLES_DIR) / template_name));
      planted_name = name;
      planted_kind = kind;

      const testing::Transcript transcript = testing::run_rovan("prog");

      EXPECT_EQ(kExitFailure, transcript.status);
      const std::string ending = testing::unexpected_failure(75);
      EXPECT_EQ(ending,
                transcript.console.substr(transcript.console.size() -
                                          std::min(ending.size(), transcript.console.size())));
      if (kind == Planted::file) {
        EXPECT_EQ("kept\r\n", read_file(name));
      } else {
        EXPECT_TRUE(fs::is_directory(name));
      }
    }
  }
}

}  // namespace
}  // namespace rovan
