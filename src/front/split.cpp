#include "front/split.h"

#include <string>

#include "model/run.h"
#include "model/source_line.h"

namespace rovan {

namespace {

Record record_of(std::string_view line, const LineFields& fields) {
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

}  // namespace

Record split_line(std::string_view line) {
  return record_of(line, split_fields(line));
}

void split_source(Run& run) {
  run.print("PASS 1 - Reading input RVN file");
  run.print();

  OutputFile out(pass_file_name(PassFile::pass1), run.files);
  InputFile& source = *run.source;
  // The line each record comes from, counted as an editor counts: CR LF, a lone CR and a lone
  // LF each end one, where this pass cuts at every CR and every LF.
  std::size_t number = 1;
  bool after_cr = false;
  do {
    if (source.at_end())
      throw Failure(kReadPastEnd, source.path());
    std::string line;
    source.append_to_line_end(line);
    if (!line.empty()) {
      run.print(line);
      const LineFields fields = split_fields(line);
      write_record(out, record_of(line, fields), PassFile::pass1);
      if (run.facts != nullptr)
        run.facts->statements.push_back({number, fields, {}, {}, {}});
      after_cr = false;
    }
    if (source.at_end())
      break;
    const char end = source.read_byte();
    if (end == '\r' || !after_cr)
      ++number;
    after_cr = end == '\r';
  } while (!source.at_end());
  if (run.facts != nullptr && source.at_end_byte())
    run.facts->end_byte_line = number;
  out.close();
  run.source.reset();
}

}  // namespace rovan
