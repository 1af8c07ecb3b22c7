// The value change dump, read back by a small reader: the values at each cycle are the ones the
// run had, and a value is written only when it changes.

#include "sim/vcd.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/sim/program.h"

namespace rovan::sim {
namespace {

using namespace testing;

/// The signals of a dump and their values over time.
class Dump {
 public:
  explicit Dump(const std::string& text) {
    std::istringstream in(text);
    std::string token;
    std::uint64_t time = 0;
    while (in >> token) {
      if (token == "$version" || token == "$date" || token == "$comment") {
        while (in >> token && token != "$end") {
        }
      } else if (token == "$var") {
        std::string type, width, id, name;
        in >> type >> width >> id >> name;
        names_[id] = name;
        widths[name] = std::stoi(width);
      } else if (token == "$timescale") {
        in >> timescale;
        std::string unit;
        in >> unit;
        timescale += " " + unit;
      } else if (token == "$scope") {
        std::string kind;
        in >> kind >> scope;
      } else if (token[0] == '#') {
        time = std::stoull(token.substr(1));
        EXPECT_TRUE(times_.empty() || time > times_.back()) << "time going back: " << token;
        times_.push_back(time);
      } else if (token[0] == 'b') {
        std::string id;
        in >> id;
        change(id, time, std::stoul(token.substr(1), nullptr, 2));
      } else if (token[0] == '0' || token[0] == '1') {
        change(token.substr(1), time, token[0] == '1' ? 1 : 0);
      }
    }
    end = times_.empty() ? 0 : times_.back();
  }

  /// The value of a signal at a time; -1 when it has none yet.
  long at(const std::string& name, std::uint64_t time) const {
    long value = -1;
    for (const auto& [t, v] : changes_.at(name))
      if (t <= time)
        value = v;
    return value;
  }

  std::map<std::string, int> widths;
  std::string timescale, scope;
  std::uint64_t end = 0;

 private:
  void change(const std::string& id, std::uint64_t time, unsigned long value) {
    ASSERT_TRUE(names_.count(id)) << id;
    auto& list = changes_[names_[id]];
    EXPECT_TRUE(list.empty() || list.back().second != static_cast<long>(value))
        << names_[id] << " written again unchanged at " << time;
    list.emplace_back(time, static_cast<long>(value));
  }

  std::map<std::string, std::string> names_;
  std::map<std::string, std::vector<std::pair<std::uint64_t, long>>> changes_;
  std::vector<std::uint64_t> times_;
};

class Recording : public OutputSink {
 public:
  explicit Recording(VcdWriter& vcd) : vcd_(vcd) {}
  void output(std::uint64_t cycle, std::uint8_t port, std::uint8_t value) override {
    vcd_.output(cycle, port, value);
  }

 private:
  VcdWriter& vcd_;
};

/// A run dumped as rovan-sim dumps it without a trace: every boundary, a wait jumped over to the
/// boundary where it ends.
Stop dump_run(const image::Words& program, const Stimulus& stimulus, VcdWriter& vcd) {
  Machine machine(program, stimulus, Limits{});
  Recording recording(vcd);
  machine.set_output_sink(&recording);
  const auto boundary = [&] {
    vcd.boundary(machine.cycle(), machine.state(), machine.irq_pending(),
                 program[machine.state().pc]);
  };
  boundary();
  for (;;) {
    const Step step = machine.step();
    if (step.kind == Step::Kind::stopped) {
      vcd.finish(step.stop.cycle);
      return step.stop;
    }
    boundary();
    if (machine.wait_end() > machine.cycle()) {
      Until until;
      until.cycle = machine.wait_end();
      machine.run_until(until);
      boundary();
    }
  }
}

TEST(Vcd, HeaderDeclaresEverySignal) {
  std::ostringstream out;
  VcdWriter vcd(out, "rovan-sim 1.10");
  vcd.boundary(0, State{}, false, 0x8000);
  vcd.finish(0);
  const Dump dump(out.str());
  EXPECT_EQ("1 ns", dump.timescale);
  EXPECT_EQ("rovan", dump.scope);
  std::map<std::string, int> expected = {{"pc", 8},
                                         {"z", 1},
                                         {"c", 1},
                                         {"ie", 1},
                                         {"stack_depth", 8},
                                         {"output_port", 8},
                                         {"output_value", 8},
                                         {"output_strobe", 1},
                                         {"irq_pending", 1},
                                         {"instruction", 16}};
  for (const char* r : {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "sA", "sB",
                        "sC", "sD", "sE", "sF"})
    expected[r] = 8;
  EXPECT_EQ(expected, dump.widths);
  for (const auto& [name, width] : expected)
    EXPECT_EQ(name == "instruction" ? 0x8000 : 0, dump.at(name, 0)) << name;
}

TEST(Vcd, ValuesFollowTheRun) {
  using namespace word;
  // LOAD s0, 48 @0 / OUTPUT s0, 02 @2 / ADD s0, B8 @4 (00, Z, C) / ENABLE @6 / JUMP 04 @8 waits,
  // jumped over, for the request at 11, seen at 12 and taken there; RETURNI DISABLE at FF @14;
  // halt at 16. `instruction` is the word at the PC, the one that runs next.
  const image::Words program =
      program_of({{0x00, {load(0, 0x48), output(0, 0x02), add(0, 0xB8), kEnable, jump(0x04)}},
                  {0xFF, {kReturniDisable}}});
  Stimulus stimulus;
  stimulus.interrupts = {11};
  std::ostringstream out;
  VcdWriter vcd(out, "rovan-sim 1.10");
  const Stop stop = dump_run(program, stimulus, vcd);
  ASSERT_EQ(StopReason::halted, stop.reason);
  ASSERT_EQ(16u, stop.cycle);

  const Dump dump(out.str());
  EXPECT_EQ(16u, dump.end);
  struct Expect {
    const char* signal;
    std::uint64_t time;
    long value;
  };
  const Expect expects[] = {
      {"pc", 0, 0x00},
      {"pc", 2, 0x01},
      {"pc", 3, 0x01},
      {"pc", 4, 0x02},
      {"pc", 8, 0x04},
      {"pc", 13, 0x04},
      {"pc", 14, 0xFF},
      {"pc", 16, 0x04},
      {"s0", 1, 0x00},
      {"s0", 2, 0x48},
      {"s0", 6, 0x00},
      {"z", 4, 0},
      {"z", 6, 1},
      {"c", 6, 1},
      {"ie", 7, 0},
      {"ie", 8, 1},
      {"ie", 13, 1},
      {"ie", 14, 0},
      {"stack_depth", 13, 0},
      {"stack_depth", 14, 1},
      {"stack_depth", 16, 0},
      {"output_strobe", 1, 0},
      {"output_strobe", 2, 1},
      {"output_strobe", 3, 1},
      {"output_strobe", 4, 0},
      {"output_port", 2, 0x02},
      {"output_value", 2, 0x48},
      {"s1", 16, 0x00},
      {"irq_pending", 11, 0},
      {"irq_pending", 12, 1},
      {"irq_pending", 14, 0},
      {"instruction", 0, program[0x00]},
      {"instruction", 2, program[0x01]},
      {"instruction", 8, program[0x04]},
      {"instruction", 14, program[0xFF]},
      {"instruction", 16, program[0x04]},
  };
  for (const Expect& e : expects)
    EXPECT_EQ(e.value, dump.at(e.signal, e.time)) << e.signal << " at " << e.time;
}

TEST(Vcd, PendingRequestAndPeriod) {
  using namespace word;
  // LOAD s0, 01 @0 / LOAD s0, 02 @2 / ENABLE @4 / JUMP 03 @6; FF: RETURNI DISABLE. The request at
  // 1 waits while interrupts are off, is taken at 6, and the loop then halts at 10. Cycles of
  // 10 ns put every change at ten times its cycle.
  const image::Words program = program_of(
      {{0x00, {load(0, 0x01), load(0, 0x02), kEnable, jump(0x03)}}, {0xFF, {kReturniDisable}}});
  Stimulus stimulus;
  stimulus.interrupts = {1};
  std::ostringstream out;
  VcdWriter vcd(out, "v", 10, "ns");
  const Stop stop = dump_run(program, stimulus, vcd);
  ASSERT_EQ(10u, stop.cycle);
  const Dump dump(out.str());
  EXPECT_EQ("1 ns", dump.timescale);
  EXPECT_EQ(100u, dump.end);
  EXPECT_EQ(0, dump.at("irq_pending", 19));
  EXPECT_EQ(1, dump.at("irq_pending", 20));
  EXPECT_EQ(1, dump.at("irq_pending", 79));
  EXPECT_EQ(0, dump.at("irq_pending", 80));
  EXPECT_EQ(0xFF, dump.at("pc", 80));
  EXPECT_EQ(0x02, dump.at("s0", 40));
}

TEST(Vcd, BackToBackOutputsKeepTheStrobeHigh) {
  using namespace word;
  const image::Words program =
      program_of({{0x00, {load(1, 0x11), output(1, 0x01), output(1, 0x02), jump(0x03)}}});
  std::ostringstream out;
  VcdWriter vcd(out, "v");
  dump_run(program, {}, vcd);
  const Dump dump(out.str());
  EXPECT_EQ(1, dump.at("output_strobe", 2));
  EXPECT_EQ(1, dump.at("output_port", 3));
  EXPECT_EQ(1, dump.at("output_strobe", 4));
  EXPECT_EQ(2, dump.at("output_port", 4));
  EXPECT_EQ(0, dump.at("output_strobe", 6));
  EXPECT_EQ(6u, dump.end);
}

}  // namespace
}  // namespace rovan::sim
