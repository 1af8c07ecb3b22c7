/*
 * Turns a simulated run into a Value Change Dump. The constructor writes the header, declaring the
 * 26 machine signals and any extra signals. After that, output, boundary and extra record values
 * into pending arrays for the current time. Moving to a different time flushes whatever differs
 * from what was last written. The first flush writes every value under #0 and $dumpvars; later
 * flushes stamp a time only when some signal has changed. finish flushes the last values and
 * stamps the run's end. Times are cycles multiplied by the period, and extra signals may fall
 * halfway through a cycle.
 */
#include "sim/vcd.h"

#include <string>

namespace rovan::sim {

namespace {

// Name and bit width as declared in the header's $var lines; width 1 is written as a scalar
// change, wider as a binary vector.
struct Signal {
  const char* name;
  int width;
};

// The order of the signals fixes their short identifiers, '!' onwards.
constexpr std::array<Signal, 26> kSignalList{{
    {"pc", 8},
    {"z", 1},
    {"c", 1},
    {"ie", 1},
    {"stack_depth", 8},
    {"s0", 8},
    {"s1", 8},
    {"s2", 8},
    {"s3", 8},
    {"s4", 8},
    {"s5", 8},
    {"s6", 8},
    {"s7", 8},
    {"s8", 8},
    {"s9", 8},
    {"sA", 8},
    {"sB", 8},
    {"sC", 8},
    {"sD", 8},
    {"sE", 8},
    {"sF", 8},
    {"output_port", 8},
    {"output_value", 8},
    {"output_strobe", 1},
    {"irq_pending", 1},
    {"instruction", 16},
}};

// Positions in kSignalList, now_ and written_, which must match the list's order: kRegister0 = 5
// puts s0 to sF at 5 to 20, so kOutputPort is 21.
enum SignalIndex : std::size_t {
  kPc = 0,
  kZ = 1,
  kC = 2,
  kIe = 3,
  kStackDepth = 4,
  kRegister0 = 5,
  kOutputPort = 21,
  kOutputValue = 22,
  kOutputStrobe = 23,
  kIrqPending = 24,
  kInstruction = 25,
};

// Short identifier codes are printable characters from '!' (33) on: pc is '!', z is '"', and extra
// signal 0 is '!' + 26, that is ';'.
char identifier(std::size_t signal) {
  return static_cast<char>('!' + signal);
}

}  // namespace

// Delegates with an empty scope name and no extras, so only the rovan scope is declared.
VcdWriter::VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period,
                     std::string_view unit)
    : VcdWriter(out, version, period, unit, "", {}) {}

// extra_now_ and extra_written_ start as one zero per extra; the values dumped as initial are
// whatever the calls record before the first change of time.
VcdWriter::VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period,
                     std::string_view unit, std::string_view extra_scope,
                     std::span<const VcdSignal> extras)
    : out_(out),
      period_(period),
      extras_(extras.begin(), extras.end()),
      extra_now_(extras.size()),
      extra_written_(extras.size()) {
  out_ << "$version " << version << " $end\n";
  out_ << "$timescale 1 " << unit << " $end\n";
  out_ << "$scope module rovan $end\n";
  for (std::size_t signal = 0; signal < kSignals; ++signal) {
    const Signal& s = kSignalList[signal];
    out_ << "$var wire " << s.width << ' ' << identifier(signal) << ' ' << s.name;
    // Vectors carry a bit range, such as " [7:0]" for width 8; 1-bit signals have none.
    if (s.width > 1)
      out_ << " [" << s.width - 1 << ":0]";
    out_ << " $end\n";
  }
  // Extras get a scope nested inside rovan, so two $upscope lines close the header when there are
  // extras.
  if (!extras_.empty()) {
    out_ << "$scope module " << extra_scope << " $end\n";
    for (std::size_t index = 0; index < extras_.size(); ++index) {
      const VcdSignal& s = extras_[index];
      out_ << "$var wire " << s.width << ' ' << identifier(kSignals + index) << ' ' << s.name;
      if (s.width > 1)
        out_ << " [" << s.width - 1 << ":0]";
      out_ << " $end\n";
    }
    out_ << "$upscope $end\n";
  }
  out_ << "$upscope $end\n";
  out_ << "$enddefinitions $end\n";
}

// The strobe is set to 1 here and cleared only by the next boundary call, so it stays high from
// this cycle until that boundary.
void VcdWriter::output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) {
  at(cycle);
  now_[kOutputPort] = port;
  now_[kOutputValue] = value;
  now_[kOutputStrobe] = 1;
}

void VcdWriter::boundary(std::uint64_t cycle, const State& state, bool irq_pending,
                         std::uint16_t instruction) {
  at(cycle);
  now_[kInstruction] = instruction;
  now_[kIrqPending] = irq_pending;
  now_[kPc] = state.pc;
  now_[kZ] = state.z;
  now_[kC] = state.c;
  now_[kIe] = state.ie;
  // Only the low 8 bits fit the declared width: a depth of 300 shows as 44.
  now_[kStackDepth] = static_cast<unsigned>(state.stack_depth) & 0xFF;
  for (std::size_t r = 0; r < state.registers.size(); ++r)
    now_[kRegister0 + r] = state.registers[r];
  now_[kOutputStrobe] = 0;
}

void VcdWriter::extra(std::uint64_t cycle, std::size_t index, std::uint64_t value, bool halfway) {
  // With period 10, a halfway value at cycle 3 lands at time 35; an odd period rounds the half
  // down, so period 5 gives 15 + 2 = 17.
  at_time(cycle * period_ + (halfway ? period_ / 2 : 0));
  extra_now_[index] = value;
}

// Flushes first so the last changes get their own stamp; a closing timestamp follows only when it
// is later than the last one written.
void VcdWriter::finish(std::uint64_t cycle) {
  at(cycle);
  flush();
  if (cycle * period_ > last_written_time_)
    out_ << '#' << cycle * period_ << '\n';
  out_.flush();
}

void VcdWriter::at(std::uint64_t cycle) {
  at_time(cycle * period_);
}

// Calls at one time are merged; a new time flushes the old time's values before switching.
void VcdWriter::at_time(std::uint64_t time) {
  if (time == time_)
    return;
  flush();
  time_ = time;
}

void VcdWriter::flush() {
  // The first flush dumps every value as the initial state under #0, whatever time_ holds, and
  // sets the written copies to match.
  if (!dumped_) {
    out_ << "#0\n$dumpvars\n";
    for (std::size_t signal = 0; signal < kSignals; ++signal)
      write_value(signal);
    for (std::size_t index = 0; index < extras_.size(); ++index)
      write_extra(index);
    out_ << "$end\n";
    written_ = now_;
    extra_written_ = extra_now_;
    dumped_ = true;
    last_written_time_ = 0;
    return;
  }
  // The time line is written at most once per flush and only when something changed, so times
  // without change leave nothing in the file.
  bool stamped = false;
  for (std::size_t signal = 0; signal < kSignals; ++signal) {
    if (now_[signal] == written_[signal])
      continue;
    if (!stamped) {
      out_ << '#' << time_ << '\n';
      last_written_time_ = time_;
      stamped = true;
    }
    write_value(signal);
    written_[signal] = now_[signal];
  }
  for (std::size_t index = 0; index < extras_.size(); ++index) {
    if (extra_now_[index] == extra_written_[index])
      continue;
    if (!stamped) {
      out_ << '#' << time_ << '\n';
      last_written_time_ = time_;
      stamped = true;
    }
    write_extra(index);
    extra_written_[index] = extra_now_[index];
  }
}

void VcdWriter::write_extra(std::size_t index) {
  const std::uint64_t value = extra_now_[index];
  const int width = extras_[index].width;
  // Width 1 writes '0' or '1' right before the identifier; wider values write 'b', the bits from
  // the top down, and a blank, so width 4 and value 5 give "b0101".
  if (width == 1) {
    out_ << (value ? '1' : '0') << identifier(kSignals + index) << '\n';
    return;
  }
  std::string bits = "b";
  for (int bit = width - 1; bit >= 0; --bit)
    bits += (value >> bit) & 1 ? '1' : '0';
  out_ << bits << ' ' << identifier(kSignals + index) << '\n';
}

// Same layout as write_extra, for the machine's own signals.
void VcdWriter::write_value(std::size_t signal) {
  const unsigned value = now_[signal];
  if (kSignalList[signal].width == 1) {
    out_ << (value ? '1' : '0') << identifier(signal) << '\n';
    return;
  }
  std::string bits = "b";
  for (int bit = kSignalList[signal].width - 1; bit >= 0; --bit)
    bits += (value >> bit) & 1 ? '1' : '0';
  out_ << bits << ' ' << identifier(signal) << '\n';
}

}  // namespace rovan::sim
