// What the tests of the tools' shared layer share: the tools under test, small images and a
// listing, and the temporary files the output rule leaves.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace rovan::testing {

/// A tool under test: its name, its executable and its option for an output file.
struct ToolUnderTest {
  const char* name;
  const char* executable;
  const char* output_option;
};

inline constexpr ToolUnderTest kTools[] = {
    {"rovan-dis", ROVAN_DIS_EXE, "-o"},
    {"rovan-sim", ROVAN_SIM_EXE, "--vcd"},
};

/// `text` with every TOOL made the tool's name and every OUT its output option.
inline std::string for_tool(std::string text, const ToolUnderTest& tool) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"TOOL", tool.name},
                                 std::pair<std::string, std::string>{"OUT", tool.output_option}}) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
  }
  return text;
}

// OUTPUT s0, 02 / JUMP 01: one output line from the simulator, then it halts.
inline constexpr const char* kImage = "E002\r\n8101\r\n";
inline constexpr const char* kListing =
    "Table of addresses and their specified labels.\r\n\r\n01  stay\r\n";

// ADD s0, 01 / JUMP 00: every iteration changes a register, so the dump grows for ever.
inline constexpr const char* kEndless = "4001\r\n8100\r\n";
// JUMP 00: halts at once.
inline constexpr const char* kHalts = "8100\r\n";

/// The temporary files left in the current folder.
inline std::vector<std::string> temporaries() {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string().starts_with(".rovan-"))
      names.push_back(entry.path().filename().string());
  return names;
}

/// Both tools writing `name`: the disassembler's source or the simulator's dump of p.hex.
struct Writer {
  const char* executable;
  const char* option;
};
inline constexpr Writer kWriters[] = {{ROVAN_DIS_EXE, "-o"}, {ROVAN_SIM_EXE, "--vcd"}};

inline ProcessOutcome write_with(const Writer& writer, const std::string& name) {
  return run_program(writer.executable, {writer.option, name, "p.hex"});
}

}  // namespace rovan::testing
