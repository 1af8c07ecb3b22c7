#include "lsp/analysis.h"

#include <map>
#include <sstream>
#include <string_view>

#include "app/run_control.h"
#include "isa/instruction.h"
#include "isa/language.h"
#include "lsp/text.h"
#include "model/failure.h"
#include "model/memory_files.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan::lsp {
namespace {

class SymbolBuilder {
 public:
  explicit SymbolBuilder(Analysis& analysis) : analysis_(analysis) {}

  void build(const Run& run) {
    auto& statements = analysis_.statements;
    for (std::size_t i = 0; i < statements.size(); ++i) {
      const StatementFields& r = statements[i].record;
      if (!r.label.empty() && labels_.count(r.label) == 0)
        labels_[r.label] = define(SymbolKind::label, r.label,
                                  find_label(run.labels, r.label, run.labels.entries.size()), i,
                                  Field::label, false);
      if (isa::directive_named(to_upper(r.instruction)) == isa::Directive::constant &&
          constants_.count(r.operand1) == 0)
        constants_[r.operand1] =
            define(SymbolKind::constant, r.operand1,
                   find_constant(run.constants, r.operand1, run.constants.entries.size()), i,
                   Field::operand1, false);
    }
    for (std::size_t i = 0; i < statements.size(); ++i)
      read_statement(i);
  }

 private:
  std::size_t define(SymbolKind kind, const std::string& name, std::string value,
                     std::size_t statement, Field field, bool now) {
    analysis_.symbols.push_back({kind, name, std::move(value), statement, field});
    const std::size_t symbol = analysis_.symbols.size() - 1;
    if (now)
      occur(statement, field, symbol, true);
    return symbol;
  }

  void occur(std::size_t statement, Field field, std::size_t symbol, bool definition,
             std::size_t offset = 0, std::size_t length = 0) {
    const Statement& s = analysis_.statements[statement];
    FieldSpan span = s.fields[field];
    if (span.length == 0)
      return;
    if (length != 0)
      span = {static_cast<std::uint32_t>(span.offset + offset), static_cast<std::uint32_t>(length)};
    analysis_.occurrences.push_back({statement, s.line, span, symbol, definition});
  }

  /// The NAMEREG name in force that `name` denotes, as the assembler looks registers up.
  const std::size_t* register_name(const std::string& name) const {
    if (auto found = registers_.find(name); found != registers_.end())
      return &found->second;
    if (name.size() == 2) {
      const std::string normalised = to_lower(name.substr(0, 1)) + to_upper(name.substr(1));
      if (auto found = registers_.find(normalised); found != registers_.end())
        return &found->second;
    }
    return nullptr;
  }

  void register_operand(std::size_t i, Field field, const std::string& text) {
    if (const std::size_t* symbol = register_name(text))
      occur(i, field, *symbol, false);
  }

  /// A second operand: a register name first, then a constant, as pass 4 tries them.
  void value_operand(std::size_t i, const std::string& text) {
    if (const std::size_t* symbol = register_name(text))
      return occur(i, Field::operand2, *symbol, false);
    if (auto found = constants_.find(text); found != constants_.end())
      occur(i, Field::operand2, found->second, false);
  }

  void read_statement(std::size_t i) {
    const Statement& s = analysis_.statements[i];
    const StatementFields& r = s.record;
    if (!r.label.empty())
      occur(i, Field::label, labels_.at(r.label),
            analysis_.symbols[labels_.at(r.label)].statement == i);
    const std::string m = to_upper(r.instruction);
    const std::optional<isa::Directive> directive = isa::directive_named(m);
    if (directive == isa::Directive::constant) {
      if (auto found = constants_.find(r.operand1); found != constants_.end())
        occur(i, Field::operand1, found->second, analysis_.symbols[found->second].statement == i);
    } else if (directive == isa::Directive::namereg) {
      register_operand(i, Field::operand1, r.operand1);
      // The register's old name no longer answers; the new one does from here on.
      std::erase_if(registers_, [&](const auto& entry) {
        return analysis_.symbols[entry.second].value == s.op1_value;
      });
      registers_[r.operand2] =
          define(SymbolKind::register_name, r.operand2, s.op1_value, i, Field::operand2, true);
    } else if (const isa::InstructionRow* row = isa::find_mnemonic(m)) {
      read_operands(i, row->form);
    }
  }

  /// The operands of an instruction, by the form its row in the instruction set gives.
  void read_operands(std::size_t i, isa::Form form) {
    const StatementFields& r = analysis_.statements[i].record;
    switch (form) {
      case isa::Form::target: {
        const bool conditional = !r.operand2.empty();
        const std::string& target = conditional ? r.operand2 : r.operand1;
        if (auto found = labels_.find(target); found != labels_.end())
          occur(i, conditional ? Field::operand2 : Field::operand1, found->second, false);
        return;
      }
      case isa::Form::shift:
        return register_operand(i, Field::operand1, r.operand1);
      case isa::Form::register_operand:
        register_operand(i, Field::operand1, r.operand1);
        return value_operand(i, r.operand2);
      case isa::Form::port: {
        register_operand(i, Field::operand1, r.operand1);
        const std::string& port = r.operand2;
        if (port.size() >= 2 && port.front() == '(' && port.back() == ')') {
          const std::string inner = trim_blanks(std::string_view(port).substr(1, port.size() - 2));
          if (const std::size_t* symbol = register_name(inner))
            occur(i, Field::operand2, *symbol, false, port.find(inner), inner.size());
        } else if (auto found = constants_.find(port); found != constants_.end()) {
          occur(i, Field::operand2, found->second, false);
        }
        return;
      }
      case isa::Form::condition:
      case isa::Form::keyword_choice:
      case isa::Form::keyword:
        return;
    }
  }

  Analysis& analysis_;
  std::map<std::string, std::size_t> labels_;
  std::map<std::string, std::size_t> constants_;
  std::map<std::string, std::size_t> registers_;
};

}  // namespace

std::shared_ptr<const Analysis> analyse(std::string text) {
  auto analysis = std::make_shared<Analysis>();
  analysis->text = std::move(text);
  const Lines lines(analysis->text);

  MemoryFiles files;
  files.put(kSourceName, analysis->text);
  // What is read back stays (the source too, for a report whose record the facts lack); every
  // other file goes once the next pass has read it.
  files.drop_files_once_read({kSourceName, pass_file_name(PassFile::pass5)});
  std::ostringstream console;
  RunFacts facts;
  // At most one statement a line: grown by doubling, the vector would briefly need half as much
  // again as it ends with.
  facts.statements.reserve(lines.count());
  Run run(console, files);
  run.facts = &facts;
  run.writes_memory_files = false;
  const std::string_view argument(kSourceName);
  run_assembler(run, argument.substr(0, argument.size() - 4));
  analysis->passes_done = run.passes_done;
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

  analysis->stop_line = facts.end_byte_line != 0 ? facts.end_byte_line - 1 : lines.count();
  analysis->statements.reserve(facts.statements.size());
  for (const StatementFact& fact : facts.statements) {
    Statement statement;
    statement.line = fact.line - 1;
    statement.fields = fact.fields;
    const std::string_view line =
        statement.line < lines.count() ? lines.line(statement.line) : std::string_view();
    const auto cut = [line](FieldSpan span) {
      return std::string(line.substr(span.offset, span.length));
    };
    statement.record = {cut(fact.fields.label), cut(fact.fields.instruction),
                        cut(fact.fields.operand1), cut(fact.fields.operand2)};
    if (run.passes_done >= 6 && fact.word)
      statement.word = isa::hex_word(*fact.word);
    analysis->statements.push_back(std::move(statement));
  }
  facts.statements = {};
  if (run.passes_done >= 4) {
    // Pass 5 carries every field of pass 4 on; its file is the one left when the run got there.
    const PassFile pass =
        files.find(pass_file_name(PassFile::pass4)) != nullptr ? PassFile::pass4 : PassFile::pass5;
    if (files.find(pass_file_name(pass)) != nullptr) {
      InputFile resolved(pass_file_name(pass), files);
      Record record;
      for (Statement& statement : analysis->statements) {
        if (resolved.at_end())
          break;
        read_record(resolved, pass, record);
        statement.op1_value = std::move(record.op1_value);
        statement.op2_value = std::move(record.op2_value);
        statement.address = std::move(record.address);
      }
    }
    SymbolBuilder(*analysis).build(run);
  }
  if (run.passes_done >= 6)
    analysis->image = run.memory;
  if (!analysis->failed) {
    if (const std::string* formatted = files.find(run.fmt_name))
      analysis->formatted = *formatted;
  }
  return analysis;
}

}  // namespace rovan::lsp
