#include "sim/vcd.h"

#include <string>

namespace rovan::sim {

namespace {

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

char identifier(std::size_t signal) {
  return static_cast<char>('!' + signal);
}

}  // namespace

VcdWriter::VcdWriter(std::ostream& out, std::string_view version, std::uint64_t period,
                     std::string_view unit)
    : out_(out), period_(period) {
  out_ << "$version " << version << " $end\n";
  out_ << "$timescale 1 " << unit << " $end\n";
  out_ << "$scope module rovan $end\n";
  for (std::size_t signal = 0; signal < kSignals; ++signal) {
    const Signal& s = kSignalList[signal];
    out_ << "$var wire " << s.width << ' ' << identifier(signal) << ' ' << s.name;
    if (s.width > 1)
      out_ << " [" << s.width - 1 << ":0]";
    out_ << " $end\n";
  }
  out_ << "$upscope $end\n";
  out_ << "$enddefinitions $end\n";
}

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
  now_[kStackDepth] = static_cast<unsigned>(state.stack_depth) & 0xFF;
  for (std::size_t r = 0; r < state.registers.size(); ++r)
    now_[kRegister0 + r] = state.registers[r];
  now_[kOutputStrobe] = 0;
}

void VcdWriter::finish(std::uint64_t cycle) {
  at(cycle);
  flush();
  if (cycle * period_ > last_written_time_)
    out_ << '#' << cycle * period_ << '\n';
  out_.flush();
}

void VcdWriter::at(std::uint64_t cycle) {
  if (cycle * period_ == time_)
    return;
  flush();
  time_ = cycle * period_;
}

void VcdWriter::flush() {
  if (!dumped_) {
    out_ << "#0\n$dumpvars\n";
    for (std::size_t signal = 0; signal < kSignals; ++signal)
      write_value(signal);
    out_ << "$end\n";
    written_ = now_;
    dumped_ = true;
    last_written_time_ = 0;
    return;
  }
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
}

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
