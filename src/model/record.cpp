#include "model/record.h"

#include <array>
#include <span>
#include <string_view>

#include "model/failure.h"

namespace rovan {
namespace {

/// The fields of a record, in the order of its members.
enum class Field {
  label,
  instruction,
  operand1,
  operand2,
  comment,
  address,
  op1_value,
  op2_value,
  formatted,
  logformat,
};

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

using TagBytes = std::array<char, kTagLength>;

constexpr TagBytes tag_bytes(std::string_view tag) {
  TagBytes bytes{};
  for (std::size_t i = 0; i < kTagLength; ++i)
    bytes[i] = tag[i];
  return bytes;
}

constexpr std::array<TagBytes, 10> kTagBytes = {
    tag_bytes(kTags[0]), tag_bytes(kTags[1]), tag_bytes(kTags[2]), tag_bytes(kTags[3]),
    tag_bytes(kTags[4]), tag_bytes(kTags[5]), tag_bytes(kTags[6]), tag_bytes(kTags[7]),
    tag_bytes(kTags[8]), tag_bytes(kTags[9]),
};

/// The member of a record that holds each field, in the order of the Field enumeration.
constexpr std::array<std::string Record::*, 10> kMembers = {
    &Record::label,     &Record::instruction, &Record::operand1,  &Record::operand2,
    &Record::comment,   &Record::address,     &Record::op1_value, &Record::op2_value,
    &Record::formatted, &Record::logformat,
};

template <typename R>
auto& field_of(R& record, Field field) {
  return record.*kMembers[static_cast<std::size_t>(field)];
}

std::span<const Field> record_layout(PassFile file) {
  return kPassFiles[static_cast<int>(file)].layout;
}

}  // namespace

const char* pass_file_name(PassFile file) {
  return kPassFiles[static_cast<int>(file)].name;
}

void write_record(OutputFile& out, const Record& record, PassFile file) {
  for (Field field : record_layout(file))
    out.write_line(kTagBytes[static_cast<int>(field)], field_of(record, field));
}

void read_record(InputFile& in, PassFile file, Record& record) {
  // Clearing keeps each field's storage, so a pass that reuses one record allocates nothing.
  for (auto member : kMembers)
    (record.*member).clear();
  for (Field field : record_layout(file)) {
    // The tag is only for a human reader: its characters are dropped whatever they are.
    if (in.read_tagged_line(field_of(record, field), kTagLength) < kTagLength)
      throw Failure(kBadTextOperation, in.path());
  }
}

Record read_record(InputFile& in, PassFile file) {
  Record record;
  read_record(in, file, record);
  return record;
}

}  // namespace rovan
