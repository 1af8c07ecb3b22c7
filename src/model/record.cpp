#include "model/record.h"

#include <array>
#include <span>
#include <string_view>

#include "model/failure.h"

namespace rovan {
namespace {

constexpr std::size_t kTagLength = 12;

/// One field of the pass files: the tag in front of its line and the member that holds it.
struct Field {
  std::array<char, kTagLength> tag;
  std::string Record::*member;
};

constexpr Field field(std::string_view tag, std::string Record::*member) {
  Field field{{}, member};
  for (std::size_t i = 0; i < kTagLength; ++i)
    field.tag[i] = tag[i];
  return field;
}

constexpr Field kLabel = field("      LABEL-", &Record::label);
constexpr Field kInstruction = field("INSTRUCTION-", &Record::instruction);
constexpr Field kOperand1 = field("   OPERAND1-", &Record::operand1);
constexpr Field kOperand2 = field("   OPERAND2-", &Record::operand2);
constexpr Field kComment = field("    COMMENT-", &Record::comment);
constexpr Field kAddress = field("    ADDRESS-", &Record::address);
constexpr Field kOp1Value = field("  OP1 VALUE-", &Record::op1_value);
constexpr Field kOp2Value = field("  OP2 VALUE-", &Record::op2_value);
constexpr Field kFormatted = field("  FORMATTED-", &Record::formatted);
constexpr Field kLogformat = field("  LOGFORMAT-", &Record::logformat);

constexpr Field kLayout12[] = {kLabel, kInstruction, kOperand1, kOperand2, kComment};
constexpr Field kLayout3[] = {kAddress, kLabel, kInstruction, kOperand1, kOperand2, kComment};
constexpr Field kLayout4[] = {kAddress,  kLabel,    kInstruction, kOperand1,
                              kOp1Value, kOperand2, kOp2Value,    kComment};
/// Holds every field of a record.
constexpr Field kLayout5[] = {kAddress,  kLabel,    kFormatted, kLogformat, kInstruction,
                              kOperand1, kOp1Value, kOperand2,  kOp2Value,  kComment};
static_assert(std::size(kLayout5) * sizeof(std::string) == sizeof(Record));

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

std::span<const Field> record_layout(PassFile file) {
  return kPassFiles[static_cast<std::size_t>(file)].layout;
}

}  // namespace

const char* pass_file_name(PassFile file) {
  return kPassFiles[static_cast<std::size_t>(file)].name;
}

void write_record(OutputFile& out, const Record& record, PassFile file) {
  for (const Field& field : record_layout(file))
    out.write_line(field.tag, record.*field.member);
}

void read_record(InputFile& in, PassFile file, Record& record) {
  // Clearing keeps each field's storage, so a pass that reuses one record allocates nothing.
  for (const Field& field : kLayout5)
    (record.*field.member).clear();
  for (const Field& field : record_layout(file)) {
    // The tag is only for a human reader: its characters are dropped whatever they are.
    if (in.read_tagged_line(record.*field.member, kTagLength) < kTagLength)
      throw Failure(kBadTextOperation, in.path());
  }
}

}  // namespace rovan
