// What one run of the assembler (passes 1 to 6, in memory) tells about a text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/instruction.h"
#include "lsp/text.h"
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

/// One statement: a source line with text, as pass 1 cut it, and what the later passes made of
/// it. A large text holds one for each of its lines, so its texts are places in the run's text
/// and in `Analysis::values`.
struct Statement {
  /// The line, from 0.
  std::size_t line = 0;
  /// Where each field lies in the line, as pass 1 cut it.
  LineFields fields;
  /// The address pass 3 gave it, when the run got past pass 4.
  std::optional<std::uint8_t> address;
  /// The word pass 6 placed there and its instruction; none for a line that places none.
  std::optional<std::uint16_t> word;
  std::optional<isa::Instruction> instruction;
  /// The operand values pass 4 found, when the run got that far: places in `Analysis::values`.
  std::uint32_t op1_value = 0;
  std::uint32_t op2_value = 0;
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
  Analysis() = default;
  // `lines` points into `text`.
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  /// The text that was assembled, and its lines.
  std::string text;
  Lines lines;
  /// Passes finished without a source error: 0 to 6.
  int passes_done = 0;
  /// A source error or a fatal failure was reported.
  bool failed = false;
  std::vector<Report> reports;
  std::vector<Statement> statements;
  /// The operand values that statements name; the first is the empty one, which most have.
  std::vector<std::string> values{std::string()};
  /// The line where the assembler stopped reading: the one holding a byte 26, or the line count.
  std::size_t stop_line = 0;
  /// Filled when the run got past pass 4.
  std::vector<Symbol> symbols;
  std::vector<Occurrence> occurrences;
  /// The memory image, when the run got through pass 6.
  std::optional<MemoryImage> image;
  /// The .fmt file, when the whole text assembled.
  std::optional<std::string> formatted;

  /// A field of a statement, as written in `text`.
  std::string_view field(const Statement& statement, Field field) const;
  const std::string& op1_value(const Statement& statement) const {
    return values[statement.op1_value];
  }
  const std::string& op2_value(const Statement& statement) const {
    return values[statement.op2_value];
  }
};

/// Runs the passes 1 to 6 on `text` in memory and collects what they found.
std::shared_ptr<const Analysis> analyse(std::string text);

/// The name a run gives the text it assembles; reports name it, as they name a file on disk.
inline constexpr const char* kSourceName = "source.rvn";

}  // namespace rovan::lsp
