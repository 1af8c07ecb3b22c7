// The program a debug session runs: its words, the text shown for it, and where each address
// stands in that text. The one place that turns an assembly's facts into a debugger's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  /// Labels by name.
  std::map<std::string, std::uint8_t> labels;
  /// The NAMEREG names of each register, in the order of the text.
  std::array<std::vector<std::string>, isa::kRegisterCount> register_names;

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
