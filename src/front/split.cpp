#include "front/split.h"

#include <string>

#include "model/run.h"
#include "model/source_line.h"

namespace rovan {

Record split_line(std::string_view line) {
  const LineFields fields = split_fields(line);
  const auto text = [line](FieldSpan span) {
    return std::string(line.substr(span.offset, span.length));
  };
  Record record;
  record.label = text(fields.label);
  record.instruction = text(fields.instruction);
  record.operand1 = text(fields.operand1);
  record.operand2 = text(fields.operand2);
  record.comment = text(fields.comment);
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
