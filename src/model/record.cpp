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

constexpr std::array<std::string_view, 10> kTags = {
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

}  // namespace

const char* pass_file_name(PassFile file) {
  return kPassFiles[static_cast<int>(file)].name;
}

std::span<const Field> record_layout(PassFile file) {
  return kPassFiles[static_cast<int>(file)].layout;
}

std::string_view field_tag(Field field) {
  return kTags[static_cast<int>(field)];
}

void write_record(OutputFile& out, const Record& record, PassFile file) {
  for (Field field : record_layout(file))
    out.write_line(field_tag(field), field_of(record, field));
}

void read_record(InputFile& in, PassFile file, Record& record) {
  // Clearing keeps each field's storage, so a pass that reuses one record allocates nothing.
  for (std::string* field : {&record.label, &record.instruction, &record.operand1, &record.operand2,
                             &record.comment, &record.address, &record.op1_value, &record.op2_value,
                             &record.formatted, &record.logformat})
    field->clear();
  for (Field field : record_layout(file)) {
    // The tag is only for a human reader: its characters are dropped whatever they are.
    if (in.read_tagged_line(field_of(record, field), kTagLength) < kTagLength)
      throw Failure(kBadTextOperation);
  }
}

Record read_record(InputFile& in, PassFile file) {
  Record record;
  read_record(in, file, record);
  return record;
}

}  // namespace rovan
