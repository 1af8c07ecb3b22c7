/*
 * Pass 4 reads each record of pass3.dat, fills its OP1 VALUE and OP2 VALUE from its operands, and
 * writes it to pass4.dat, stopping after the first record whose line drew a report. Each record is
 * dispatched by its mnemonic's form, or by its directive, to a resolver that looks operands up in
 * the run's register, label and constant tables, falling back to absolute hex values. Resolvers
 * may also rewrite the operand text itself (a register's present spelling, upper-case hex), and
 * that rewritten form is what gets written out. NAMEREG changes the register table while records
 * are read, so each line is resolved against the names set by the NAMEREG lines above it.
 */
#include "resolve/operands.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "isa/language.h"
#include "isa/machine.h"
#include "model/record.h"
#include "model/run.h"
#include "model/source_checks.h"
#include "model/text.h"

namespace rovan {
namespace {

void report_invalid_register(Run& run, const std::string& operand) {
  run.report_error(Field::operand1,
                   {"ERROR - Invalid register name: " + operand,
                    "        Default register names are in the range 's0' to 'sF'.",
                    "        Note that NAMEREG directive replaces the default name,",
                    "        so check that user defined register names are consistant.",
                    "        User defined register names are case sensitive."});
}

/// Follows the report of check_constant_value.
constexpr std::string_view kAbsoluteValueAdvice[] = {
    "        Absolute values must be specified as 2-digits hexadecimal",
    "        in the range '00' to 'FF'.",
    "        The second operand may also be a valid register name or",
    "        constant label. Default register names are in the range",
    "        's0' to 'sF'.",
    "        Note that NAMEREG directive replaces the default name,",
    "        so check that user defined register names are consistant.",
    "        Constant labels are defined using the CONSTANT directive.",
    "        All user defined labels and names are case sensitive."};

void report_invalid_second_operand(Run& run, const std::string& operand) {
  run.report_error(Field::operand2,
                   {"ERROR - Invalid second operand: " + operand,
                    "        This does not match a valid register name or",
                    "        constant label. It is also invalid as an absolute value.",
                    "        Default register names are in the range 's0' to 'sF'.",
                    "        Note that NAMEREG directive replaces the default name,",
                    "        so check that user defined register names are consistant.",
                    "        Constant labels are defined using the CONSTANT directive.",
                    "        Absolute values must be specified as 2-digits hexadecimal",
                    "        in the range '00' to 'FF'.",
                    "        All user defined labels and names are case sensitive."});
}

// Called with the bracketed operand as rebuilt by the caller, so the report shows that form.
void report_invalid_port_register(Run& run, const std::string& operand) {
  run.report_error(Field::operand2,
                   {"ERROR - Invalid register name in second operand: " + operand,
                    "        This does not match a valid register name.",
                    "        Default register names are in the range 's0' to 'sF'.",
                    "        Note that NAMEREG directive replaces the default name,",
                    "        so check that user defined register names are consistant.",
                    "        User defined register names are case sensitive."});
}

/// Follows the report of check_constant_value.
constexpr std::string_view kAbsolutePortAdvice[] = {
    "        Absolute port address must be specified as 2-digits hexadecimal",
    "        in the range '00' to 'FF'.",
    "        The second operand may also be a valid register name enclosed",
    "        in brackets or a constant label.",
    "        Default register names are in the range '(s0)' to '(sF)'.",
    "        Note that NAMEREG directive replaces the default name.",
    "        Constant labels are defined using the CONSTANT directive.",
    "        All user defined labels and names are case sensitive."};

void report_invalid_port_address(Run& run, const std::string& operand) {
  run.report_error(Field::operand2,
                   {"ERROR - Invalid port address: " + operand,
                    "        This does not match a valid constant label.",
                    "        It is also invalid as an absolute port address.",
                    "        Constant labels are defined using the CONSTANT directive.",
                    "        Absolute port addresses must be specified as 2-digits hexadecimal",
                    "        in the range '00' to 'FF'.",
                    "        The second operand may also be a valid register name enclosed",
                    "        in brackets or a constant label.",
                    "        Default register names are in the range '(s0)' to '(sF)'.",
                    "        Note that NAMEREG directive replaces the default name.",
                    "        All user defined labels and names are case sensitive."});
}

void report_duplicate_register(Run& run, const std::string& name) {
  run.report_error(Field::operand2,
                   {"ERROR - Duplicate register name: " + name,
                    "        Name provided already matches an existing name for a register."});
}

void report_register_is_constant(Run& run, const std::string& name) {
  run.report_error(Field::operand2,
                   {"ERROR - New register name identical to constant label: " + name,
                    "        Name provided already matches a named constant.",
                    "        Note that CONSTANT directive providing identical name",
                    "        may be located anywhere in the RVN file."});
}

/// Index of the register that `name` denotes, or -1. A two-character name that only matches as
/// first letter lower, second upper (S3, sa) is rewritten to that form, so every later reader
/// sees the register's present name.
int lookup_register(const RegisterTable& registers, std::string& name) {
  // The name as written is tried first; the mixed spelling is tried only when that fails and the
  // name has two characters, e.g. "S3" is looked up as "s3" and, if found, the operand becomes
  // "s3".
  const int exact = find_register(registers, name);
  const std::optional<std::string> other = other_register_spelling(name);
  if (exact >= 0 || !other)
    return exact;
  const int index = find_register(registers, *other);
  if (index >= 0)
    name = *other;
  return index;
}

// Every caller passes an index that lookup_register found, so the cast never sees -1.
std::string register_value(int index) {
  return std::string(isa::register_name(static_cast<unsigned>(index)));
}

/// Fills OP1 VALUE from the register named by OPERAND1; gives its index, or -1 after a report.
int resolve_first_register(Run& run, Record& r) {
  const int index = lookup_register(run.registers, r.operand1);
  if (index < 0) {
    report_invalid_register(run, r.operand1);
    return index;
  }
  r.op1_value = register_value(index);
  return index;
}

/// An absolute value or port number: the operand and its value become the upper-case digits.
void resolve_absolute(Run& run, std::string& operand, std::string& value,
                      std::span<const std::string_view> advice) {
  // Checked on a copy: when the check fails, neither the operand nor its value is touched, and the
  // report shows the text as written.
  std::string digits = operand;
  if (!check_constant_value(run, digits, Field::operand2, advice))
    return;
  operand = digits;
  value = digits;
}

constexpr std::string_view kLabelAdvice[] = {
    "        Correct Label or specify and absolute address in range '00' to 'FF'."};
constexpr std::string_view kTargetAdvice[] = {
    "        Provide an absolute address or matching label.",
    "        Note that labels are case sensitive.",
    "        Absolute address must be in range '00' to 'FF'"};

void resolve_jump(Run& run, Record& r) {
  // A conditional jump has its condition in OPERAND1 and its target in OPERAND2; an unconditional
  // one has only the target in OPERAND1. With operands "Z" and "loop", OP1 VALUE becomes "Z" and
  // the target fills OP2 VALUE; with only "loop", OP1 VALUE is emptied and then filled by the
  // target.
  const bool conditional = !r.operand2.empty();
  std::string& target = conditional ? r.operand2 : r.operand1;
  std::string& target_value = conditional ? r.op2_value : r.op1_value;
  r.op1_value = conditional ? r.operand1 : "";
  r.op2_value.clear();

  // Searched over the whole table that pass 3 built, so a label further down the file resolves as
  // well as one above.
  const std::string address = find_label(run.labels, target, run.labels.entries.size());
  if (!address.empty()) {
    target_value = address;
    return;
  }
  const Field target_field = conditional ? Field::operand2 : Field::operand1;
  // Not a label: the target must pass both checks, each reporting with its own advice; a target
  // that fails the name check is not checked as an address.
  if (!is_valid_name(run, target, target_field, kLabelAdvice) ||
      !check_address(run, target, target_field, kTargetAdvice))
    return;
  // An accepted absolute address is kept in upper case in both the operand and its value.
  target = to_upper(target);
  target_value = target;
}

void resolve_shift(Run& run, Record& r) {
  // A shift takes a register only, so OP2 VALUE is emptied whatever OPERAND2 holds.
  r.op2_value.clear();
  resolve_first_register(run, r);
}

void resolve_register_instruction(Run& run, Record& r) {
  // The second operand is resolved even after a bad first one, so both faults show at once.
  resolve_first_register(run, r);
  // The order settles overlaps: a name that is both a register and a constant label resolves as
  // the register, and only text of at most two characters is tried as hex, so "1F0" draws the
  // general report, not the value advice.
  const int index = lookup_register(run.registers, r.operand2);
  if (index >= 0) {
    r.op2_value = register_value(index);
    return;
  }
  const std::string constant =
      find_constant(run.constants, r.operand2, run.constants.entries.size());
  if (!constant.empty()) {
    r.op2_value = constant;
    return;
  }
  if (r.operand2.size() < 3) {
    resolve_absolute(run, r.operand2, r.op2_value, kAbsoluteValueAdvice);
    return;
  }
  report_invalid_second_operand(run, r.operand2);
}

void resolve_port_instruction(Run& run, Record& r) {
  resolve_first_register(run, r);
  std::string& port = r.operand2;
  // The brackets are rebuilt around the trimmed name, so "( s3 )" is written back as "(s3)"; an
  // upper-case first letter is lowered only when the register is found that way.
  if (std::optional<std::string> inner = port_register(port)) {
    std::string name = std::move(*inner);
    const int index = lookup_register(run.registers, name);
    port = "(" + name + ")";
    if (index < 0) {
      report_invalid_port_register(run, port);
      return;
    }
    r.op2_value = "(" + register_value(index) + ")";
    return;
  }
  // Without brackets the port is tried as a constant label, then as hex of at most two characters,
  // as for a register instruction's second operand.
  const std::string constant = find_constant(run.constants, port, run.constants.entries.size());
  if (!constant.empty()) {
    r.op2_value = constant;
    return;
  }
  if (port.size() < 3) {
    resolve_absolute(run, port, r.op2_value, kAbsolutePortAdvice);
    return;
  }
  report_invalid_port_address(run, port);
}

void resolve_namereg(Run& run, Record& r) {
  // The register being renamed must resolve by its present name; after a bad one nothing more is
  // checked.
  const int index = resolve_first_register(run, r);
  if (index < 0)
    return;
  // The new name is compared exactly as written, with no respelling.
  if (find_register(run.registers, r.operand2) >= 0) {
    report_duplicate_register(run, r.operand2);
    return;
  }
  // The constant table is complete, so a CONSTANT further down conflicts as well.
  if (!find_constant(run.constants, r.operand2, run.constants.entries.size()).empty()) {
    report_register_is_constant(run, r.operand2);
    return;
  }
  // Changed in file order, so every line after this one is resolved against the renamed table.
  rename_register(run.registers, index, r.operand2);
  r.op2_value = r.operand2;
}

void resolve_instruction(Run& run, Record& r, const isa::InstructionRow& row) {
  switch (row.form) {
    case isa::Form::target:
      return resolve_jump(run, r);
    case isa::Form::shift:
      return resolve_shift(run, r);
    case isa::Form::register_operand:
      return resolve_register_instruction(run, r);
    case isa::Form::port:
      return resolve_port_instruction(run, r);
    case isa::Form::condition:
    case isa::Form::keyword_choice:
    case isa::Form::keyword:
      // These forms need no lookup: the operands are copied as written.
      r.op1_value = r.operand1;
      r.op2_value = r.operand2;
      return;
  }
}

void resolve_by_instruction(Run& run, Record& r) {
  const std::string& m = r.instruction;
  if (const isa::InstructionRow* row = isa::find_mnemonic(m); row != nullptr)
    return resolve_instruction(run, r, *row);
  const std::optional<isa::Directive> directive = isa::directive_named(m);
  if (directive == isa::Directive::namereg)
    return resolve_namereg(run, r);
  // Any other directive keeps its operands unchanged as its values.
  if (directive) {
    r.op1_value = r.operand1;
    r.op2_value = r.operand2;
    return;
  }
  // A line with neither a known mnemonic nor a directive carries no operand values.
  r.op1_value.clear();
  r.op2_value.clear();
}

}  // namespace

void resolve_operands(Run& run) {
  run.print_heading("PASS 4 - Resolving Operands");
  InputFile in(pass_file_name(PassFile::pass3), run.files);
  OutputFile out(pass_file_name(PassFile::pass4), run.files);
  Record r;
  run.record_ordinal = 0;
  // The record that drew a report is still written before the loop stops, so pass4.dat ends with
  // it.
  do {
    read_record(in, PassFile::pass3, r);
    ++run.record_ordinal;
    run.print(r.address + " " +
              rebuild_statement(r.label, r.instruction, r.operand1, r.operand2, r.comment));
    resolve_by_instruction(run, r);
    write_record(out, r, PassFile::pass4);
  } while (!run.error_flag && !in.at_end());
  out.close();
}

std::optional<std::string> other_register_spelling(std::string_view name) {
  if (name.size() != 2)
    return std::nullopt;
  // Only two-character names have another spelling: "S3" gives "s3", "sa" gives "sA".
  return to_lower(name.substr(0, 1)) + to_upper(name.substr(1));
}

std::optional<std::string> port_register(std::string_view port) {
  // At least two characters, opening with '(' and closing with ')'; "()" gives an empty name,
  // which then fails the register lookup.
  if (port.size() < 2 || port.front() != '(' || port.back() != ')')
    return std::nullopt;
  return trim_blanks(port.substr(1, port.size() - 2));
}

}  // namespace rovan
