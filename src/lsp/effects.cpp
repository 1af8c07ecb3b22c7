#include "lsp/effects.h"

#include <array>

#include "model/text.h"

namespace rovan::lsp {
namespace {

struct Effect {
  std::string_view mnemonic;
  /// The form with a constant, a port number, no flag test.
  std::string_view form;
  std::string_view does;
  /// The form with a register or a flag test, when there is one.
  std::string_view other_form;
  std::string_view other_does;
};

constexpr std::string_view kCycles = "; 2 cycles";

constexpr std::array kEffects = {
    Effect{"JUMP", "JUMP aa", "PC ← aa; flags unchanged", "JUMP c, aa",
           "if c holds, PC ← aa; flags unchanged"},
    Effect{"CALL", "CALL aa", "push PC + 1, PC ← aa; flags unchanged", "CALL c, aa",
           "if c holds, push PC + 1, PC ← aa; flags unchanged"},
    Effect{"RETURN", "RETURN", "PC ← pop; flags unchanged", "RETURN c",
           "if c holds, PC ← pop; flags unchanged"},
    Effect{"RETURNI", "RETURNI ENABLE", "PC ← pop; Z and C as saved; interrupts on or off", {}, {}},
    Effect{"ENABLE", "ENABLE INTERRUPT", "interrupts enabled; flags unchanged", {}, {}},
    Effect{"DISABLE", "DISABLE INTERRUPT", "interrupts disabled; flags unchanged", {}, {}},
    Effect{"LOAD", "LOAD sX, kk", "sX ← kk; flags unchanged", "LOAD sX, sY",
           "sX ← sY; flags unchanged"},
    Effect{"AND", "AND sX, kk", "sX ← sX and kk; sets Z, clears C", "AND sX, sY",
           "sX ← sX and sY; sets Z, clears C"},
    Effect{"OR", "OR sX, kk", "sX ← sX or kk; sets Z, clears C", "OR sX, sY",
           "sX ← sX or sY; sets Z, clears C"},
    Effect{"XOR", "XOR sX, kk", "sX ← sX xor kk; sets Z, clears C", "XOR sX, sY",
           "sX ← sX xor sY; sets Z, clears C"},
    Effect{"ADD", "ADD sX, kk", "sX ← sX + kk; sets C and Z", "ADD sX, sY",
           "sX ← sX + sY; sets C and Z"},
    Effect{"ADDCY", "ADDCY sX, kk", "sX ← sX + kk + C; sets C and Z", "ADDCY sX, sY",
           "sX ← sX + sY + C; sets C and Z"},
    Effect{"SUB", "SUB sX, kk", "sX ← sX − kk; sets C (borrow) and Z", "SUB sX, sY",
           "sX ← sX − sY; sets C (borrow) and Z"},
    Effect{"SUBCY", "SUBCY sX, kk", "sX ← sX − kk − C; sets C (borrow) and Z", "SUBCY sX, sY",
           "sX ← sX − sY − C; sets C (borrow) and Z"},
    Effect{"INPUT", "INPUT sX, pp", "sX ← port pp; flags unchanged", "INPUT sX, (sY)",
           "sX ← port sY; flags unchanged"},
    Effect{"OUTPUT", "OUTPUT sX, pp", "port pp ← sX; flags unchanged", "OUTPUT sX, (sY)",
           "port sY ← sX; flags unchanged"},
    Effect{"SR0", "SR0 sX", "sX ← sX shifted right, bit 7 ← 0; C ← old bit 0; sets Z", {}, {}},
    Effect{"SR1", "SR1 sX", "sX ← sX shifted right, bit 7 ← 1; C ← old bit 0; sets Z", {}, {}},
    Effect{"SRX", "SRX sX", "sX ← sX shifted right, bit 7 kept; C ← old bit 0; sets Z", {}, {}},
    Effect{"SRA", "SRA sX", "sX ← sX shifted right, bit 7 ← C; C ← old bit 0; sets Z", {}, {}},
    Effect{"RR", "RR sX", "sX ← sX rotated right; C ← old bit 0; sets Z", {}, {}},
    Effect{"SL0", "SL0 sX", "sX ← sX shifted left, bit 0 ← 0; C ← old bit 7; sets Z", {}, {}},
    Effect{"SL1", "SL1 sX", "sX ← sX shifted left, bit 0 ← 1; C ← old bit 7; sets Z", {}, {}},
    Effect{"SLX", "SLX sX", "sX ← sX shifted left, bit 0 kept; C ← old bit 7; sets Z", {}, {}},
    Effect{"SLA", "SLA sX", "sX ← sX shifted left, bit 0 ← C; C ← old bit 7; sets Z", {}, {}},
    Effect{"RL", "RL sX", "sX ← sX rotated left; C ← old bit 7; sets Z", {}, {}},
};

struct Directive {
  std::string_view word;
  std::string_view text;
};

constexpr std::array kDirectives = {
    Directive{"ADDRESS", "ADDRESS aa — the next instruction goes to address aa"},
    Directive{"CONSTANT", "CONSTANT name, kk — name stands for kk throughout the program"},
    Directive{"NAMEREG", "NAMEREG sX, name — sX answers to name from here on, no longer to sX"},
};

}  // namespace

const std::vector<std::string_view>& statement_words() {
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> all;
    for (const Effect& effect : kEffects)
      all.push_back(effect.mnemonic);
    for (const Directive& directive : kDirectives)
      all.push_back(directive.word);
    return all;
  }();
  return words;
}

const std::vector<std::string_view>& conditions() {
  static const std::vector<std::string_view> all = {"Z", "NZ", "C", "NC"};
  return all;
}

std::string effect(std::string_view mnemonic, bool register_operand, bool conditional) {
  const std::string word = to_upper(mnemonic);
  for (const Directive& directive : kDirectives) {
    if (directive.word == word)
      return std::string(directive.text);
  }
  for (const Effect& effect : kEffects) {
    if (effect.mnemonic != word)
      continue;
    const bool other = !effect.other_form.empty() && (register_operand || conditional);
    return std::string(other ? effect.other_form : effect.form) + " — " +
           std::string(other ? effect.other_does : effect.does) + std::string(kCycles);
  }
  return {};
}

}  // namespace rovan::lsp
