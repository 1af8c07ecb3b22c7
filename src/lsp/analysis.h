// What one run of the assembler (passes 1 to 6, in memory) tells about a text.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/facts.h"
#include "model/record.h"
#include "model/source_line.h"
#include "model/tables.h"

namespace rovan::lsp {

/// One report of the run, as `rovan --diagnostics` gives it, its line and column from 0.
struct Report {
  /// The line it concerns, from 0 (0 too for a failure that concerns no line).
  std::size_t line = 0;
  /// The byte of the line where the field it concerns begins, when it concerns one.
  std::optional<std::size_t> column;
  /// The bytes of that field.
  std::size_t length = 0;
  std::string text;
};

/// The fields of a statement that pass 1 cut and the answers read: a large text holds one for
/// each of its lines, so the rest of a pass file's record is not kept.
struct StatementFields {
  std::string label;
  std::string instruction;
  std::string operand1;
  std::string operand2;
};

/// One statement: a source line with text, as pass 1 cut it.
struct Statement {
  std::size_t line = 0;
  /// The fields pass 1 cut.
  StatementFields record;
  /// Where each field lies in the line, as pass 1 cut it.
  LineFields fields;
  /// The operand values pass 4 found, when the run got that far.
  std::string op1_value;
  std::string op2_value;
  /// The address pass 3 gave it, when the run got past pass 4; the word pass 6 placed there,
  /// empty for a line that places none.
  std::string address;
  std::string word;
};

enum class SymbolKind { label, constant, register_name };

/// A name the program defines: a label, a CONSTANT or a NAMEREG name.
struct Symbol {
  SymbolKind kind;
  std::string name;
  /// The address, the value, or the register ("s3") it stands for.
  std::string value;
  /// The statement and field of its definition.
  std::size_t statement = 0;
  Field field = Field::label;
};

/// One place where a symbol's name is written.
struct Occurrence {
  std::size_t statement = 0;
  std::size_t line = 0;
  FieldSpan span;
  std::size_t symbol = 0;
  bool definition = false;
};

struct Analysis {
  /// The text that was assembled.
  std::string text;
  /// Passes finished without a source error: 0 to 6.
  int passes_done = 0;
  /// A source error or a fatal failure was reported.
  bool failed = false;
  std::vector<Report> reports;
  std::vector<Statement> statements;
  /// The line where the assembler stopped reading: the one holding a byte 26, or the line count.
  std::size_t stop_line = 0;
  /// Filled when the run got past pass 4.
  std::vector<Symbol> symbols;
  std::vector<Occurrence> occurrences;
  /// The memory image, when the run got through pass 6.
  std::optional<MemoryImage> image;
  /// The .fmt file, when the whole text assembled.
  std::optional<std::string> formatted;
};

/// Runs the passes 1 to 6 on `text` in memory and collects what they found.
std::shared_ptr<const Analysis> analyse(std::string text);

/// The name a run gives the text it assembles; reports name it, as they name a file on disk.
inline constexpr const char* kSourceName = "source.rvn";

}  // namespace rovan::lsp
