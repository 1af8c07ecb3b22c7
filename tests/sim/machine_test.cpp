// The machine: every instruction's effect, the conditions, the call stack, the interrupt and the
// stop rules, each against cycle counts worked out by hand (two cycles an instruction).

#include "sim/machine.h"

#include <gtest/gtest.h>

#include "tests/sim/program.h"

namespace rovan::sim {
namespace {

using namespace testing;
using Outputs = std::vector<std::tuple<std::uint64_t, unsigned, unsigned>>;

constexpr std::uint16_t kHaltAt01 = 0x8101;  // JUMP 01
constexpr std::uint16_t kSetZ = 0x3000;      // XOR s0, 00 with s0 at 00: Z 1, C 0

struct AluCase {
  const char* name;
  std::uint16_t word;  // operates on s1; the register form takes s2
  std::uint8_t s1, s2;
  bool z_in, c_in;
  std::uint8_t s1_out;
  bool z_out, c_out;
};

TEST(Machine, EachOperationAtItsEdges) {
  using namespace word;
  const AluCase cases[] = {
      {"LOAD keeps the flags", load(1, 0x00), 0xFF, 0, true, true, 0x00, true, true},
      {"LOAD does not set Z", load(1, 0x00), 0xFF, 0, false, false, 0x00, false, false},
      {"LOAD sY", register_form(Operation::load, 1, 2), 0x00, 0xA5, false, true, 0xA5, false, true},
      {"AND to zero", constant_form(Operation::and_, 1, 0x0F), 0xF0, 0, false, true, 0x00, true,
       false},
      {"AND clears C", constant_form(Operation::and_, 1, 0x0F), 0xFF, 0, true, true, 0x0F, false,
       false},
      {"AND sY", register_form(Operation::and_, 1, 2), 0xFF, 0x81, false, false, 0x81, false,
       false},
      {"OR of zeros", constant_form(Operation::or_, 1, 0x00), 0x00, 0, false, true, 0x00, true,
       false},
      {"OR", constant_form(Operation::or_, 1, 0x01), 0x80, 0, true, false, 0x81, false, false},
      {"OR sY", register_form(Operation::or_, 1, 2), 0x0F, 0xF0, false, false, 0xFF, false, false},
      {"XOR to zero", constant_form(Operation::xor_, 1, 0xFF), 0xFF, 0, false, true, 0x00, true,
       false},
      {"XOR sY", register_form(Operation::xor_, 1, 2), 0xFF, 0x0F, false, false, 0xF0, false,
       false},
      {"ADD carry out to zero", add(1, 0x01), 0xFF, 0, false, false, 0x00, true, true},
      {"ADD no carry", add(1, 0x01), 0x7F, 0, false, false, 0x80, false, false},
      {"ADD ignores C", add(1, 0x00), 0x00, 0, false, true, 0x00, true, false},
      {"ADD FF+FF", add(1, 0xFF), 0xFF, 0, false, false, 0xFE, false, true},
      {"ADD sY", register_form(Operation::add, 1, 2), 0x80, 0x80, false, false, 0x00, true, true},
      {"ADDCY carry in and out", addcy(1, 0x00), 0xFF, 0, false, true, 0x00, true, true},
      {"ADDCY no carry in", addcy(1, 0x01), 0xFE, 0, false, false, 0xFF, false, false},
      {"ADDCY FF+FF+1", addcy(1, 0xFF), 0xFF, 0, false, true, 0xFF, false, true},
      {"ADDCY sY", register_form(Operation::addcy, 1, 2), 0x01, 0x01, false, true, 0x03, false,
       false},
      {"SUB borrow", constant_form(Operation::sub, 1, 0x01), 0x00, 0, false, false, 0xFF, false,
       true},
      {"SUB to zero", constant_form(Operation::sub, 1, 0x05), 0x05, 0, false, true, 0x00, true,
       false},
      {"SUB ignores C", constant_form(Operation::sub, 1, 0x00), 0x10, 0, false, true, 0x10, false,
       false},
      {"SUB sY", register_form(Operation::sub, 1, 2), 0x00, 0xFF, false, false, 0x01, false, true},
      {"SUBCY borrow in", constant_form(Operation::subcy, 1, 0x00), 0x00, 0, false, true, 0xFF,
       false, true},
      {"SUBCY to zero", constant_form(Operation::subcy, 1, 0x00), 0x01, 0, false, true, 0x00, true,
       false},
      {"SUBCY 00-FF-1", constant_form(Operation::subcy, 1, 0xFF), 0x00, 0, false, true, 0x00, true,
       true},
      {"SUBCY sY", register_form(Operation::subcy, 1, 2), 0x10, 0x01, false, false, 0x0F, false,
       false},
      {"SR0", shift(Operation::sr0, 1), 0x81, 0, false, false, 0x40, false, true},
      {"SR0 to zero", shift(Operation::sr0, 1), 0x01, 0, false, false, 0x00, true, true},
      {"SR1", shift(Operation::sr1, 1), 0x00, 0, false, true, 0x80, false, false},
      {"SRX", shift(Operation::srx, 1), 0x81, 0, false, false, 0xC0, false, true},
      {"SRX positive", shift(Operation::srx, 1), 0x02, 0, false, true, 0x01, false, false},
      {"SRA takes C", shift(Operation::sra, 1), 0x01, 0, false, true, 0x80, false, true},
      {"SRA without C", shift(Operation::sra, 1), 0x02, 0, false, false, 0x01, false, false},
      {"RR", shift(Operation::rr, 1), 0x01, 0, false, false, 0x80, false, true},
      {"RR of zero", shift(Operation::rr, 1), 0x00, 0, false, true, 0x00, true, false},
      {"SL0", shift(Operation::sl0, 1), 0x81, 0, false, false, 0x02, false, true},
      {"SL0 to zero", shift(Operation::sl0, 1), 0x80, 0, false, false, 0x00, true, true},
      {"SL1", shift(Operation::sl1, 1), 0x00, 0, false, true, 0x01, false, false},
      {"SLX", shift(Operation::slx, 1), 0x01, 0, false, false, 0x03, false, false},
      {"SLX to zero", shift(Operation::slx, 1), 0x80, 0, false, false, 0x00, true, true},
      {"SLA takes C", shift(Operation::sla, 1), 0x80, 0, false, true, 0x01, false, true},
      {"SLA without C", shift(Operation::sla, 1), 0x40, 0, false, false, 0x80, false, false},
      {"RL", shift(Operation::rl, 1), 0x80, 0, false, false, 0x01, false, true},
  };
  for (const AluCase& c : cases) {
    State start;
    start.registers[1] = c.s1;
    start.registers[2] = c.s2;
    start.z = c.z_in;
    start.c = c.c_in;
    const Outcome out = run_program(program_of({{0x00, {c.word, kHaltAt01}}}), {}, {}, start);
    EXPECT_EQ(StopReason::halted, out.stop.reason) << c.name;
    EXPECT_EQ(2u, out.stop.cycle) << c.name;
    EXPECT_EQ(0x01, out.state.pc) << c.name;
    EXPECT_EQ(c.s1_out, out.state.registers[1]) << c.name;
    EXPECT_EQ(c.s2, out.state.registers[2]) << c.name;
    EXPECT_EQ(c.z_out, out.state.z) << c.name;
    EXPECT_EQ(c.c_out, out.state.c) << c.name;
  }
}

TEST(Machine, RegistersAreIndependent) {
  using namespace word;
  // Each of the sixteen registers gets its own number; sF is written through the register form.
  std::vector<std::uint16_t> words;
  for (unsigned r = 0; r < 15; ++r)
    words.push_back(load(r, 0x10 + r));
  words.push_back(register_form(Operation::load, 15, 14));
  words.push_back(jump(static_cast<unsigned>(words.size())));
  const Outcome out = run_program(program_of({{0x00, words}}));
  EXPECT_EQ(32u, out.stop.cycle);
  for (unsigned r = 0; r < 15; ++r)
    EXPECT_EQ(0x10 + r, out.state.registers[r]) << r;
  EXPECT_EQ(0x1E, out.state.registers[15]);
}

TEST(Machine, EveryConditionTakenAndNotTaken) {
  using namespace word;
  struct Case {
    Condition flag;
    bool z, c, taken;
  };
  const Case cases[] = {
      {Condition::z, true, false, true},  {Condition::z, false, true, false},
      {Condition::nz, false, true, true}, {Condition::nz, true, false, false},
      {Condition::c, false, true, true},  {Condition::c, true, false, false},
      {Condition::nc, true, false, true}, {Condition::nc, false, true, false},
  };
  for (const Case& c : cases) {
    State start;
    start.z = c.z;
    start.c = c.c;
    // JUMP f, 05: halts at 05 when taken, at 01 otherwise.
    Outcome out =
        run_program(program_of({{0x00, {jump_if(c.flag, 0x05), kHaltAt01}}, {0x05, {jump(0x05)}}}),
                    {}, {}, start);
    EXPECT_EQ(c.taken ? 0x05 : 0x01, out.state.pc) << "JUMP " << static_cast<int>(c.flag);
    EXPECT_EQ(2u, out.stop.cycle);

    // CALL f, 05 pushes 01 only when taken.
    out =
        run_program(program_of({{0x00, {call_if(c.flag, 0x05), kHaltAt01}}, {0x05, {jump(0x05)}}}),
                    {}, {}, start);
    EXPECT_EQ(c.taken ? 0x05 : 0x01, out.state.pc) << "CALL " << static_cast<int>(c.flag);
    EXPECT_EQ(c.taken ? 1 : 0, out.state.stack_depth) << "CALL " << static_cast<int>(c.flag);
    if (c.taken) {
      EXPECT_EQ(0x01, out.state.stack[0]);
    }

    // RETURN f pops 05 only when taken.
    State with_return = start;
    with_return.stack[0] = 0x05;
    with_return.stack_depth = 1;
    out = run_program(program_of({{0x00, {return_if(c.flag), kHaltAt01}}, {0x05, {jump(0x05)}}}),
                      {}, {}, with_return);
    EXPECT_EQ(c.taken ? 0x05 : 0x01, out.state.pc) << "RETURN " << static_cast<int>(c.flag);
    EXPECT_EQ(c.taken ? 0 : 1, out.state.stack_depth) << "RETURN " << static_cast<int>(c.flag);
    EXPECT_EQ(c.z, out.state.z);
    EXPECT_EQ(c.c, out.state.c);
  }
}

TEST(Machine, AddressesWrapFromFFTo00) {
  using namespace word;
  State at_ff;
  at_ff.pc = 0xFF;
  // The next address after FF is 00.
  Outcome out = run_program(
      program_of({{0x00, {load(3, 0x33), jump(0x01)}}, {0xFF, {load(4, 0x44)}}}), {}, {}, at_ff);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(4u, out.stop.cycle);
  EXPECT_EQ(0x44, out.state.registers[4]);
  EXPECT_EQ(0x33, out.state.registers[3]);
  // A CALL at FF returns to 00.
  out = run_program(program_of({{0x00, {jump(0x00)}}, {0x10, {kReturn}}, {0xFF, {call(0x10)}}}), {},
                    {}, at_ff);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(4u, out.stop.cycle);
  EXPECT_EQ(0x00, out.state.pc);
}

TEST(Machine, CallStackFullAndEmpty) {
  using namespace word;
  struct Case {
    const char* name;
    image::Words program;
    int depth;
    StopReason reason;
    std::uint64_t cycle;
    int stack;
  };
  const Case cases[] = {
      // CALL 00 at 00 calls itself: fifteen calls fit, the sixteenth at cycle 30 does not.
      {"default depth", program_of({{0x00, {call(0x00)}}}), 15, StopReason::stack_full, 30, 15},
      {"depth 3", program_of({{0x00, {call(0x00)}}}), 3, StopReason::stack_full, 6, 3},
      {"depth 0", program_of({{0x00, {call(0x00)}}}), 0, StopReason::stack_full, 0, 0},
      {"RETURN", program_of({{0x00, {load(0, 1), kReturn}}}), 15, StopReason::stack_empty, 2, 0},
      {"RETURNI ENABLE", program_of({{0x00, {kReturniEnable}}}), 15, StopReason::stack_empty, 0, 0},
      {"RETURNI DISABLE", program_of({{0x00, {kReturniDisable}}}), 15, StopReason::stack_empty, 0,
       0},
      // A conditional RETURN not taken never looks at the stack; taken, it faults.
      {"RETURN NZ not taken", program_of({{0x00, {kSetZ, return_if(Condition::nz), jump(2)}}}), 15,
       StopReason::halted, 4, 0},
      {"RETURN Z taken", program_of({{0x00, {kSetZ, return_if(Condition::z), jump(2)}}}), 15,
       StopReason::stack_empty, 2, 0},
      // A conditional CALL not taken with the stack full runs on.
      {"CALL C not taken",
       program_of({{0x00, {call(0x02), 0, call_if(Condition::c, 0x05), jump(0x03)}}}), 1,
       StopReason::halted, 4, 1},
      {"CALL NC taken",
       program_of({{0x00, {call(0x02), 0, call_if(Condition::nc, 0x05), jump(0x03)}}}), 1,
       StopReason::stack_full, 2, 1},
  };
  for (const Case& c : cases) {
    Limits limits;
    limits.stack_depth = c.depth;
    const Outcome out = run_program(c.program, {}, limits);
    EXPECT_EQ(c.reason, out.stop.reason) << c.name;
    EXPECT_EQ(c.cycle, out.stop.cycle) << c.name;
    EXPECT_EQ(c.stack, out.state.stack_depth) << c.name;
  }
}

TEST(Machine, InputPortsGiveTheirValuesInTurn) {
  using namespace word;
  Stimulus stimulus;
  stimulus.inputs[0x05] = {0x11, 0x22};
  stimulus.inputs[0xF0] = {0x7E};
  // Port 05 three times (the last value repeats), port F0 through (s4), port 06 reads 00.
  const Outcome out =
      run_program(program_of({{0x00,
                               {load(6, 0xAA), input(0, 0x05), input(1, 0x05), input(2, 0x05),
                                load(4, 0xF0), input_at(3, 4), input(6, 0x06), jump(0x07)}}}),
                  stimulus);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(14u, out.stop.cycle);
  EXPECT_EQ(0x11, out.state.registers[0]);
  EXPECT_EQ(0x22, out.state.registers[1]);
  EXPECT_EQ(0x22, out.state.registers[2]);
  EXPECT_EQ(0x7E, out.state.registers[3]);
  EXPECT_EQ(0x00, out.state.registers[6]);
}

TEST(Machine, OutputsCarryTheCycleTheyStartAt) {
  using namespace word;
  State start;
  start.z = true;
  start.c = true;
  const Outcome out = run_program(
      program_of(
          {{0x00, {load(1, 0x48), load(2, 0x02), output(1, 0x02), output_at(2, 1), jump(0x04)}}}),
      {}, {}, start);
  EXPECT_EQ((Outputs{{4, 0x02, 0x48}, {6, 0x48, 0x02}}), out.outputs);
  EXPECT_TRUE(out.state.z);  // INPUT and OUTPUT leave the flags alone
  EXPECT_TRUE(out.state.c);
}

TEST(Machine, NotAnInstructionStopsBeforeIt) {
  using namespace word;
  const Outcome out = run_program(program_of({{0x00, {load(0, 0x01), 0x8F00}}}));
  EXPECT_EQ(StopReason::not_an_instruction, out.stop.reason);
  EXPECT_EQ(0x8F00, out.stop.word);
  EXPECT_EQ(2u, out.stop.cycle);
  EXPECT_EQ(0x01, out.state.pc);
  EXPECT_EQ(0x01, out.state.registers[0]);
}

TEST(Machine, CycleLimitLetsNoInstructionEndAfterIt) {
  using namespace word;
  // An endless loop of two instructions.
  const image::Words loop = program_of({{0x00, {add(0, 0x01), jump(0x00)}}});
  struct Case {
    std::uint64_t limit, stop;
    unsigned s0;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 2, 1}, {3, 2, 1},
                        {4, 4, 1}, {5, 4, 1}, {6, 6, 2}, {1001, 1000, 250}};
  for (const Case& c : cases) {
    Limits limits;
    limits.max_cycles = c.limit;
    const Outcome out = run_program(loop, {}, limits);
    EXPECT_EQ(StopReason::cycle_limit, out.stop.reason) << c.limit;
    EXPECT_EQ(c.stop, out.stop.cycle) << c.limit;
    EXPECT_EQ(c.s0, out.state.registers[0]) << c.limit;
  }
  // The default is ten million cycles.
  const Outcome out = run_program(loop);
  EXPECT_EQ(10'000'000u, out.stop.cycle);
  EXPECT_EQ((10'000'000 / 4) % 256, out.state.registers[0]);
}

TEST(Machine, HaltIsASelfJumpNoInterruptCanReach) {
  using namespace word;
  struct Case {
    const char* name;
    std::vector<std::uint16_t> words;
    Stimulus stimulus;
    StopReason reason;
    std::uint64_t cycle;
  };
  Stimulus later;
  later.interrupts = {100};
  Stimulus every;
  every.interrupt_every = 50;
  Stimulus earlier;
  earlier.interrupts = {1};
  const Case cases[] = {
      {"IE 0, nothing to come", {jump(0x00)}, {}, StopReason::halted, 0},
      {"IE 0 with requests to come", {jump(0x00)}, later, StopReason::halted, 0},
      {"IE 0 with every", {jump(0x00)}, every, StopReason::halted, 0},
      {"IE 0 with a pending request", {load(0, 0), jump(0x01)}, earlier, StopReason::halted, 2},
      {"IE 1, nothing to come", {kEnable, jump(0x01)}, {}, StopReason::halted, 2},
      // A conditional self-jump is no halt: it loops until the limit.
      {"JUMP Z to itself",
       {kSetZ, jump_if(Condition::z, 0x01)},
       {},
       StopReason::cycle_limit,
       10'000'000},
      // The last request taken (entry 100-102, RETURNI ENABLE at FF): nothing more can come.
      {"IE 1 after the last request", {kEnable, jump(0x01)}, later, StopReason::halted, 104},
  };
  for (const Case& c : cases) {
    const image::Words program = program_of({{0x00, c.words}, {0xFF, {kReturniEnable}}});
    const Outcome out = run_program(program, c.stimulus);
    EXPECT_EQ(c.reason, out.stop.reason) << c.name;
    EXPECT_EQ(c.cycle, out.stop.cycle) << c.name;
  }
}

TEST(Machine, HaltWinsOverTheLimitAtTheSameBoundary) {
  Limits limits;
  limits.max_cycles = 3;
  const Outcome out =
      run_program(program_of({{0x00, {word::load(0, 1), word::jump(0x01)}}}), {}, limits);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(2u, out.stop.cycle);
}

// The interrupt routine used below: at FF a jump to 80, where it adds 1 to sF, outputs it to
// port 00, wrecks Z and C, and returns with RETURNI ENABLE (or DISABLE at 84).
image::Words with_counting_isr(std::initializer_list<std::uint16_t> main,
                               bool stay_enabled = true) {
  using namespace word;
  return program_of({{0x00, main},
                     {0x80,
                      {add(15, 0x01), output(15, 0x00), load(14, 0xFF), add(14, 0x01),
                       stay_enabled ? kReturniEnable : kReturniDisable}},
                     {0xFF, {jump(0x80)}}});
}

// Entry 2 cycles, JUMP 80, ADD, OUTPUT, LOAD, ADD, RETURNI: 14 cycles from the request's
// boundary back to the interrupted program.
constexpr std::uint64_t kIsrCycles = 14;

TEST(Machine, InterruptTiming) {
  using namespace word;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> raised;
    std::uint64_t every;
    std::uint64_t limit;
    Outputs outputs;
    std::uint64_t stop;
  };
  // Main program: ENABLE @0, then an endless count in s0 at 01-02.
  const Case cases[] = {
      // Raised at a boundary: replaces the instruction that would start there. Entry 4-6, JUMP
      // 80 @6, ADD @8, OUTPUT @10.
      {"at a boundary", {4}, 0, 40, {{10, 0, 1}}, 40},
      // Raised between boundaries: seen at the next one.
      {"between boundaries", {3}, 0, 40, {{10, 0, 1}}, 40},
      {"just after", {5}, 0, 40, {{12, 0, 1}}, 40},
      // Raised at 0 while IE is 0: waits until ENABLE has run, taken at 2.
      {"while disabled", {0}, 0, 40, {{8, 0, 1}}, 40},
      // Two requests before the first boundary that sees them merge into one.
      {"merged", {5, 6}, 0, 40, {{12, 0, 1}}, 40},
      // Raised during the routine (IE 0): taken right after RETURNI ENABLE, at 4 + 14 = 18.
      {"during the routine", {4, 8}, 0, 60, {{10, 0, 1}, {24, 0, 2}}, 60},
      // Every 20: at 20, 40 and 60; the entry at 60 would end after the limit of 61.
      {"every 20", {}, 20, 61, {{26, 0, 1}, {46, 0, 2}}, 60},
      // The limit covers the entry: at 60 with the limit 62 it runs.
      {"every 20, entry fits", {}, 20, 62, {{26, 0, 1}, {46, 0, 2}}, 62},
  };
  for (const Case& c : cases) {
    Stimulus stimulus;
    stimulus.interrupts = c.raised;
    stimulus.interrupt_every = c.every;
    Limits limits;
    limits.max_cycles = c.limit;
    const Outcome out =
        run_program(with_counting_isr({kEnable, add(0, 0x01), jump(0x01)}), stimulus, limits);
    EXPECT_EQ(c.outputs, out.outputs) << c.name;
    EXPECT_EQ(StopReason::cycle_limit, out.stop.reason) << c.name;
    EXPECT_EQ(c.stop, out.stop.cycle) << c.name;
  }
}

TEST(Machine, InterruptEntryAndReturnRestoreTheProgram) {
  using namespace word;
  // LOAD s0, FF @0 / ENABLE @2 / ADD s0, 02 @4 (s0 01, C 1, Z 0) / request at 6 / ADDCY s0, 00
  // after the routine uses the restored C: s0 02, C 0.
  Stimulus stimulus;
  stimulus.interrupts = {6};
  image::Words program =
      with_counting_isr({load(0, 0xFF), kEnable, add(0, 0x02), addcy(0, 0x00), jump(0x04)});
  Outcome out = run_program(program, stimulus);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(6 + kIsrCycles + 2, out.stop.cycle);
  EXPECT_EQ(0x02, out.state.registers[0]);
  EXPECT_FALSE(out.state.c);
  EXPECT_FALSE(out.state.z);
  EXPECT_TRUE(out.state.ie);
  EXPECT_EQ(0, out.state.stack_depth);
  EXPECT_EQ((Outputs{{12, 0, 1}}), out.outputs);

  // Stopped inside the routine: the entry pushed 03, saved the flags and cleared IE.
  Limits limits;
  limits.max_cycles = 10;
  out = run_program(program, stimulus, limits);
  EXPECT_EQ(0x80, out.state.pc);
  EXPECT_FALSE(out.state.ie);
  EXPECT_EQ(1, out.state.stack_depth);
  EXPECT_EQ(0x03, out.state.stack[0]);
  EXPECT_TRUE(out.state.saved_c);
  EXPECT_FALSE(out.state.saved_z);

  // RETURNI DISABLE leaves IE 0: the halt comes although a request is pending.
  stimulus.interrupts = {6, 8};
  out = run_program(
      with_counting_isr({load(0, 0xFF), kEnable, add(0, 0x02), addcy(0, 0x00), jump(0x04)}, false),
      stimulus);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_FALSE(out.state.ie);
  EXPECT_EQ(1u, out.outputs.size());

  // DISABLE INTERRUPT holds a request back until ENABLE.
  stimulus.interrupts = {2};
  out = run_program(with_counting_isr({kEnable, kDisable, load(1, 1), kEnable, jump(0x04)}),
                    stimulus);
  // Raised at 2, after ENABLE @0: taken at 2, before DISABLE.
  EXPECT_EQ((Outputs{{8, 0, 1}}), out.outputs);
  stimulus.interrupts = {3};
  out = run_program(with_counting_isr({kEnable, kDisable, load(1, 1), kEnable, jump(0x04)}),
                    stimulus);
  // Seen at 4 with IE 0; taken at 8, after ENABLE @6.
  EXPECT_EQ((Outputs{{14, 0, 1}}), out.outputs);
  EXPECT_EQ(0x04, out.state.pc);
}

TEST(Machine, InterruptWithTheStackFullFaults) {
  using namespace word;
  Stimulus stimulus;
  stimulus.interrupts = {4};
  Limits limits;
  limits.stack_depth = 1;
  // CALL 03 @2 fills the one-deep stack; the entry at 4 finds no room.
  const Outcome out =
      run_program(with_counting_isr({kEnable, call(0x03), 0, jump(0x03)}), stimulus, limits);
  EXPECT_EQ(StopReason::stack_full, out.stop.reason);
  EXPECT_EQ(4u, out.stop.cycle);
  EXPECT_EQ(0x03, out.state.pc);
  EXPECT_TRUE(out.state.ie);
}

TEST(Machine, FastForwardGivesTheCountsOfStepping) {
  using namespace word;
  // ENABLE, then wait in a self-jump for each request.
  const image::Words program = with_counting_isr({kEnable, jump(0x01)});
  struct Case {
    std::vector<std::uint64_t> raised;
    std::uint64_t every;
    std::uint64_t limit;
  };
  const Case cases[] = {
      {{1001, 5000, 99'999}, 0, 10'000'000},
      {{1001, 5000, 99'999}, 0, 4999},
      {{1001, 5000, 99'999}, 0, 5000},
      {{1001, 5000, 99'999}, 0, 5001},
      {{1001, 5000, 99'999}, 0, 5002},
      {{2}, 0, 10'000'000},
      {{}, 333, 100'000},
      {{}, 1000, 100'001},
      {{7, 7, 8}, 0, 10'000'000},
  };
  for (const Case& c : cases) {
    Stimulus stimulus;
    stimulus.interrupts = c.raised;
    stimulus.interrupt_every = c.every;
    Limits fast;
    fast.max_cycles = c.limit;
    Limits stepped = fast;
    stepped.fast_forward = false;
    const Outcome a = run_program(program, stimulus, fast);
    const Outcome b = run_program(program, stimulus, stepped);
    EXPECT_EQ(b.stop.reason, a.stop.reason) << c.limit;
    EXPECT_EQ(b.stop.cycle, a.stop.cycle) << c.limit;
    EXPECT_EQ(b.outputs, a.outputs) << c.limit;
    EXPECT_EQ(b.state.pc, a.state.pc) << c.limit;
    EXPECT_EQ(b.state.registers, a.state.registers) << c.limit;
  }
  // Worked by hand: the request at 1001 is seen at 1002, the output at 1008; after the one at
  // 99 999 (seen at 100 000) the routine returns at 100 014 and the program halts there.
  Stimulus stimulus;
  stimulus.interrupts = {1001, 5000, 99'999};
  const Outcome out = run_program(program, stimulus);
  EXPECT_EQ((Outputs{{1008, 0, 1}, {5006, 0, 2}, {100'006, 0, 3}}), out.outputs);
  EXPECT_EQ(StopReason::halted, out.stop.reason);
  EXPECT_EQ(100'000 + kIsrCycles, out.stop.cycle);
}

}  // namespace
}  // namespace rovan::sim
