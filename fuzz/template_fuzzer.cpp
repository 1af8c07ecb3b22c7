// Fuzz target: arbitrary bytes as the two templates of a whole run over a fixed good program.
// The input is the VHDL template, the separator line of fuzz/harness.h, then the coefficient one.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"
#include "support/scratch.h"

namespace {

rovan::testing::TempFolder& folder() {
  static rovan::testing::TempFolder the_folder;
  return the_folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  rovan::fuzz::default_artifact_prefix(argc, argv);
  folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rovan::fuzz::Templates templates =
      rovan::fuzz::split_templates({reinterpret_cast<const char*>(data), size});
  const rovan::fuzz::Outcome outcome = rovan::fuzz::assemble_in(
      folder().path(), rovan::fuzz::kFixedProgram, templates.vhd, templates.coe);
  if (!outcome.problem.empty()) {
    std::fprintf(stderr, "rovan broke a rule: %s\n", outcome.problem.c_str());
    std::abort();
  }
  return 0;
}
