#pragma once

// Programs for the machine tests, built word by word from the instruction layouts.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/machine.h"

namespace rovan::sim::testing {

namespace word {
inline std::uint16_t constant_form(unsigned op, unsigned x, unsigned kk) {
  return static_cast<std::uint16_t>(op << 12 | x << 8 | kk);
}
inline std::uint16_t register_form(unsigned op, unsigned x, unsigned y) {
  return static_cast<std::uint16_t>(0xC000 | x << 8 | y << 4 | op);
}
inline std::uint16_t load(unsigned x, unsigned kk) {
  return constant_form(0, x, kk);
}
inline std::uint16_t add(unsigned x, unsigned kk) {
  return constant_form(4, x, kk);
}
inline std::uint16_t addcy(unsigned x, unsigned kk) {
  return constant_form(5, x, kk);
}
inline std::uint16_t shift(unsigned x, unsigned code) {
  return static_cast<std::uint16_t>(0xD000 | x << 8 | code);
}
inline std::uint16_t input(unsigned x, unsigned pp) {
  return static_cast<std::uint16_t>(0xA000 | x << 8 | pp);
}
inline std::uint16_t input_at(unsigned x, unsigned y) {
  return static_cast<std::uint16_t>(0xB000 | x << 8 | y << 4);
}
inline std::uint16_t output(unsigned x, unsigned pp) {
  return static_cast<std::uint16_t>(0xE000 | x << 8 | pp);
}
inline std::uint16_t output_at(unsigned x, unsigned y) {
  return static_cast<std::uint16_t>(0xF000 | x << 8 | y << 4);
}
/// Flag codes: Z 0, NZ 1, C 2, NC 3.
inline std::uint16_t jump(unsigned aa) {
  return static_cast<std::uint16_t>(0x8100 | aa);
}
inline std::uint16_t jump_if(unsigned f, unsigned aa) {
  return static_cast<std::uint16_t>(0x9100 | f << 10 | aa);
}
inline std::uint16_t call(unsigned aa) {
  return static_cast<std::uint16_t>(0x8300 | aa);
}
inline std::uint16_t call_if(unsigned f, unsigned aa) {
  return static_cast<std::uint16_t>(0x9300 | f << 10 | aa);
}
constexpr std::uint16_t kReturn = 0x8080;
inline std::uint16_t return_if(unsigned f) {
  return static_cast<std::uint16_t>(0x9080 | f << 10);
}
constexpr std::uint16_t kReturniEnable = 0x80F0;
constexpr std::uint16_t kReturniDisable = 0x80D0;
constexpr std::uint16_t kEnable = 0x8030;
constexpr std::uint16_t kDisable = 0x8010;
}  // namespace word

/// Words placed from an address on: {{0x00, {w, w}}, {0xFF, {w}}}.
inline Program program_of(
    std::initializer_list<std::pair<unsigned, std::vector<std::uint16_t>>> blocks) {
  Program program{};
  for (const auto& [start, words] : blocks)
    for (std::size_t i = 0; i < words.size(); ++i)
      program[(start + i) & 0xFF] = words[i];
  return program;
}

/// Records what a run reports.
class Recorder : public Observer {
 public:
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    outputs.emplace_back(cycle, port, value);
  }
  std::vector<std::tuple<std::uint64_t, unsigned, unsigned>> outputs;
};

struct Outcome {
  Stop stop;
  State state;
  std::vector<std::tuple<std::uint64_t, unsigned, unsigned>> outputs;
};

inline Outcome run_program(const Program& program, const Stimulus& stimulus = {},
                           Limits limits = {}, State state = {}) {
  Recorder recorder;
  const Stop stop = run(program, stimulus, limits, recorder, state);
  return {stop, state, recorder.outputs};
}

}  // namespace rovan::sim::testing
