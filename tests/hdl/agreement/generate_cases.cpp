// Writes random cases for the agreement of the HDL core with rovan-sim: an image, an input file
// and the limits of each run. The instructions come from the instruction set's table: every row,
// in each operand form and under each flag test it takes, is drawn equally often whatever its
// share of the 65,536 words, and encoded by encode_word; every case also draws the things
// the core's timing is about: interrupts on boundaries and inside instructions, during entries
// and while disabled, small stacks, cycle limits of every parity, refused words.
//
// usage: generate_cases FOLDER FIRST COUNT
//        generate_cases --language   (the words of the table the agreement script looks for)
// Case N is the same on every machine: its random numbers are seeded by N alone.

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "isa/instruction.h"
#include "isa/machine.h"

namespace {

using rovan::isa::Condition;
using rovan::isa::decode_word;
using rovan::isa::Instruction;
using rovan::isa::Operation;

/// One kind of instruction: a row of the instruction set with an operand form and a flag test.
struct Kind {
  Operation operation;
  bool register_form;
  Condition condition;
};

struct Kinds {
  std::vector<Kind> kinds;
  std::vector<std::uint16_t> invalid;  ///< a sample of the words no statement makes
};

/// Every row of the instruction set, in each operand form and under each flag test it takes.
Kinds kinds_of_the_instruction_set() {
  Kinds kinds;
  constexpr Condition kTests[] = {Condition::always, Condition::z, Condition::nz, Condition::c,
                                  Condition::nc};
  for (const rovan::isa::InstructionRow& row : rovan::isa::kInstructionSet) {
    for (const bool register_form : {false, true}) {
      if (register_form && !rovan::isa::has_register_form(row.form))
        continue;
      for (const Condition condition : kTests) {
        if (condition != Condition::always && !rovan::isa::has_condition(row.form))
          continue;
        kinds.kinds.push_back({row.operation, register_form, condition});
      }
    }
  }
  for (unsigned word = 0; word < 0x10000; word += 97)
    if (decode_word(static_cast<std::uint16_t>(word)).operation == Operation::invalid)
      kinds.invalid.push_back(static_cast<std::uint16_t>(word));
  return kinds;
}

/// The word of an operation without operands.
std::uint16_t word_of(Operation operation) {
  Instruction in;
  in.operation = operation;
  return rovan::isa::encode_word(in);
}

std::uint16_t jump(Condition condition, unsigned address) {
  Instruction in;
  in.operation = Operation::jump;
  in.condition = condition;
  in.value = static_cast<std::uint8_t>(address);
  return rovan::isa::encode_word(in);
}

class Case {
 public:
  Case(const Kinds& kinds, unsigned number) : kinds_(kinds), random_(number * 2654435761U + 1) {}

  void write(const std::string& stem) {
    const std::uint16_t ports = pick(4) == 0 ? 0xFF : 0x07;  // most cases use a few ports
    std::vector<std::uint16_t> program(256);
    const unsigned shape = pick(3);
    for (unsigned address = 0; address < 256; ++address)
      program[address] = draw(static_cast<std::uint8_t>(address), ports, shape);
    // The vector: mostly a jump to a routine, which some cases end soon with RETURNI.
    if (pick(4) != 0) {
      const unsigned routine = 0xC0 + pick(0x30);
      program[rovan::isa::kInterruptVector] = jump(Condition::always, routine);
      if (pick(2) == 0)
        program[routine + pick(4)] =
            word_of(pick(2) == 0 ? Operation::returni_enable : Operation::returni_disable);
    }
    if (pick(3) == 0)
      program[pick(3)] = word_of(Operation::enable_interrupt);  // interrupts on early

    std::ofstream image(stem + ".hex", std::ios::binary);
    for (const std::uint16_t word : program)
      image << rovan::isa::hex_word(word) << "\r\n";

    std::ofstream input(stem + ".in", std::ios::binary);
    input << "; generated\n";
    for (unsigned port = 0; port < 8; ++port) {
      if (pick(3) == 0)
        continue;
      input << "in " << rovan::isa::hex_byte(port);
      for (unsigned n = 1 + pick(5); n > 0; --n)
        input << ' ' << rovan::isa::hex_byte(pick(256));
      input << '\n';
    }
    const unsigned limit = limit_of();
    // Requests anywhere in the run, on boundaries and inside instructions, some in bursts one
    // cycle apart so that they fall on both cycles of an entry.
    for (unsigned n = pick(12); n > 0; --n) {
      const unsigned at = pick(limit + 40);
      input << "interrupt " << at << '\n';
      if (pick(3) == 0)
        input << "interrupt " << at + 1 << '\n';
    }
    if (pick(4) == 0)
      input << "interrupt every " << 1 + pick(60) << '\n';

    static const int kDepths[] = {0, 2, 15, 15};
    std::ofstream arguments(stem + ".args", std::ios::binary);
    arguments << "-n " << limit << " --stack-depth " << kDepths[pick(4)] << '\n';
  }

 private:
  unsigned pick(unsigned below) {
    return std::uniform_int_distribution<unsigned>(0, below - 1)(random_);
  }

  unsigned limit_of() {
    switch (pick(6)) {
      case 0:
        return pick(8);  // a limit at the very start, odd and even
      case 1:
        return 20 + pick(200);
      default:
        return 200 + pick(3000);
    }
  }

  std::uint16_t draw(std::uint8_t address, std::uint16_t ports, unsigned shape) {
    const unsigned roll = pick(1000);
    if (roll < 8)
      return kinds_.invalid[pick(static_cast<unsigned>(kinds_.invalid.size()))];
    if (roll < 30)
      return jump(Condition::always, address);  // a halt, or a wait for a request
    if (roll < 45 && shape == 0)
      return jump(static_cast<Condition>(1 + pick(4)), address);  // conditional
    if (shape == 1 && roll < 300) {
      // Any of the first eight rows with a constant, which are most of the words.
      Instruction in;
      in.operation = static_cast<Operation>(pick(8));
      in.x = static_cast<std::uint8_t>(pick(16));
      in.value = static_cast<std::uint8_t>(pick(256));
      return rovan::isa::encode_word(in);
    }
    if (roll < 70)
      return word_of(Operation::enable_interrupt);  // interrupts on, so requests keep being taken
    Kind kind{};
    // Returns are drawn half as often: from an empty stack they end the run at once.
    for (int tries = 0; tries < 2; ++tries) {
      kind = kinds_.kinds[pick(static_cast<unsigned>(kinds_.kinds.size()))];
      if (rovan::isa::stack_use(kind.operation) != rovan::isa::Stack::pop)
        break;
      if (pick(2) == 0)
        break;
    }
    Instruction in;
    in.operation = kind.operation;
    in.register_form = kind.register_form;
    in.condition = kind.condition;
    in.x = static_cast<std::uint8_t>(pick(16));
    in.y = static_cast<std::uint8_t>(pick(16));
    in.value = static_cast<std::uint8_t>(pick(256));
    if (kind.operation == Operation::input || kind.operation == Operation::output)
      in.value = static_cast<std::uint8_t>(in.value & ports);
    return rovan::isa::encode_word(in);
  }

  const Kinds& kinds_;
  std::mt19937 random_;
};

/// What the agreement script reads in a trace, as the instruction set's table has it: the
/// mnemonics that take a flag test, the flag tests, the register names.
void write_language() {
  std::string line = "conditional";
  for (const rovan::isa::InstructionRow& row : rovan::isa::kInstructionSet)
    if (rovan::isa::has_condition(row.form))
      line.append(" ").append(row.mnemonic);
  line += "\nconditions";
  for (const Condition condition : {Condition::z, Condition::nz, Condition::c, Condition::nc})
    line.append(" ").append(rovan::isa::condition_name(condition));
  line += "\nregisters";
  for (const std::string_view name : rovan::isa::kRegisterNames)
    line.append(" ").append(name);
  std::printf("%s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--language") {
    write_language();
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: generate_cases FOLDER FIRST COUNT | --language\n");
    return 2;
  }
  const std::string folder = argv[1];
  const unsigned first = static_cast<unsigned>(std::stoul(argv[2]));
  const unsigned count = static_cast<unsigned>(std::stoul(argv[3]));
  const Kinds kinds = kinds_of_the_instruction_set();
  for (unsigned number = first; number < first + count; ++number) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "/case-%06u", number);
    Case(kinds, number).write(folder + stem);
  }
  return 0;
}
