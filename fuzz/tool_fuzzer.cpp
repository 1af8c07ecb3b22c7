// Fuzz targets of the tools' readers: one program per check of fuzz/tool_harness.h, picked by
// ROVAN_TOOL_TARGET when it is built (image, labels, stimulus or round_trip).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "fuzz/tool_harness.h"
#include "support/scratch.h"

namespace {

// Chooses at compile time by comparing `ROVAN_TOOL_TARGET` as a `string_view`; any value besides
// round_trip, labels and stimulus builds the image check.
std::string check(std::string_view input) {
  using namespace rovan::fuzz;
  if constexpr (std::string_view(ROVAN_TOOL_TARGET) == "round_trip") {
    // These statics are built on the first input of a round_trip build and reused by every later
    // one, so the templates are read once, at that input rather than in `LLVMFuzzerInitialize`.
    static rovan::testing::TempFolder folder;
    static const std::string vhd = rovan::testing::read_file(ROVAN_TEMPLATES_DIR "/ROM_form.vhd");
    static const std::string coe = rovan::testing::read_file(ROVAN_TEMPLATES_DIR "/ROM_form.coe");
    return check_round_trip(folder.path(), input, vhd, coe);
  } else if constexpr (std::string_view(ROVAN_TOOL_TARGET) == "labels") {
    return check_labels(input);
  } else if constexpr (std::string_view(ROVAN_TOOL_TARGET) == "stimulus") {
    return check_stimulus(input);
  } else {
    return check_image(input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Every build sets the prefix, since a round_trip run makes its scratch folder current while the
  // assembler runs.
  rovan::fuzz::default_artifact_prefix(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s broke a rule: %s\n", ROVAN_TOOL_TARGET, problem.c_str());
    // Aborting with the broken rule on stderr makes libFuzzer keep the input as a crash.
    std::abort();
  }
  return 0;
}
