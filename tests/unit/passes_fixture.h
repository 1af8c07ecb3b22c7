// Shared by the tests of passes 2 to 4: running the first passes in-process and spelling out
// the records their pass files must hold.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "front/check.h"
#include "front/split.h"
#include "model/run.h"
#include "resolve/addresses.h"
#include "resolve/operands.h"
#include "support/scratch.h"

namespace rovan::testing {

/// The lines joined with CR LF after each.
inline std::string join_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "\r\n";
  return text;
}

/// Writes prog.rvn and runs passes 1 to `last_pass` on it, stopping where run control would.
inline void run_passes(Run& run, std::string_view source, int last_pass) {
  write_file("prog.rvn", source);
  run.source = std::make_unique<InputFile>("prog.rvn");
  split_source(run);
  void (*const checking_passes[])(Run&) = {check_statements, assign_addresses, resolve_operands};
  for (int pass = 2; pass <= last_pass; ++pass) {
    checking_passes[pass - 2](run);
    if (run.error_flag)
      return;
  }
}

/// A whole run on one source in a fresh directory, for the report texts.
inline Transcript assemble(const std::string& source) {
  ScratchDir scratch;
  write_file("prog.rvn", source);
  return run_rovan("prog");
}

inline std::string pass2_record(std::string_view label, std::string_view instruction,
                                std::string_view operand1, std::string_view operand2,
                                std::string_view comment) {
  return std::string("      LABEL-").append(label) + "\r\nINSTRUCTION-" + std::string(instruction) +
         "\r\n   OPERAND1-" + std::string(operand1) + "\r\n   OPERAND2-" + std::string(operand2) +
         "\r\n    COMMENT-" + std::string(comment) + "\r\n";
}

inline std::string pass3_record(std::string_view address, std::string_view label,
                                std::string_view instruction, std::string_view operand1,
                                std::string_view operand2, std::string_view comment) {
  return std::string("    ADDRESS-").append(address) + "\r\n" +
         pass2_record(label, instruction, operand1, operand2, comment);
}

inline std::string pass4_record(std::string_view address, std::string_view label,
                                std::string_view instruction, std::string_view operand1,
                                std::string_view op1_value, std::string_view operand2,
                                std::string_view op2_value, std::string_view comment) {
  return std::string("    ADDRESS-").append(address) + "\r\n      LABEL-" + std::string(label) +
         "\r\nINSTRUCTION-" + std::string(instruction) + "\r\n   OPERAND1-" +
         std::string(operand1) + "\r\n  OP1 VALUE-" + std::string(op1_value) + "\r\n   OPERAND2-" +
         std::string(operand2) + "\r\n  OP2 VALUE-" + std::string(op2_value) + "\r\n    COMMENT-" +
         std::string(comment) + "\r\n";
}

/// The closing lines of a run stopped by a source error.
inline constexpr std::string_view kStoppedEnding =
    "\nPlease correct and try again.\n\nROVAN complete.\n\n";

}  // namespace rovan::testing
