/*
 * Rewrites the source as aligned columns in two sweeps over the intermediate records.
 * write_display_forms reads each pass-4 record, builds two display forms of its statement, widens
 * the run's column widths and writes the record to the pass-5 file. write_fmt_file then reads
 * those records back and writes each as label, statement and comment, aligned to the widest of
 * each. Every width must be final before the first line is aligned, which is why the forms pass
 * through a file instead of going straight out. write_formatted_source resets the widths and takes
 * the label width from the label table before either sweep.
 */
#include "codegen/formatted_source.h"

#include <algorithm>

#include "codegen/columns.h"
#include "model/record.h"
#include "model/run.h"

namespace rovan {
namespace {

// Instruction, then " op1", then ", op2": "LOAD s0, 05" when both are present; a second operand is
// added even when the first is empty.
std::string formatted_statement(const Record& record) {
  std::string text = record.instruction;
  if (!record.operand1.empty())
    text += " " + record.operand1;
  if (!record.operand2.empty())
    text += ", " + record.operand2;
  return text;
}

/// The statement with the value of each operand in brackets wherever the text does not show it.
/// The comparison does not care whether the text is empty.
std::string logformat_statement(const Record& record) {
  std::string text = record.instruction;
  if (!record.operand1.empty())
    text += " " + record.operand1;
  // An operand written as a name differs from its value, so a record with operand1 "count" and
  // value "05" gives "LOAD count[05]".
  if (record.operand1 != record.op1_value)
    text += "[" + record.op1_value + "]";
  if (!record.operand2.empty())
    text += ", " + record.operand2;
  if (record.operand2 != record.op2_value)
    text += "[" + record.op2_value + "]";
  return text;
}

void write_display_forms(Run& run) {
  InputFile in(pass_file_name(PassFile::pass4), run.files);
  OutputFile out(pass_file_name(PassFile::pass5), run.files);
  Record record;
  do {
    read_record(in, PassFile::pass4, record);
    record.formatted = formatted_statement(record);
    // Ends as the longest formatted statement over all records, the width write_fmt_file pads that
    // column to.
    run.formatted_width = std::max(run.formatted_width, record.formatted.size());
    record.logformat = logformat_statement(record);
    run.logformat_width = std::max(run.logformat_width, record.logformat.size());
    write_record(out, record, PassFile::pass5);
  } while (!in.at_end());
  out.close();
}

void write_fmt_file(const Run& run) {
  InputFile in(pass_file_name(PassFile::pass5), run.files);
  OutputFile out(run.fmt_name, run.files);
  Record record;
  do {
    read_record(in, PassFile::pass5, record);
    out.write_line(aligned_columns(record.label, run.label_width, record.formatted,
                                   run.formatted_width, record.comment));
  } while (!in.at_end());
  out.close();
}

}  // namespace

void write_formatted_source(Run& run) {
  run.print_heading("PASS 5 - Writing reformatted RVN file to <rvn_name>.fmt");
  // Zeroed so that a Run used a second time does not keep an earlier, wider maximum.
  run.formatted_width = 0;
  run.logformat_width = 0;
  run.label_width = 0;
  // The label column is as wide as the longest name in the label table, whether or not that label
  // starts a line.
  for (const NamedValue& entry : run.labels.entries)
    run.label_width = std::max(run.label_width, entry.name.size());
  write_display_forms(run);
  write_fmt_file(run);
}

}  // namespace rovan
