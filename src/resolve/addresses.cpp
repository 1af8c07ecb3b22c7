#include "resolve/addresses.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "isa/label_listing.h"
#include "isa/language.h"
#include "isa/text.h"
#include "model/listing.h"
#include "model/record.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan {
namespace {

/// One past the last program word.
constexpr int kAddressLimit = kMemorySize;

void report_memory_exhausted(Run& run) {
  // The line as a whole has no place in memory.
  run.report_error(
      Field::statement,
      {"ERROR - Program has exceeded available memory space of 256 instructions.",
       "        Ensure that any ADDRESS directives are not preventing program fitting,",
       "        or reduce the size of the RVN program.",
       "        For large tasks, consider using multiple ROVAN macros to share the",
       "        workload, or investigate block memory paging techniques.",
       "        ROVAN-II in the Ostrel-II architectures supports programs upto",
       "        1024 locations due to the larger block RAM."});
}

void report_backwards_skip(Run& run, const std::string& operand, int counter) {
  // Its first sentence runs over two lines.
  constexpr std::size_t kSentenceLines = 2;
  run.report_error(Field::operand1,
                   {"ERROR - Use of ADDRESS " + operand + " directive has caused",
                    "        a backwards skip in the memory map.",
                    "        Current address at this point is " + hex2(counter)},
                   kSentenceLines);
}

void report_too_many_labels(Run& run) {
  run.report_error(Field::label,
                   {"ERROR - RVN file contains too many labels.",
                    "        Assembler supports a maximum of " +
                        number_text(static_cast<long long>(kLabelCapacity)) + " labels."});
}

void report_duplicate_label(Run& run, const std::string& label) {
  run.report_error(Field::label, {"ERROR - Duplicate label specified: " + label,
                                  "        All labels must be unique."});
}

/// Moves the counter past the line; an ADDRESS line takes its operand as its own address.
void advance_counter(Run& run, Record& r, int& counter) {
  const std::optional<isa::Directive> directive = isa::directive_named(r.instruction);
  if (r.instruction.empty() || directive == isa::Directive::constant ||
      directive == isa::Directive::namereg)
    return;
  if (directive != isa::Directive::address) {
    ++counter;
    return;
  }
  r.address = r.operand1;
  // Pass 2 checked the address and wrote it in upper case.
  const int target =
      static_cast<int>(isa::parse_hex(r.operand1, isa::HexLetters::upper_case).value_or(0));
  if (counter > target) {
    report_backwards_skip(run, r.operand1, counter);
    return;
  }
  counter = target;
}

void enter_label(Run& run, const Record& r) {
  const auto& entries = run.labels.entries;
  const std::size_t n = entries.size() + 1;
  if (n > kLabelCapacity)
    report_too_many_labels(run);
  else
    store_label(run.labels, r.label, r.address);
  // The flag is tested after each comparison, so a line that already drew a report is compared
  // with the first label only.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (entries[i].name == r.label)
      report_duplicate_label(run, r.label);
    if (run.error_flag)
      break;
  }
}

void write_label_listing(const Run& run) {
  write_listing(run.files, "labels.txt", run.labels.entries, isa::kLabelListingHeading,
                isa::kNoLabelsListing);
}

}  // namespace

void assign_addresses(Run& run) {
  run.print_heading("PASS 3 - Resolving addresses and line labels");
  {
    InputFile in(pass_file_name(PassFile::pass2), run.files);
    OutputFile out(pass_file_name(PassFile::pass3), run.files);
    int counter = 0;
    run.labels.entries.clear();
    Record r;
    run.record_ordinal = 0;
    do {
      read_record(in, PassFile::pass2, r);
      ++run.record_ordinal;
      run.print(rebuild_statement(r.label, r.instruction, r.operand1, r.operand2, r.comment));
      r.address = counter >= kAddressLimit ? "FF" : hex2(counter);
      if (!r.instruction.empty() && counter >= kAddressLimit) {
        // The line has no place in memory, so it gets neither a label entry nor a record.
        report_memory_exhausted(run);
        continue;
      }
      advance_counter(run, r, counter);
      if (!r.label.empty())
        enter_label(run, r);
      write_record(out, r, PassFile::pass3);
    } while (!run.error_flag && !in.at_end());
    out.close();
  }
  // Written also after an error, so the designer sees which labels were taken.
  write_label_listing(run);
}

}  // namespace rovan
