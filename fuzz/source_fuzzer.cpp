// Fuzz target: arbitrary bytes as the source of a whole run, with good templates beside it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

namespace {

struct Setting {
  rovan::fuzz::ScratchFolder folder;
  std::string vhd = rovan::fuzz::file_bytes(ROVAN_TEMPLATES_DIR "/ROM_form.vhd");
  std::string coe = rovan::fuzz::file_bytes(ROVAN_TEMPLATES_DIR "/ROM_form.coe");
};

Setting& setting() {
  static Setting the_setting;
  return the_setting;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  rovan::fuzz::default_artifact_prefix(argc, argv);
  if (setting().vhd.empty() || setting().coe.empty()) {
    std::fprintf(stderr, "templates not found in %s\n", ROVAN_TEMPLATES_DIR);
    std::abort();
  }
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
