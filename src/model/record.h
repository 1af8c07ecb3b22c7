#pragma once

#include <string>

#include "model/files.h"

namespace rovan {

/// One source line as it travels through the pass files.
struct Record {
  std::string label;
  std::string instruction;
  std::string operand1;
  std::string operand2;
  std::string comment;
  std::string address;
  std::string op1_value;
  std::string op2_value;
  std::string formatted;
  std::string logformat;
};

/// The five pass files; each has a fixed name and a fixed field order.
enum class PassFile { pass1, pass2, pass3, pass4, pass5 };

const char* pass_file_name(PassFile file);

/// Writes the fields of the file's layout, each as its tag and value on one line.
void write_record(OutputFile& out, const Record& record, PassFile file);

/// Reads the fields of the file's layout into `record`; fields outside it become empty.
void read_record(InputFile& in, PassFile file, Record& record);

}  // namespace rovan
