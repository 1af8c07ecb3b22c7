// The machine driven by fuzz input: the input's bytes draw a program from the instruction set's
// table, its input ports, interrupt requests and limits, then a series of commands (steps, runs
// until a drawn pause, steps back through the history, restores of earlier snapshots); each
// must agree with stepping the same run from reset (tests/sim/generated.h). A disagreement is
// printed and aborts, so libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/sim/generated.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string disagreement = rovan::sim::testing::check_machine_input(data, size);
  if (!disagreement.empty()) {
    std::fprintf(stderr, "machine: %s\n", disagreement.c_str());
    std::abort();
  }
  return 0;
}
