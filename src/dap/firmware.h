// The program a debug session runs: its words, the text shown for it, and where each address
// stands in that text. The one place that turns an assembly's facts into a debugger's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/labels.h"
#include "sim/machine.h"

namespace rovan::dap {

/// Why a program cannot be debugged, worded as the tools word it (the assembler's reports, or
/// "FILE: error: TEXT").
struct LoadError {
  std::string message;
};

struct Firmware {
  std::string path;
  image::Words words{};
  /// The text the editor shows: the source itself, or the disassembly of an image, which has no
  /// file of its own and is served by the adapter.
  std::string text;
  bool virtual_text = false;
  /// The line (from 0) of the statement that placed each word, when one did.
  std::array<std::optional<std::size_t>, isa::kMemorySize> line_of{};
  /// Each line that places a word, with its address.
  std::map<std::size_t, std::uint8_t> address_at_line;
  /// Labels by name, and in the order of the text (as a labels listing holds them).
  std::map<std::string, std::uint8_t> labels;
  std::vector<image::Label> label_list;
  /// What the Disassembly view shows at each address, as rovan-dis writes it: the label placed
  /// there (when any) and the statement, "" for a word that is no instruction.
  std::array<std::string, isa::kMemorySize> symbol_at;
  std::array<std::string, isa::kMemorySize> statement_at;
  /// CONSTANT names by name.
  std::map<std::string, std::uint8_t> constants;
  /// The NAMEREG names of each register, in the order of the text.
  std::array<std::vector<std::string>, isa::kRegisterCount> register_names;
  /// Each NAMEREG in the order of the text: the line (from 0), the new name, the register.
  struct Rename {
    std::size_t line = 0;
    std::string name;
    std::uint8_t index = 0;
  };
  std::vector<Rename> renames;

  /// The register a NAMEREG name denotes at `line`: the name in force there, or else a name
  /// that denotes one register wherever it is in force.
  std::optional<std::uint8_t> register_named(const std::string& name, std::size_t line) const;

  /// The first line at or after `line` that places a word, with its address.
  std::optional<std::pair<std::size_t, std::uint8_t>> instruction_from(std::size_t line) const;
  /// The label at or before `address` that names the code there ("main"), or its address.
  std::string routine_at(std::uint8_t address) const;
};

/// True for the names of the memory images a session can run (.hex, .dec, .coe, .vhd).
bool is_image_name(const std::string& path);

/// Reads a `.rvn` source and assembles it in memory, or reads a memory image (with a labels
/// listing when `labels_path` is not empty) and disassembles it. Throws LoadError.
Firmware load_firmware(const std::string& path, const std::string& labels_path);

/// The same for a source held in memory; `path` names it in reports.
Firmware firmware_from_source(const std::string& path, std::string text);

}  // namespace rovan::dap
