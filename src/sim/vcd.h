#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "sim/machine.h"

namespace rovan::sim {

/// A signal beyond the machine's own: the HDL core's ports, in a scope of their own.
struct VcdSignal {
  std::string_view name;
  int width;  ///< 1 to 64
};

/// Writes a run as a Value Change Dump: time in cycles, one scope `rovan`, and each signal
/// only when its value changes, so the file grows with activity rather than with the run.
class VcdWriter {
 public:
  /// Each cycle lasts `period` units of `unit` ("ns", "ps", ...) in the dump's times.
  VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period = 1,
            std::string_view unit = "ns");
  /// The same, with `extras` in the scope `extra_scope` inside `rovan`.
  VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period,
            std::string_view unit, std::string_view extra_scope, std::span<const VcdSignal> extras);

  /// An OUTPUT that starts at `cycle`: port, value and a strobe for its two cycles.
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value);
  /// The machine as it stands at the boundary `cycle`, and the word at its PC, which the next
  /// instruction executes.
  void boundary(std::uint64_t cycle, const State& state, bool irq_pending,
                std::uint16_t instruction);
  /// Extra signal `index` takes `value` at the start of `cycle`, or halfway through it (the
  /// period's whole units before its half). Calls come in the order of their times.
  void extra(std::uint64_t cycle, std::size_t index, std::uint64_t value, bool halfway = false);
  /// Writes what is left and marks the end of the run at `cycle`.
  void finish(std::uint64_t cycle);

 private:
  static constexpr std::size_t kSignals = 26;

  void at(std::uint64_t cycle);
  void at_time(std::uint64_t time);
  void flush();
  void write_value(std::size_t signal);
  void write_extra(std::size_t index);

  std::ostream& out_;
  std::array<unsigned, kSignals> now_{};
  std::array<unsigned, kSignals> written_{};
  std::uint64_t period_ = 1;
  std::uint64_t time_ = 0;
  std::uint64_t last_written_time_ = 0;
  bool dumped_ = false;
  std::vector<VcdSignal> extras_;
  std::vector<std::uint64_t> extra_now_;
  std::vector<std::uint64_t> extra_written_;
};

}  // namespace rovan::sim
