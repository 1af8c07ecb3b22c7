// Runs every folder under tests/cases as one whole assembler run and compares byte for byte.
//
// A case folder holds:
//   in/        files laid into a fresh directory before the run (source, templates, stale files)
//   args       the argument text (one final line end is dropped); "prog" when absent
//   console    the expected console output
//   status     the expected exit status; 0 when absent
//   expected/  files that must exist afterwards with exactly these bytes
//   gone       paths of in/, one a line, that the run must delete
//   unchecked  paths, one a line, that the run must write but whose bytes this case leaves to
//              other cases (a report case need not restate every pass file)
// Every other file of in/ must be left as it was, and the run must write nothing else.
//
// Each case also runs on the file layer in memory, which must give what the disk gives: the
// same console, exit status, error lines and files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/diagnostics.h"
#include "app/run_control.h"
#include "configured_cases.h"
#include "model/memory_files.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using rovan::testing::read_file;

namespace {

const fs::path kCasesDir = ROVAN_CASES_DIR;

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCasesDir)) {
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// Relative path of every regular file below `root`, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root))
    return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).generic_string()] = read_file(entry.path());
    }
  }
  return files;
}

std::string optional_text(const fs::path& path, std::string fallback) {
  if (!fs::exists(path))
    return fallback;
  std::string text = read_file(path);
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty())
      lines.insert(line);
  }
  return lines;
}

class GoldenCase : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, MatchesByteForByte) {
  const fs::path dir = kCasesDir / GetParam();
  const auto inputs = files_below(dir / "in");
  const auto expected = files_below(dir / "expected");
  const auto gone = lines_of(optional_text(dir / "gone", ""));
  const auto unchecked = lines_of(optional_text(dir / "unchecked", ""));
  const std::string argument = optional_text(dir / "args", "prog");
  const int expected_status = std::stoi(optional_text(dir / "status", "0"));

  rovan::testing::ScratchDir scratch;
  if (fs::exists(dir / "in"))
    fs::copy(dir / "in", scratch.path(), fs::copy_options::recursive);

  const auto transcript = rovan::testing::run_rovan(argument);
  EXPECT_EQ(read_file(dir / "console"), transcript.console);
  EXPECT_EQ(expected_status, transcript.status);

  const auto actual = files_below(scratch.path());
  for (const auto& [name, bytes] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      ADD_FAILURE() << name << " was not written";
      continue;
    }
    EXPECT_EQ(bytes, found->second) << "in " << name;
  }
  for (const auto& [name, bytes] : inputs) {
    if (expected.count(name) != 0)
      continue;
    const auto found = actual.find(name);
    if (gone.count(name) != 0) {
      EXPECT_TRUE(found == actual.end()) << name << " should have been deleted";
    } else if (found == actual.end()) {
      ADD_FAILURE() << name << " was deleted";
    } else {
      EXPECT_EQ(bytes, found->second) << name << " was changed";
    }
  }
  for (const auto& [name, bytes] : actual) {
    EXPECT_TRUE(expected.count(name) != 0 || inputs.count(name) != 0 || unchecked.count(name) != 0)
        << name << " was written but is not expected";
  }
}

/// The cases whose outcome comes from folders and the operating system's limits on names,
/// which a layer of files by name has not got.
const std::set<std::string> kDiskOnlyCases = {
    "clean_up_stops_at_an_entry_it_cannot_delete",
    "name_too_long_for_the_file_system",
    "source_path_through_a_file",
    "source_that_is_a_folder",
};

struct Outcome {
  std::string console;
  std::string errors;
  int status;
  std::map<std::string, std::string> files;
};

std::vector<std::string> memory_case_names() {
  std::vector<std::string> names;
  for (const std::string& name : case_names()) {
    if (kDiskOnlyCases.count(name) == 0)
      names.push_back(name);
  }
  return names;
}

class MemoryLayerCase : public ::testing::TestWithParam<std::string> {};

TEST_P(MemoryLayerCase, GivesWhatTheDiskGives) {
  const fs::path dir = kCasesDir / GetParam();
  const std::string argument = optional_text(dir / "args", "prog");
  const auto run = [&](rovan::FileLayer& files) {
    std::ostringstream console;
    std::ostringstream errors;
    rovan::Diagnostics diagnostics(errors);
    const int status = rovan::run_assembler(argument, console, &diagnostics, files);
    return Outcome{console.str(), errors.str(), status, {}};
  };

  Outcome on_disk;
  {
    rovan::testing::ScratchDir scratch;
    if (fs::exists(dir / "in"))
      fs::copy(dir / "in", scratch.path(), fs::copy_options::recursive);
    on_disk = run(rovan::disk_files());
    on_disk.files = files_below(scratch.path());
  }
  rovan::testing::ScratchDir empty;
  rovan::MemoryFiles memory;
  for (const auto& [name, bytes] : files_below(dir / "in"))
    memory.put(name, bytes);
  Outcome in_memory = run(memory);
  in_memory.files = memory.all();

  EXPECT_EQ(on_disk.console, in_memory.console);
  EXPECT_EQ(on_disk.errors, in_memory.errors);
  EXPECT_EQ(on_disk.status, in_memory.status);
  EXPECT_EQ(on_disk.files, in_memory.files);
  EXPECT_TRUE(files_below(empty.path()).empty()) << "the run in memory wrote to the disk";
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return !std::isalnum(c); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, ::testing::ValuesIn(case_names()), test_name);
INSTANTIATE_TEST_SUITE_P(Cases, MemoryLayerCase, ::testing::ValuesIn(memory_case_names()),
                         test_name);

// ctest learns the case names when the runner is built; folders added or removed since then
// would be silently skipped or silently passed.
TEST(GoldenCaseList, MatchesTheFoldersOfTheBuild) {
  std::vector<std::string> configured = kConfiguredCases;
  std::sort(configured.begin(), configured.end());
  EXPECT_EQ(configured, case_names()) << "case folders changed since the build: build again";
}

}  // namespace
