#include "hdl/testbench.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "isa/instruction.h"
#include "isa/text.h"
#include "sim/vcd.h"

namespace rovan::hdl {

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out)
    throw std::runtime_error(path.string() + ": cannot be written");
}

/// Sixteen digits, so that VHDL's hread takes every number as it takes the widest.
std::string hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t parse_hex(const std::string& word, const std::filesystem::path& file) {
  const std::optional<std::uint64_t> value = isa::parse_hex(word);
  if (!value)
    throw std::runtime_error(file.string() + ": '" + word + "' is not a hexadecimal number");
  return *value;
}

/// One line of waves.txt: the cycle, then the fields the testbenches write in this order.
enum WaveField {
  kAddress,
  kInstruction,
  kIoPort,
  kIoIn,
  kIoRead,
  kIoOut,
  kIoWrite,
  kIrq,
  kIrqAck,
  kFault,
  kPc,
  kZ,
  kC,
  kIe,
  kDepth,
  kRegisters,
  kPending,
  kWaveFields
};

struct WaveLine {
  std::uint64_t cycle = 0;
  std::array<std::uint64_t, kWaveFields> field{};
  std::array<std::uint8_t, 16> registers{};
};

bool read_wave_line(std::istream& in, const std::filesystem::path& file, WaveLine& wave) {
  std::string line;
  if (!std::getline(in, line))
    return false;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word != "w" || !(words >> word))
    throw std::runtime_error(file.string() + ": a line the testbenches do not write: " + line);
  wave.cycle = parse_hex(word, file);
  for (std::size_t at = 0; at < kWaveFields; ++at) {
    if (!(words >> word))
      throw std::runtime_error(file.string() + ": a line the testbenches do not write: " + line);
    // A port the core leaves undefined (an address from an empty call stack as it faults) is
    // shown as 0: the dump has no other value for it.
    for (char& digit : word)
      if (std::string_view("xXuUzZ-").find(digit) != std::string_view::npos)
        digit = '0';
    if (at != kRegisters) {
      wave.field[at] = parse_hex(word, file);
      continue;
    }
    // s0 in the last two digits, sF in the first two.
    if (word.size() != 32)
      throw std::runtime_error(file.string() + ": '" + word + "' is not the 16 registers");
    for (std::size_t r = 0; r < 16; ++r)
      wave.registers[r] = static_cast<std::uint8_t>(parse_hex(word.substr((15 - r) * 2, 2), file));
  }
  return true;
}

/// The core's ports as the dump shows them, in the scope `core`.
constexpr sim::VcdSignal kCorePorts[] = {
    {"clk", 1},      {"reset", 1}, {"address", 8}, {"instruction", 16},
    {"io_port", 8},  {"io_in", 8}, {"io_read", 1}, {"io_out", 8},
    {"io_write", 1}, {"irq", 1},   {"irq_ack", 1}, {"fault", 1},
};
/// The field of a wave line each port after clk and reset shows.
constexpr WaveField kPortFields[] = {kAddress, kInstruction, kIoPort, kIoIn,   kIoRead,
                                     kIoOut,   kIoWrite,     kIrq,    kIrqAck, kFault};

}  // namespace

void write_run_files(const std::filesystem::path& folder, const image::Words& program,
                     const sim::Stimulus& stimulus, std::uint64_t max_cycles) {
  std::string words;
  for (const std::uint16_t word : program)
    words += isa::hex_word(word) + "\n";
  write_file(folder / "program.hex", words);

  std::vector<std::uint64_t> raises = stimulus.interrupts;
  std::sort(raises.begin(), raises.end());
  raises.erase(std::unique(raises.begin(), raises.end()), raises.end());
  std::string listed;
  for (const std::uint64_t cycle : raises)
    listed += hex(cycle) + "\n";
  write_file(folder / "raises.txt", listed);

  // The same cycle as the simulator's: nothing starts at or after it. Every number has the
  // sixteen digits the testbenches read, no more and no fewer.
  const std::uint64_t limit_start = max_cycles >= 1 ? max_cycles - 1 : 0;
  std::string text = hex(limit_start) + "\n" + hex(stimulus.interrupt_every) + "\n" +
                     hex(raises.empty() ? 0 : 1) + "\n" + hex(raises.empty() ? 0 : raises.back()) +
                     "\n";
  for (unsigned port = 0; port < 256; ++port) {
    const auto values = stimulus.inputs.find(static_cast<std::uint8_t>(port));
    text += hex(values == stimulus.inputs.end() ? 0 : values->second.size()) + "\n";
  }
  write_file(folder / "stimulus.txt", text);
  // Three bytes a value, so that a testbench finds any of them by its number.
  std::string values;
  for (const auto& [port, given] : stimulus.inputs)
    for (const std::uint8_t value : given)
      values += isa::hex_byte(value) + "\n";
  write_file(folder / "values.txt", values);
}

Record read_record(const std::filesystem::path& file, const image::Words& program) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error(file.string() + ": the testbench wrote no record");
  Record record;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.rfind("x ", 0) == 0) {
      record.broken.push_back(line.substr(2));
      continue;
    }
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    std::vector<std::uint64_t> numbers;
    for (std::string word; words >> word;)
      numbers.push_back(parse_hex(word, file));
    if (kind == "o" && numbers.size() == 3) {
      record.outputs.push_back({numbers[0], static_cast<std::uint8_t>(numbers[1]),
                                static_cast<std::uint8_t>(numbers[2])});
    } else if (kind == "s" && numbers.size() == 23 && !record.stopped) {
      record.stopped = true;
      sim::State& state = record.state;
      state.pc = static_cast<std::uint8_t>(numbers[2]);
      state.z = numbers[3] != 0;
      state.c = numbers[4] != 0;
      state.ie = numbers[5] != 0;
      state.stack_depth = static_cast<int>(numbers[6] & 0xFF);
      for (std::size_t r = 0; r < 16; ++r)
        state.registers[r] = static_cast<std::uint8_t>(numbers[7 + r]);
      record.stop.cycle = numbers[1];
      const std::uint16_t word = program[state.pc];
      switch (numbers[0]) {
        case 0:
          record.stop.reason = sim::StopReason::halted;
          break;
        case 1:
          record.stop.reason = sim::StopReason::cycle_limit;
          break;
        case 2: {
          // The core says only that it refused the instruction; the word says why.
          const isa::Operation operation = isa::decode_word(word).operation;
          if (operation == isa::Operation::invalid) {
            record.stop.reason = sim::StopReason::not_an_instruction;
            record.stop.word = word;
          } else if (isa::stack_use(operation) == isa::Stack::push) {
            record.stop.reason = sim::StopReason::stack_full;
          } else {
            record.stop.reason = sim::StopReason::stack_empty;
          }
          break;
        }
        default:
          record.stop.reason = sim::StopReason::stack_full;
          break;
      }
    } else if (!line.empty()) {
      throw std::runtime_error(file.string() + ": a line the testbenches do not write: " + line);
    }
  }
  return record;
}

void write_waves(const std::filesystem::path& waves, const image::Words& program,
                 const Record& record, std::ostream& out, std::string_view version,
                 std::uint64_t period, std::string_view unit) {
  std::ifstream in(waves, std::ios::binary);
  if (!in)
    throw std::runtime_error(waves.string() + ": the testbench wrote no waves");
  sim::VcdWriter vcd(out, version, period, unit, "core", kCorePorts);
  const std::uint64_t stop = record.stop.cycle;
  WaveLine now;
  WaveLine next;
  bool more = read_wave_line(in, waves, now);
  while (more && now.cycle <= stop) {
    // The lines after a fault's stop show a core that no longer runs: never read.
    more = now.cycle < stop && read_wave_line(in, waves, next);
    const std::uint64_t cycle = now.cycle;
    // Every instruction and entry takes two cycles from cycle 0: the even cycles are its
    // boundaries, where the dbg_ ports show the machine's state.
    if (cycle % 2 == 0) {
      sim::State state;
      state.pc = static_cast<std::uint8_t>(now.field[kPc]);
      state.z = now.field[kZ] != 0;
      state.c = now.field[kC] != 0;
      state.ie = now.field[kIe] != 0;
      state.stack_depth = static_cast<int>(now.field[kDepth]);
      state.registers = now.registers;
      vcd.boundary(cycle, state, now.field[kPending] != 0, program[state.pc]);
      // An OUTPUT shows its port and value in its second cycle; the dump has them from its
      // first, as rovan-sim's.
      if (more && next.cycle == cycle + 1 && next.field[kIoWrite] != 0)
        vcd.output(cycle, static_cast<std::uint8_t>(next.field[kIoPort]),
                   static_cast<std::uint8_t>(next.field[kIoOut]));
    }
    vcd.extra(cycle, 0, 1);
    vcd.extra(cycle, 1, 0);
    for (std::size_t port = 0; port < std::size(kPortFields); ++port)
      vcd.extra(cycle, port + 2, now.field[kPortFields[port]]);
    if (cycle < stop)
      vcd.extra(cycle, 0, 0, true);
    now = next;
  }
  vcd.finish(stop);
}

}  // namespace rovan::hdl
