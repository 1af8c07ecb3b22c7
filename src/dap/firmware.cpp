#include "dap/firmware.h"

#include <cstdint>
#include <optional>

#include "dis/disassemble.h"
#include "image/image.h"
#include "image/labels.h"
#include "image/read_file.h"
#include "isa/text.h"
#include "lsp/analysis.h"

namespace rovan::dap {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && isa::to_lower(text.substr(text.size() - end.size())) == end;
}

/// One or two hexadecimal digits' value, or -1.
int hex_value(const std::string& text) {
  const std::optional<std::uint64_t> value = text.size() <= 2 ? isa::parse_hex(text) : std::nullopt;
  return value ? static_cast<int>(*value) : -1;
}

/// "FILE:LINE:COLUMN: error: TEXT", as `rovan --diagnostics` names the file.
std::string report_text(const std::string& path, const lsp::Analysis& analysis) {
  std::string text;
  for (const lsp::Report& report : analysis.reports) {
    text += path;
    if (report.column)
      text += ":" + std::to_string(report.line + 1) + ":" + std::to_string(*report.column + 1);
    text += ": error: " + report.text + "\n";
  }
  if (text.empty())
    text = path + ": error: the source did not assemble\n";
  text.pop_back();
  return text;
}

/// The addresses, lines, labels and register names of an assembled text.
void take_facts(const lsp::Analysis& analysis, Firmware& firmware) {
  for (const lsp::Statement& statement : analysis.statements) {
    const int address = hex_value(statement.address);
    if (statement.word.empty() || address < 0)
      continue;
    const auto at = static_cast<std::uint8_t>(address);
    if (!firmware.line_of[at])
      firmware.line_of[at] = statement.line;
    firmware.address_at_line.emplace(statement.line, at);
  }
  for (const lsp::Symbol& symbol : analysis.symbols) {
    if (symbol.kind == lsp::SymbolKind::label) {
      if (const int address = hex_value(symbol.value); address >= 0)
        firmware.labels.emplace(symbol.name, static_cast<std::uint8_t>(address));
    } else if (symbol.kind == lsp::SymbolKind::register_name && !symbol.value.empty()) {
      if (const int index = hex_value(symbol.value.substr(symbol.value.size() - 1)); index >= 0)
        firmware.register_names[static_cast<std::size_t>(index)].push_back(symbol.name);
    }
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
  const auto analysis = lsp::analyse(std::move(text));
  if (analysis->failed || !analysis->image)
    throw LoadError{report_text(path, *analysis)};
  Firmware firmware;
  firmware.path = path;
  firmware.words = analysis->image->words;
  firmware.text = analysis->text;
  take_facts(*analysis, firmware);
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
    firmware.text = dis::disassemble(firmware.words, labels, path).source;
    firmware.virtual_text = true;
    // The disassembly assembles to the image's words (a refused word stays a comment), so its
    // own assembly says where each address stands in it.
    const auto analysis = lsp::analyse(firmware.text);
    take_facts(*analysis, firmware);
    return firmware;
  } catch (const image::ReadError& error) {
    throw LoadError{error.message()};
  }
}

}  // namespace rovan::dap
