/*
 * Scratch-folder and file helpers shared by the tests. TempFolder creates a fresh folder and on
 * destruction removes it with everything in it; ScratchDir pairs one with an InFolder so a test
 * runs with that folder as the current directory, and leaving the scope returns to the previous
 * folder before the folder is removed. read_file and write_file move raw bytes in binary mode,
 * crlf, hex_text and pass_record build expected text, and run_rovan runs the assembler in-process
 * on an argument string, returning its console text and status.
 */
#include "support/scratch.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/run_control.h"

namespace rovan::testing {

namespace fs = std::filesystem;

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind.
  fs::remove_all(path_, ignored);
}

ScratchDir::ScratchDir() : in_folder_(folder_.path()) {
  // Throwing here means no test body runs in whatever folder happens to be current.
  if (!in_folder_.entered())
    throw std::runtime_error("cannot enter " + folder_.path().string());
}

std::string read_file(const fs::path& path) {
  // Binary mode keeps CRLF line ends exactly as written, which the CRLF tests compare byte for
  // byte.
  std::ifstream in(path, std::ios::binary);
  if (!in.good())
    throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  // Parent folders are created first, so a path such as "a/b/c.txt" works inside a fresh scratch
  // folder.
  if (path.has_parent_path())
    fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check after the write covers both a file that failed to open and a write that failed.
  if (!out.good())
    throw std::runtime_error("cannot write " + path.string());
}

// Every line, the last included, gets "\r\n"; an empty list gives an empty string. For example
// {"a", "b"} gives "a\r\nb\r\n".
std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

std::string hex_text(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Digits are taken from the most significant nibble down and higher bits are dropped:
  // hex_text(0x3A, 2) gives "3A", hex_text(0x123, 2) gives "23", and digits 0 gives "".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    text.push_back(kDigits[(value >> shift) & 0xF]);
  return text;
}

std::string pass_record(PassFile file, std::initializer_list<std::string_view> values) {
  // Spelled out here rather than taken from the record code, so that a wrong tag there shows.
  static const std::vector<std::string_view> kTags[] = {
      {"      LABEL-", "INSTRUCTION-", "   OPERAND1-", "   OPERAND2-", "    COMMENT-"},
      {"      LABEL-", "INSTRUCTION-", "   OPERAND1-", "   OPERAND2-", "    COMMENT-"},
      {"    ADDRESS-", "      LABEL-", "INSTRUCTION-", "   OPERAND1-", "   OPERAND2-",
       "    COMMENT-"},
      {"    ADDRESS-", "      LABEL-", "INSTRUCTION-", "   OPERAND1-", "  OP1 VALUE-",
       "   OPERAND2-", "  OP2 VALUE-", "    COMMENT-"},
      {"    ADDRESS-", "      LABEL-", "  FORMATTED-", "  LOGFORMAT-", "INSTRUCTION-",
       "   OPERAND1-", "  OP1 VALUE-", "   OPERAND2-", "  OP2 VALUE-", "    COMMENT-"},
  };
  // The integer value of `file` selects the row; each row lists its field tags in the order the
  // values must be given.
  const std::vector<std::string_view>& tags = kTags[static_cast<int>(file)];
  // A record with the wrong number of values is refused before any text is built, so the iterator
  // below never runs past `values`.
  if (values.size() != tags.size())
    throw std::invalid_argument("a record of this pass file has " + std::to_string(tags.size()) +
                                " fields");
  std::string text;
  auto value = values.begin();
  // Each field is written as its tag, then its value, then "\r\n".
  for (std::string_view tag : tags) {
    text.append(tag);
    text.append(*value++);
    text.append("\r\n");
  }
  return text;
}

Transcript run_rovan(std::string_view argument_text) {
  std::ostringstream console;
  // The assembler runs in this process with its console output captured in the string stream
  // instead of a terminal.
  const int status = run_assembler(argument_text, console);
  return {console.str(), status};
}

std::string banner() {
  return "ROVAN  v1.10.      The rovan team (Soft Core Tools Unit) 2026\n"
         "\n"
         "The assembler for ROVAN Sequentor\n"
         "\n";
}

}  // namespace rovan::testing
