// What a run found, handed as values to whoever drives it (the language server, a debugger),
// so that nothing has to read it back from the run's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "isa/instruction.h"
#include "model/source_line.h"

namespace rovan {

/// One report of a run: a source error, or a fatal failure (line 0, column 0). `--diagnostics`
/// prints each as "FILE:LINE:COLUMN: error: TEXT", leaving out what is 0.
struct ReportFact {
  /// The sentence, as `--diagnostics` gives it after "error: ".
  std::string text;
  /// Counted from 1; 0 for a failure or when the source could not be read again.
  std::size_t line = 0;
  /// 1 plus the bytes before the field concerned; 0 for the statement as a whole.
  std::size_t column = 0;
  /// The bytes of that field.
  std::size_t length = 0;
  /// The file a failure met; empty for a source error or a failure that met none: the source.
  std::string file;
};

/// One statement: a source line with text, as pass 1 cut it, and what pass 6 made of it.
struct StatementFact {
  /// The source line, counted from 1 as an editor counts.
  std::size_t line = 0;
  /// Where each field lies in that line.
  LineFields fields;
  /// Set by pass 6: the address of the statement's place in memory.
  std::optional<std::uint8_t> address;
  /// Set by pass 6 for a statement that places a word: the word and its instruction.
  std::optional<std::uint16_t> word;
  std::optional<isa::Instruction> instruction;
};

/// A name the program defines, as pass 6 finds it resolved.
struct SymbolFact {
  enum class Kind : std::uint8_t { label, constant, register_name };
  Kind kind = Kind::label;
  std::string name;
  /// The label's address, the constant's value, or the register's number (0 to 15).
  std::uint8_t value = 0;
  /// The statement (an index into `RunFacts::statements`) that defines it. Labels and CONSTANTs
  /// hold in the whole program; a NAMEREG name holds from its statement on, until a later NAMEREG
  /// renames the same register.
  std::size_t statement = 0;
};

/// Filled as the passes go, when a run carries one (`Run::facts`).
struct RunFacts {
  std::vector<ReportFact> reports;
  /// One a record of pass 1, in order: the record with ordinal N is statement N - 1.
  std::vector<StatementFact> statements;
  /// The line, counted from 1, where a byte 26 ended the source for pass 1; 0 when its end did.
  std::size_t end_byte_line = 0;
  /// Set by pass 6, in the order of their statements.
  std::vector<SymbolFact> symbols;
};

}  // namespace rovan
