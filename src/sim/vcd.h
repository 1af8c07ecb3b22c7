#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "sim/machine.h"

namespace rovan::sim {

/// Writes a run as a Value Change Dump: time in cycles, one scope `rovan`, and each signal
/// only when its value changes, so the file grows with activity rather than with the run.
class VcdWriter {
 public:
  /// Each cycle lasts `period` units of `unit` ("ns", "ps", ...) in the dump's times.
  VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period = 1,
            std::string_view unit = "ns");

  /// An OUTPUT that starts at `cycle`: port, value and a strobe for its two cycles.
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value);
  /// The machine as it stands at the boundary `cycle`, and the word at its PC, which the next
  /// instruction executes.
  void boundary(std::uint64_t cycle, const State& state, bool irq_pending,
                std::uint16_t instruction);
  /// Writes what is left and marks the end of the run at `cycle`.
  void finish(std::uint64_t cycle);

 private:
  static constexpr std::size_t kSignals = 26;

  void at(std::uint64_t cycle);
  void flush();
  void write_value(std::size_t signal);

  std::ostream& out_;
  std::array<unsigned, kSignals> now_{};
  std::array<unsigned, kSignals> written_{};
  std::uint64_t period_ = 1;
  std::uint64_t time_ = 0;
  std::uint64_t last_written_time_ = 0;
  bool dumped_ = false;
};

}  // namespace rovan::sim
