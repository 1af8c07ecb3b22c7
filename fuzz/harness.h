#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rovan::fuzz {

/// Stands between the VHDL and the coefficient template in an input of the template target.
inline constexpr std::string_view kTemplateSeparator = "\n=== ROM_form.coe ===\n";

/// The two templates of a template-target input: the VHDL one before the first separator, the
/// coefficient one after it (empty when there is no separator).
struct Templates {
  std::string_view vhd;
  std::string_view coe;
};
Templates split_templates(std::string_view input);

/// The fixed program that the template target assembles.
extern const std::string_view kFixedProgram;

/// What one run did; `problem` is empty unless the run broke a rule that holds for every input.
struct Outcome {
  int status = 0;
  std::string problem;
};

/// Empties `folder`, lays the source (as prog.rvn) and the two templates into it, and runs the
/// whole assembler there on the argument "prog" with the console thrown away and each error line
/// of the diagnostics checked against the source. The process's
/// current folder is the given one only while the assembler runs.
Outcome assemble_in(const std::filesystem::path& folder, std::string_view source,
                    std::string_view vhd, std::string_view coe);

/// A crash is written while the assembler's scratch folder is the current one: unless the
/// arguments name a place for crash inputs, this adds the folder the fuzzer was started in.
void default_artifact_prefix(int* argc, char*** argv);

}  // namespace rovan::fuzz
