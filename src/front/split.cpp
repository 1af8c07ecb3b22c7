#include "front/split.h"

#include <string>

#include "model/run.h"
#include "model/text.h"

namespace rovan {

Record split_line(std::string_view line) {
  Record record;
  std::string_view work = line;

  if (const auto semicolon = work.find(';'); semicolon != std::string_view::npos) {
    record.comment = std::string(work.substr(semicolon));
    work = work.substr(0, semicolon);
  }
  if (const auto colon = work.find(':'); colon != std::string_view::npos) {
    record.label = trim_blanks(work.substr(0, colon));
    work = work.substr(colon + 1);
  }

  // A tab ends the mnemonic only when it comes before the first blank.
  const std::string statement = trim_blanks(work) + " ";
  const auto blank = statement.find(' ');
  const auto tab = statement.find('\t');
  const auto separator = (tab != std::string::npos && tab < blank) ? tab : blank;
  record.instruction = statement.substr(0, separator);
  const std::string operands = trim_blanks(std::string_view(statement).substr(separator + 1));

  if (const auto comma = operands.find(','); comma != std::string::npos) {
    record.operand1 = trim_blanks(std::string_view(operands).substr(0, comma));
    record.operand2 = trim_blanks(std::string_view(operands).substr(comma + 1));
  } else {
    record.operand1 = operands;
  }
  return record;
}

void split_source(Run& run) {
  run.print("PASS 1 - Reading input RVN file");
  run.print();

  OutputFile out(pass_file_name(PassFile::pass1), run.files);
  InputFile& source = *run.source;
  do {
    const std::string line = read_text_line(source);
    if (line.empty())
      continue;
    run.print(line);
    write_record(out, split_line(line), PassFile::pass1);
  } while (!source.at_end());
  out.close();
  run.source.reset();
}

}  // namespace rovan
