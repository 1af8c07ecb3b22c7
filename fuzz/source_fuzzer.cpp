// Fuzz target: arbitrary bytes as the source of a whole run, with good templates beside it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"
#include "support/scratch.h"

namespace {

struct Setting {
  rovan::testing::TempFolder folder;
  std::string vhd = rovan::testing::read_file(ROVAN_TEMPLATES_DIR "/ROM_form.vhd");
  std::string coe = rovan::testing::read_file(ROVAN_TEMPLATES_DIR "/ROM_form.coe");
};

Setting& setting() {
  static Setting the_setting;
  return the_setting;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  rovan::fuzz::default_artifact_prefix(argc, argv);
  // Reads the templates now: a missing one ends the fuzzer before the first input.
  setting();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const rovan::fuzz::Outcome outcome =
      rovan::fuzz::assemble_in(setting().folder.path(), source, setting().vhd, setting().coe);
  if (!outcome.problem.empty()) {
    std::fprintf(stderr, "rovan broke a rule: %s\n", outcome.problem.c_str());
    std::abort();
  }
  return 0;
}
