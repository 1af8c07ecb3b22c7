/*
 * Runs the assembler in memory over an editor's text and turns what it records into an Analysis.
 * analyse drives the run, copies reports and statements with their positions made zero-based, and
 * reads the pass 4 or pass 5 file back for each statement's operand values. SymbolBuilder then
 * walks the statements twice. The first walk defines labels and constants; the second records each
 * use in order, so NAMEREG names hold only from their own statement on. The symbols and
 * occurrences it fills index into the same Analysis.
 */
#include "lsp/analysis.h"

#include <map>
#include <string_view>

#include "app/run_control.h"
#include "isa/instruction.h"
#include "isa/language.h"
#include "lsp/text.h"
#include "model/failure.h"
#include "model/memory_files.h"
#include "model/run.h"
#include "model/text.h"
#include "resolve/operands.h"

namespace rovan::lsp {
namespace {

/// A run's files larger than this wait in private temporary files: a large text's pass files
/// are many times the text.
constexpr std::size_t kLargestFileInMemory = 1 << 20;

// Its three maps take a name to its index in analysis_.symbols. Labels and constants are filled by
// the first walk, but registers_ only grows as NAMEREG statements are read, so register lookups
// depend on statement order.
class SymbolBuilder {
 public:
  explicit SymbolBuilder(Analysis& analysis) : analysis_(analysis) {}

  void build(const Run& run) {
    auto& statements = analysis_.statements;
    for (std::size_t i = 0; i < statements.size(); ++i) {
      const std::string label(field(i, Field::label));
      // Only the first statement writing a label becomes its symbol; a later duplicate is read as
      // a use in the second walk. Passing false defers the definition's occurrence to that walk,
      // which keeps occurrences in statement order.
      if (!label.empty() && labels_.count(label) == 0)
        labels_[label] = define(SymbolKind::label, label,
                                find_label(run.labels, label, run.labels.entries.size()), i,
                                Field::label, false);
      // directive_named compares upper-case text, so a lower-case "constant" in the source is
      // upper-cased first.
      if (isa::directive_named(to_upper(field(i, Field::instruction))) ==
          isa::Directive::constant) {
        const std::string name(field(i, Field::operand1));
        if (constants_.count(name) == 0)
          constants_[name] =
              define(SymbolKind::constant, name,
                     find_constant(run.constants, name, run.constants.entries.size()), i,
                     Field::operand1, false);
      }
    }
    // Every label is known by now, so a JUMP to a label defined further down still finds its
    // symbol.
    for (std::size_t i = 0; i < statements.size(); ++i)
      read_statement(i);
  }

 private:
  std::string_view field(std::size_t statement, Field which) const {
    return analysis_.field(analysis_.statements[statement], which);
  }

  std::size_t define(SymbolKind kind, const std::string& name, std::string value,
                     std::size_t statement, Field field, bool now) {
    analysis_.symbols.push_back({kind, name, std::move(value), statement, field});
    const std::size_t symbol = analysis_.symbols.size() - 1;
    // NAMEREG passes true because it is already read in the second walk, in order.
    if (now)
      occur(statement, field, symbol, true);
    return symbol;
  }

  void occur(std::size_t statement, Field field, std::size_t symbol, bool definition,
             std::size_t offset = 0, std::size_t length = 0) {
    const Statement& s = analysis_.statements[statement];
    FieldSpan span = s.fields[field];
    // A field the statement lacks has length 0 and gives no occurrence.
    if (span.length == 0)
      return;
    // A nonzero length narrows the span to part of the field: offset 1 and length 2 in a field
    // starting at 10 gives the span 11 to 12.
    if (length != 0)
      span = {static_cast<std::uint32_t>(span.offset + offset), static_cast<std::uint32_t>(length)};
    analysis_.occurrences.push_back({statement, s.line, span, symbol, definition});
  }

  /// The NAMEREG name in force that `name` denotes, as pass 4 looks registers up.
  const std::size_t* register_name(std::string_view name) const {
    if (auto found = registers_.find(name); found != registers_.end())
      return &found->second;
    // Failing an exact match, the spelling other_register_spelling gives is tried against the same
    // names.
    if (const std::optional<std::string> other = other_register_spelling(name)) {
      if (auto found = registers_.find(*other); found != registers_.end())
        return &found->second;
    }
    return nullptr;
  }

  void register_operand(std::size_t i, Field field) {
    if (const std::size_t* symbol = register_name(this->field(i, field)))
      occur(i, field, *symbol, false);
  }

  /// A second operand: a register name first, then a constant, as pass 4 tries them.
  void value_operand(std::size_t i) {
    const std::string_view text = field(i, Field::operand2);
    // A register name in force wins, so a constant spelled the same is not recorded here.
    if (const std::size_t* symbol = register_name(text))
      return occur(i, Field::operand2, *symbol, false);
    if (auto found = constants_.find(text); found != constants_.end())
      occur(i, Field::operand2, found->second, false);
  }

  void read_statement(std::size_t i) {
    const Statement& s = analysis_.statements[i];
    if (const std::string_view label = field(i, Field::label); !label.empty()) {
      // The first walk put every label in labels_, so this find always hits. Only the defining
      // statement counts as a definition; a duplicate label counts as a use.
      const std::size_t symbol = labels_.find(label)->second;
      occur(i, Field::label, symbol, analysis_.symbols[symbol].statement == i);
    }
    const std::string m = to_upper(field(i, Field::instruction));
    const std::optional<isa::Directive> directive = isa::directive_named(m);
    if (directive == isa::Directive::constant) {
      if (auto found = constants_.find(field(i, Field::operand1)); found != constants_.end())
        occur(i, Field::operand1, found->second, analysis_.symbols[found->second].statement == i);
    } else if (directive == isa::Directive::namereg) {
      // The operand is looked up under the names in force before this statement, and only then is
      // the map changed.
      register_operand(i, Field::operand1);
      // The register's old name no longer answers; the new one does from here on.
      const std::string& value = analysis_.op1_value(s);
      // Every earlier NAMEREG name whose symbol holds the same resolved register is dropped, so
      // only the new name answers for that register.
      std::erase_if(registers_, [&](const auto& entry) {
        return analysis_.symbols[entry.second].value == value;
      });
      const std::string name(field(i, Field::operand2));
      registers_[name] = define(SymbolKind::register_name, name, value, i, Field::operand2, true);
    } else if (const isa::InstructionRow* row = isa::find_mnemonic(m)) {
      read_operands(i, row->form);
    }
  }

  /// The operands of an instruction, by the form its row in the instruction set gives.
  void read_operands(std::size_t i, isa::Form form) {
    switch (form) {
      case isa::Form::target: {
        // A filled second operand means a flag test comes first: in "JUMP NZ, loop" the target is
        // operand 2, in "JUMP loop" it is operand 1.
        const bool conditional = !field(i, Field::operand2).empty();
        const Field target = conditional ? Field::operand2 : Field::operand1;
        if (auto found = labels_.find(field(i, target)); found != labels_.end())
          occur(i, target, found->second, false);
        return;
      }
      case isa::Form::shift:
        return register_operand(i, Field::operand1);
      case isa::Form::register_operand:
        register_operand(i, Field::operand1);
        return value_operand(i);
      case isa::Form::port: {
        register_operand(i, Field::operand1);
        const std::string_view port = field(i, Field::operand2);
        // For a register port, the occurrence covers only the register name inside the field,
        // found by its position in the text.
        if (const std::optional<std::string> inner = port_register(port)) {
          if (const std::size_t* symbol = register_name(*inner))
            occur(i, Field::operand2, *symbol, false, port.find(*inner), inner->size());
        } else if (auto found = constants_.find(port); found != constants_.end()) {
          occur(i, Field::operand2, found->second, false);
        }
        return;
      }
      // These forms carry no name a symbol could stand for.
      case isa::Form::condition:
      case isa::Form::keyword_choice:
      case isa::Form::keyword:
        return;
    }
  }

  Analysis& analysis_;
  std::map<std::string, std::size_t, std::less<>> labels_;
  std::map<std::string, std::size_t, std::less<>> constants_;
  std::map<std::string, std::size_t, std::less<>> registers_;
};

/// A value's place in `values`: 0 for the empty one, which most statements have.
std::uint32_t keep_value(std::vector<std::string>& values, std::string& value) {
  if (value.empty())
    return 0;
  // The value is moved out, leaving the record's string free for the next read.
  values.push_back(std::move(value));
  return static_cast<std::uint32_t>(values.size() - 1);
}

}  // namespace

std::string_view Analysis::field(const Statement& statement, Field which) const {
  const std::string_view line =
      statement.line < lines.count() ? lines.line(statement.line) : std::string_view();
  const FieldSpan span = statement.fields[which];
  return line.substr(span.offset, span.length);
}

std::shared_ptr<const Analysis> analyse(std::string text) {
  auto analysis = std::make_shared<Analysis>();
  analysis->text = std::move(text);
  // Lines refers to analysis->text, so the text must be moved in before Lines is built over it.
  analysis->lines = Lines(analysis->text);
  const Lines& lines = analysis->lines;

  MemoryFiles files;
  files.put(kSourceName, analysis->text);
  // What is read back stays (the source too, for a report whose record the facts lack); every
  // other file goes once the next pass has read it.
  files.drop_files_once_read({kSourceName, pass_file_name(PassFile::pass5)});
  // This keeps a large text's pass files from all sitting in memory at once.
  files.move_large_files_out(kLargestFileInMemory);
  UnreadConsole console;
  RunFacts facts;
  // At most one statement a line: grown by doubling, the vector would briefly need half as much
  // again as it ends with.
  facts.statements.reserve(lines.count());
  Run run(console, files);
  run.facts = &facts;
  run.writes_memory_files = false;
  const std::string_view argument(kSourceName);
  // The run takes kSourceName without its last four characters, its extension.
  run_assembler(run, argument.substr(0, argument.size() - 4));
  analysis->passes_done = run.passes_done;
  // A run fails on any report, and also when it stops before pass 6.
  analysis->failed = !facts.reports.empty() || run.passes_done < 6;

  analysis->reports.reserve(facts.reports.size());
  for (ReportFact& fact : facts.reports) {
    Report report;
    report.text = std::move(fact.text);
    if (fact.line != 0 && fact.line <= lines.count()) {
      report.line = fact.line - 1;
      if (fact.column != 0) {
        report.column = fact.column - 1;
        report.length = fact.length;
      }
    }
    analysis->reports.push_back(std::move(report));
  }

  // A recorded line of 0 means there was none, so the stop line falls one past the last line.
  analysis->stop_line = facts.end_byte_line != 0 ? facts.end_byte_line - 1 : lines.count();
  analysis->statements.reserve(facts.statements.size());
  for (const StatementFact& fact : facts.statements) {
    Statement statement;
    statement.line = fact.line - 1;
    statement.fields = fact.fields;
    // Addresses, words and decoded instructions are kept only when all six passes ran.
    if (run.passes_done >= 6) {
      statement.address = fact.address;
      statement.word = fact.word;
      statement.instruction = fact.instruction;
    }
    analysis->statements.push_back(statement);
  }
  // Assigning an empty vector frees the facts' storage now that each statement has been copied.
  facts.statements = {};
  if (run.passes_done >= 4) {
    // Pass 5 carries every field of pass 4 on; its file is the one left when the run got there.
    const PassFile pass =
        files.has(pass_file_name(PassFile::pass4)) ? PassFile::pass4 : PassFile::pass5;
    if (files.has(pass_file_name(pass))) {
      InputFile resolved(pass_file_name(pass), files);
      Record record;
      // Records are read one per statement, in order; if the file ends early, the remaining
      // statements keep no operand values.
      for (Statement& statement : analysis->statements) {
        if (resolved.at_end())
          break;
        read_record(resolved, pass, record);
        statement.op1_value = keep_value(analysis->values, record.op1_value);
        statement.op2_value = keep_value(analysis->values, record.op2_value);
        // A statement pass 6 gave no address takes the one in its record.
        if (!statement.address)
          statement.address = address_value(record.address);
      }
    }
    // This comes after the records are read, because NAMEREG handling compares the resolved op1
    // values.
    SymbolBuilder(*analysis).build(run);
  }
  if (run.passes_done >= 6)
    analysis->image = run.memory;
  if (!analysis->failed) {
    // Only a run with no failure hands back its formatted text.
    if (const std::string* formatted = files.find(run.fmt_name))
      analysis->formatted = *formatted;
  }
  return analysis;
}

}  // namespace rovan::lsp
