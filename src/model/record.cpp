#include "model/record.h"

#include <array>
#include <string_view>

#include "model/failure.h"

namespace rovan {
namespace {

constexpr std::size_t kTagLength = 12;

using enum Field;
constexpr Field kLayout12[] = {label, instruction, operand1, operand2, comment};
constexpr Field kLayout3[] = {address, label, instruction, operand1, operand2, comment};
constexpr Field kLayout4[] = {address,   label,    instruction, operand1,
                              op1_value, operand2, op2_value,   comment};
constexpr Field kLayout5[] = {address,  label,     formatted, logformat, instruction,
                              operand1, op1_value, operand2,  op2_value, comment};

struct PassFileInfo {
  const char* name;
  std::span<const Field> layout;
};

constexpr std::array<PassFileInfo, 5> kPassFiles = {{
    {"pass1.dat", kLayout12},
    {"pass2.dat", kLayout12},
    {"pass3.dat", kLayout3},
    {"pass4.dat", kLayout4},
    {"pass5.dat", kLayout5},
}};

constexpr std::array<const char*, 10> kTags = {
    "      LABEL-", "INSTRUCTION-", "   OPERAND1-", "   OPERAND2-", "    COMMENT-",
    "    ADDRESS-", "  OP1 VALUE-", "  OP2 VALUE-", "  FORMATTED-", "  LOGFORMAT-",
};

template <typename R>
auto& field_of(R& record, Field field) {
  switch (field) {
    case label:
      return record.label;
    case instruction:
      return record.instruction;
    case operand1:
      return record.operand1;
    case operand2:
      return record.operand2;
    case comment:
      return record.comment;
    case address:
      return record.address;
    case op1_value:
      return record.op1_value;
    case op2_value:
      return record.op2_value;
    case formatted:
      return record.formatted;
    case logformat:
      return record.logformat;
  }
  throw Failure(kOutOfLimits);
}

/// A pass-file line: the characters up to the CR, whose LF is consumed with it.
std::string read_pass_line(InputFile& in) {
  if (in.at_end())
    throw Failure(kReadPastEnd);
  std::string line;
  in.append_to_line_end(line);
  if (in.at_end())
    return line;
  const char byte = in.read_byte();
  if (byte == '\r' && !in.at_end() && in.peek_byte() == '\n')
    in.read_byte();
  return line;
}

}  // namespace

const char* pass_file_name(PassFile file) {
  return kPassFiles[static_cast<int>(file)].name;
}

std::span<const Field> record_layout(PassFile file) {
  return kPassFiles[static_cast<int>(file)].layout;
}

const char* field_tag(Field field) {
  return kTags[static_cast<int>(field)];
}

void write_record(OutputFile& out, const Record& record, PassFile file) {
  std::string line;
  for (Field field : record_layout(file)) {
    line.assign(field_tag(field));
    line.append(field_of(record, field));
    out.write_line(line);
  }
}

Record read_record(InputFile& in, PassFile file) {
  Record record;
  for (Field field : record_layout(file)) {
    std::string line = read_pass_line(in);
    if (line.size() < kTagLength)
      throw Failure(kBadTextOperation);
    field_of(record, field) = line.substr(kTagLength);
  }
  return record;
}

}  // namespace rovan
