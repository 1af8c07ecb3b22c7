// The machine driven by fuzz input: the input's bytes draw a program from the instruction set's
// table, its input ports, interrupt requests and limits, then a series of commands (steps, runs
// until a drawn pause, steps back through the history, restores of earlier snapshots); each
// must agree with stepping the same run from reset (tests/sim/generated.h). A disagreement is
// printed and aborts, so libFuzzer keeps the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/sim/generated.h"

namespace {

/// Numbers drawn from the input's bytes, two at a time; zeros once they run out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned operator()(unsigned below) {
    unsigned value = 0;
    for (int i = 0; i < 2; ++i)
      value = value << 8 | (next_ < size_ ? data_[next_++] : 0);
    return value % below;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const auto pick = [&bytes](unsigned below) { return bytes(below); };
  const rovan::sim::testing::GeneratedRun run = rovan::sim::testing::generate_run(pick);
  const std::string disagreement = rovan::sim::testing::drive_and_check(run, pick, 48);
  if (!disagreement.empty()) {
    std::fprintf(stderr, "machine: %s\n", disagreement.c_str());
    std::abort();
  }
  return 0;
}
