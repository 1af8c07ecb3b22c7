/*
 * Pass 2 reads the records of pass1.dat one at a time, echoes each one, checks its label and then
 * its instruction or directive, and writes it to pass2.dat with the instruction and some operands
 * in upper case. An instruction is checked by the form of its instruction-set row, and a directive
 * by its name. CONSTANT adds to `run.constants`, which each pass starts empty. The loop ends after
 * the first record that leaves `error_flag` set, once that record has been written. constant.txt
 * is written however the loop ends.
 */
#include "front/check.h"

#include <string>
#include <string_view>

#include "isa/instruction.h"
#include "isa/language.h"
#include "isa/machine.h"
#include "model/listing.h"
#include "model/record.h"
#include "model/run.h"
#include "model/source_checks.h"
#include "model/text.h"

namespace rovan {
namespace {

// The second line of the report for a bad condition operand, shared by the jump and return checks.
constexpr std::string_view kFlagTestAdvice = "        Valid flag tests are 'Z', 'NZ', 'C' and 'NC.";
constexpr std::string_view kAddressAdvice[] = {
    "        2-digit hexadecimal address in range '00' to 'FF' required."};
constexpr std::string_view kConstantAdvice[] = {
    "        2-digit hexadecimal constant in range '00' to 'FF' required."};

bool is_flag_test(std::string_view text) {
  return isa::condition_named(text).has_value();
}

/// True for s0 to sF in either case: such a new name would hide a register behind another.
bool is_default_register_name(std::string_view name) {
  return isa::register_named_in_any_case(name).has_value();
}

void check_label(Run& run, const std::string& label) {
  // A bad name is reported, and the label is still checked for looking like an address.
  is_valid_name(run, label, Field::label);
  if (is_hex_like(label)) {
    run.report_error(Field::label, {"ERROR - Inappropriate label: " + label,
                                    "        Label supplied can be confused with a 2-digit",
                                    "        absolute hexadecimal address."});
  }
}

// With two operands, the first must be a condition, upper-cased before the test so that 'nz' is
// tested as 'NZ'. A lone operand is not checked here. With no operand, the instruction field
// carries the report.
void check_jump(Run& run, Record& r) {
  if (!r.operand2.empty()) {
    r.operand1 = to_upper(r.operand1);
    if (!is_flag_test(r.operand1))
      run.report_error(Field::operand1,
                       {"ERROR - Invalid first operand: " + r.operand1, kFlagTestAdvice});
    return;
  }
  if (r.operand1.empty())
    run.report_error(Field::instruction,
                     {"ERROR - No operand(s) specified for " + r.instruction + " instruction."});
}

// Unlike a jump, this accepts no operand at all, and only an operand that is present must be a
// condition. A second operand gets its own report and the first is still checked, so one statement
// can draw two reports.
void check_return(Run& run, Record& r) {
  if (!r.operand2.empty())
    run.report_error(Field::operand2, {"ERROR - Too many Operands for RETURN instruction."});
  if (r.operand1.empty())
    return;
  r.operand1 = to_upper(r.operand1);
  if (!is_flag_test(r.operand1))
    run.report_error(Field::operand1, {"ERROR - Invalid operand: " + r.operand1, kFlagTestAdvice});
}

// Only whether the operands are present is checked here, not their values. The second report is
// skipped while `error_flag` is set, as it is after the missing-first-operand report, so a
// statement with no operands draws a single report.
void check_two_operands(Run& run, const Record& r) {
  if (r.operand1.empty())
    run.report_error(Field::instruction,
                     {"ERROR - No operands specified for " + r.instruction + " instruction."});
  if (r.operand2.empty() && !run.error_flag)
    run.report_error(Field::instruction, {"ERROR - No second operand specified for " +
                                          r.instruction + " instruction."});
}

// Exactly one operand is wanted; an extra operand and a missing one are reported independently,
// each against its own field.
void check_shift(Run& run, const Record& r) {
  if (!r.operand2.empty())
    run.report_error(Field::operand2,
                     {"ERROR - Too many Operands for " + r.instruction + " instruction."});
  if (r.operand1.empty())
    run.report_error(Field::instruction,
                     {"ERROR - No operand specified for " + r.instruction + " instruction."});
}

// The operand is upper-cased and looked up among the keywords for this mnemonic, so 'enable' is
// tested as 'ENABLE'. The lookup is skipped once `error_flag` is set, whether by the
// too-many-operands report or by an earlier report on the label.
void check_returni(Run& run, Record& r) {
  if (!r.operand2.empty())
    run.report_error(Field::operand2, {"ERROR - Too many Operands for RETURNI instruction."});
  r.operand1 = to_upper(r.operand1);
  if (!run.error_flag && isa::find_keyword(r.instruction, r.operand1) == nullptr) {
    run.report_error(Field::operand1,
                     {"ERROR - Invalid operand: " + r.operand1,
                      "        Valid operands for RETURNI are 'ENABLE' and 'DISABLE'."});
  }
}

void check_interrupt_switch(Run& run, Record& r) {
  // One text serves ENABLE and DISABLE alike.
  if (!r.operand2.empty())
    run.report_error(Field::operand2, {"ERROR - Too many Operands for ENABLE instruction."});
  r.operand1 = to_upper(r.operand1);
  if (!run.error_flag && isa::find_keyword(r.instruction, r.operand1) == nullptr) {
    run.report_error(Field::operand1, {"ERROR - Invalid operand: " + r.operand1,
                                       "        Valid operand is 'INTERRUPT'."});
  }
}

// Only an address that `check_address` accepts is upper-cased, so pass2.dat holds '3F' for
// 'ADDRESS 3f'. A rejected address stays as written.
void check_address_directive(Run& run, Record& r) {
  if (!r.operand2.empty())
    run.report_error(Field::operand2, {"ERROR - Too many Operands for ADDRESS directive."});
  if (r.operand1.empty()) {
    run.report_error(Field::instruction,
                     {"ERROR - Missing operand for ADDRESS directive.",
                      "        Hexadecimal address in range '00' to 'FF' required."});
    return;
  }
  if (!check_address(run, r.operand1, Field::operand1, kAddressAdvice))
    return;
  r.operand1 = to_upper(r.operand1);
}

// Capacity is tested before duplicates, so a full table reports only that it is full. The
// duplicate search covers the `count` entries already stored. The label and the value are stored
// as written, not upper-cased.
void store_constant_directive(Run& run, const Record& r) {
  const std::size_t count = run.constants.entries.size();
  if (count >= kConstantCapacity) {
    run.report_error(Field::operand1, {"ERROR - RVN file contains too many constant labels.",
                                       "        Assembler supports a maximum of " +
                                           number_text(static_cast<long long>(kConstantCapacity)) +
                                           " constant labels."});
    return;
  }
  if (!find_constant(run.constants, r.operand1, count).empty()) {
    run.report_error(Field::operand1, {"ERROR - Duplicate constant label specified: " + r.operand1,
                                       "        All constant labels must be unique."});
    return;
  }
  store_constant(run.constants, r.operand1, r.operand2);
}

// The hex-like test runs only for a name that `is_valid_name` accepts, so a bad name draws just
// that report. The value is checked whenever it is present, and the constant is stored only while
// `error_flag` is clear, so any earlier report on this record, even on its label, keeps it out of
// the table.
void check_constant_directive(Run& run, Record& r) {
  if (r.operand1.empty()) {
    run.report_error(Field::instruction, {"ERROR - No operands specified for CONSTANT directive."});
    return;
  }
  if (is_valid_name(run, r.operand1, Field::operand1) && is_hex_like(r.operand1)) {
    run.report_error(Field::operand1, {"ERROR - Inappropriate constant label: " + r.operand1,
                                       "        Label supplied can be confused with a 2-digit",
                                       "        hexadecimal value."});
  }
  if (r.operand2.empty()) {
    run.report_error(Field::instruction,
                     {"ERROR - Missing second operand for CONSTANT directive."});
  } else {
    check_constant_value(run, r.operand2, Field::operand2, kConstantAdvice);
  }
  if (!run.error_flag)
    store_constant_directive(run, r);
}

// Only the new name in the second operand is checked here, not the register named first. The
// hex-like test and the default-name test are independent, so one name can draw both reports; 's3'
// and 'S3' both hit the second.
void check_namereg(Run& run, const Record& r) {
  if (r.operand1.empty()) {
    run.report_error(Field::instruction, {"ERROR - No operands specified for NAMEREG directive."});
    return;
  }
  if (r.operand2.empty()) {
    run.report_error(Field::instruction, {"ERROR - Missing second operand for NAMEREG directive."});
    return;
  }
  if (!is_valid_name(run, r.operand2, Field::operand2))
    return;
  if (is_hex_like(r.operand2)) {
    run.report_error(Field::operand2, {"ERROR - Inappropriate register name: " + r.operand2,
                                       "        Name supplied can be confused with a 2-digit",
                                       "        hexadecimal value."});
  }
  if (is_default_register_name(r.operand2)) {
    run.report_error(
        Field::operand2,
        {"ERROR - Inappropriate register name: " + r.operand2,
         "        Name supplied is the same as a default register name",
         "        in the range 's0' to 'sF'.", "        A more unique name is required."});
  }
}

// The switch has no default, so a form without a case here lets its statements through with no
// operand check.
void check_instruction(Run& run, Record& r, const isa::InstructionRow& row) {
  switch (row.form) {
    case isa::Form::target:
      return check_jump(run, r);
    case isa::Form::condition:
      return check_return(run, r);
    case isa::Form::register_operand:
    case isa::Form::port:
      return check_two_operands(run, r);
    case isa::Form::shift:
      return check_shift(run, r);
    case isa::Form::keyword_choice:
      return check_returni(run, r);
    case isa::Form::keyword:
      return check_interrupt_switch(run, r);
  }
}

// The caller has already upper-cased the mnemonic, so both lookups see 'JUMP' for 'jump'. An empty
// instruction draws no report. Mnemonics are tried before directives, and a name found in neither
// is reported.
void check_by_mnemonic(Run& run, Record& r) {
  const std::string& m = r.instruction;
  if (m.empty())
    return;
  if (const isa::InstructionRow* row = isa::find_mnemonic(m); row != nullptr)
    return check_instruction(run, r, *row);
  if (const std::optional<isa::Directive> directive = isa::directive_named(m)) {
    switch (*directive) {
      case isa::Directive::address:
        return check_address_directive(run, r);
      case isa::Directive::constant:
        return check_constant_directive(run, r);
      case isa::Directive::namereg:
        return check_namereg(run, r);
    }
  }
  run.report_error(Field::instruction, {"ERROR - " + m + " is not a valid instruction."});
}

constexpr std::string_view kNoConstantsListing[] = {
    "No constant labels were specified in the RVN file.",
    "The assembler directive CONSTANT <label>,<value> can make programs much",
    "easier to read and develop."};

// Lists `run.constants` as this pass left it; after an early stop it holds only the constants
// stored before the failing record.
void write_constant_listing(const Run& run) {
  write_listing(run.files, "constant.txt", run.constants.entries,
                "Table of constant values and their specified constant labels.",
                kNoConstantsListing);
}

}  // namespace

void check_statements(Run& run) {
  run.print_heading("PASS 2 - Testing Instructions");
  {
    // The inner braces close the input file, and the output is closed explicitly, before
    // constant.txt is written.
    InputFile in(pass_file_name(PassFile::pass1), run.files);
    OutputFile out(pass_file_name(PassFile::pass2), run.files);
    // The flag, the constant table and the record count all start fresh each time this pass runs.
    run.error_flag = false;
    run.constants.entries.clear();
    Record r;
    run.record_ordinal = 0;
    // Because this is a do-while, the first record is read before `at_end` is ever tested.
    do {
      read_record(in, PassFile::pass1, r);
      // Counted before the checks, so `record_ordinal` is 1 while the first record is checked.
      ++run.record_ordinal;
      // Echoed from the fields as read, before the instruction is upper-cased, so the echo keeps
      // the source's spelling.
      run.print(rebuild_statement(r.label, r.instruction, r.operand1, r.operand2, r.comment));
      check_label(run, r.label);
      r.instruction = to_upper(r.instruction);
      check_by_mnemonic(run, r);
      // Written even when the record drew a report, so pass2.dat ends with the record that stopped
      // the pass.
      write_record(out, r, PassFile::pass2);
    } while (!run.error_flag && !in.at_end());
    out.close();
  }
  // Written also after an error, so the designer sees which constants were taken.
  write_constant_listing(run);
}

}  // namespace rovan
