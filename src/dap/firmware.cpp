#include "dap/firmware.h"

#include <cstdint>
#include <optional>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "dis/disassemble.h"
#include "dis/filter.h"
#include "image/image.h"
#include "image/labels.h"
#include "image/read_file.h"
#include "isa/text.h"

namespace rovan::dap {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && isa::to_lower(text.substr(text.size() - end.size())) == end;
}

/// The reports one to a line, as `rovan --diagnostics` gives them.
std::string report_text(const std::string& path, const RunFacts& facts) {
  std::string text;
  for (const ReportFact& report : facts.reports)
    text += diagnostic_line(path, report) + "\n";
  if (text.empty())
    text = path + ": error: the source did not assemble\n";
  text.pop_back();
  return text;
}

/// The words, addresses, lines and names of an assembled text.
void take_facts(const RunFacts& facts, Firmware& firmware) {
  for (const StatementFact& statement : facts.statements) {
    if (!statement.word || !statement.address)
      continue;
    const std::uint8_t at = *statement.address;
    const std::size_t line = statement.line - 1;
    // A later statement placed at the same address overwrites the word, as in the image.
    firmware.words[at] = *statement.word;
    if (!firmware.line_of[at])
      firmware.line_of[at] = line;
    firmware.address_at_line.emplace(line, at);
  }
  for (const SymbolFact& symbol : facts.symbols) {
    switch (symbol.kind) {
      case SymbolFact::Kind::label:
        if (firmware.labels.emplace(symbol.name, symbol.value).second)
          firmware.label_list.push_back({symbol.name, symbol.value});
        break;
      case SymbolFact::Kind::constant:
        firmware.constants.emplace(symbol.name, symbol.value);
        break;
      case SymbolFact::Kind::register_name:
        firmware.register_names[symbol.value].push_back(symbol.name);
        firmware.renames.push_back(
            {facts.statements[symbol.statement].line - 1, symbol.name, symbol.value});
        break;
    }
  }
}

/// The label and statement of each address as rovan-dis shows them; a word its source steps over
/// (a run of 0000 passed by ADDRESS) as the filter of a wave viewer shows it.
void disassemble_view(const dis::Disassembly& disassembly, Firmware& firmware) {
  for (std::size_t address = 0; address < isa::kMemorySize; ++address) {
    if (const auto& shown = disassembly.shown[address]) {
      firmware.symbol_at[address] = shown->label;
      firmware.statement_at[address] = shown->statement;
      continue;
    }
    const std::string statement =
        dis::filter_line(dis::FilterKind::instructions, isa::hex_word(firmware.words[address]), {});
    firmware.statement_at[address] = statement == "?" ? "" : statement;
  }
}

}  // namespace

std::optional<std::pair<std::size_t, std::uint8_t>> Firmware::instruction_from(
    std::size_t line) const {
  const auto found = address_at_line.lower_bound(line);
  if (found == address_at_line.end())
    return std::nullopt;
  return *found;
}

std::optional<std::uint8_t> Firmware::register_named(const std::string& name,
                                                     std::size_t line) const {
  // The names in force at the line: each register's latest NAMEREG at or before it.
  std::array<const Rename*, isa::kRegisterCount> latest{};
  for (const Rename& rename : renames) {
    if (rename.line <= line)
      latest[rename.index] = &rename;
  }
  for (const Rename* rename : latest) {
    if (rename != nullptr && rename->name == name)
      return rename->index;
  }
  // Elsewhere, a name that only ever named one register.
  std::optional<std::uint8_t> found;
  for (const Rename& rename : renames) {
    if (rename.name != name)
      continue;
    if (found && *found != rename.index)
      return std::nullopt;
    found = rename.index;
  }
  return found;
}

std::string Firmware::routine_at(std::uint8_t address) const {
  const std::pair<const std::string, std::uint8_t>* best = nullptr;
  for (const auto& label : labels) {
    if (label.second <= address && (best == nullptr || label.second > best->second))
      best = &label;
  }
  return best != nullptr ? best->first : isa::hex_byte(address);
}

bool is_image_name(const std::string& path) {
  return ends_with(path, ".hex") || ends_with(path, ".dec") || ends_with(path, ".coe") ||
         ends_with(path, ".vhd");
}

Firmware firmware_from_source(const std::string& path, std::string text) {
  const RunFacts facts = assemble_in_memory(text);
  if (!facts.reports.empty())
    throw LoadError{report_text(path, facts)};
  Firmware firmware;
  firmware.path = path;
  firmware.text = std::move(text);
  take_facts(facts, firmware);
  disassemble_view(dis::disassemble(firmware.words, firmware.label_list, path), firmware);
  return firmware;
}

Firmware load_firmware(const std::string& path, const std::string& labels_path) {
  try {
    if (!is_image_name(path)) {
      if (!ends_with(path, ".rvn"))
        throw LoadError{path +
                        ": error: not a source (.rvn) or a memory image (.hex, .dec, "
                        ".coe, .vhd)"};
      return firmware_from_source(path, image::read_whole_file(path));
    }
    Firmware firmware;
    firmware.path = path;
    firmware.words = image::read_image(path);
    std::vector<image::Label> labels;
    if (!labels_path.empty())
      labels = image::read_labels(labels_path);
    const dis::Disassembly disassembly = dis::disassemble(firmware.words, labels, path);
    firmware.text = disassembly.source;
    firmware.virtual_text = true;
    // The disassembly assembles to the image's words (a refused word stays a comment), so its
    // own assembly says where each address stands in it.
    const image::Words words = firmware.words;
    take_facts(assemble_in_memory(firmware.text), firmware);
    firmware.words = words;
    disassemble_view(disassembly, firmware);
    return firmware;
  } catch (const image::ReadError& error) {
    throw LoadError{error.message()};
  }
}

}  // namespace rovan::dap
