// rovan-dis: turns a memory image back into source that assembles to the same words.

#include <string>
#include <vector>

#include "dis/disassemble.h"
#include "dis/filter.h"
#include "image/image.h"
#include "image/labels.h"
#include "tools/cli.h"
#include "tools/output_file.h"
#include "tools/streams.h"

namespace {

using namespace rovan;

// Counted from 0, so none meets the negative ids of --help and --version.
enum OptionId { kOutput, kLabels, kFilter };

// -o has no long name and --filter no short one; both FILE options refuse an empty value.
constexpr tools::OptionSpec kOptions[] = {
    {kOutput, 'o', "", "FILE", "write the source to FILE instead of standard output"},
    {kLabels, 'l', "labels", "FILE",
     "name jump and call targets after a labels.txt written by rovan"},
    {kFilter, '\0', "filter", "KIND",
     "no image: a translate filter for a wave viewer, one value a line on standard input to one "
     "text a line; KIND is 'instructions' (a word to its statement) or 'addresses' (to label or "
     "label+N, with --labels)"},
};

constexpr tools::Tool kTool = {
    "rovan-dis",
    "[options] IMAGE",
    "Turns a memory image written by rovan (.hex, .dec, .coe or .vhd, in any case) back into\n"
    "a source that assembles to the same 256 words.\n",
    kOptions,
    "Exit status:\n"
    "  0  the source assembles to the same image\n"
    "  1  some words are no instruction: each is kept as a comment and becomes 0000\n"
    "  2  a usage error, or a file that cannot be read or written\n",
};

/// A translate filter of a wave viewer: values on standard input, one text a line on standard
/// output, each flushed as it is written.
int filter(const tools::CommandLine& line, const std::string& kind_name) {
  // The kind is checked before the operands, so a wrong kind is named even when an image is also
  // given.
  if (kind_name != "instructions" && kind_name != "addresses")
    throw tools::UsageError{tools::message_text(
        tools::Message::bad_choice,
        {line.last(kFilter)->spelled, "'instructions' or 'addresses'", kind_name})};
  if (!line.operands.empty())
    throw tools::UsageError{"a filter reads standard input, but '" + line.operands.front() +
                            "' was given"};
  std::vector<image::Label> labels;
  if (const tools::GivenOption* listing = line.last(kLabels))
    labels = image::read_labels(listing->value);
  const auto kind =
      kind_name == "instructions" ? dis::FilterKind::instructions : dis::FilterKind::addresses;
  // Each text is flushed at once, so a viewer waiting on the pipe gets each answer before it sends
  // the next value.
  dis::run_filter(kind, labels, stdin, [](std::string_view text) {
    tools::standard_output().write(text);
    tools::standard_output().flush();
  });
  return tools::kExitSuccess;
}

int disassemble(const tools::CommandLine& line) {
  // --filter takes a path of its own, on which no image is read.
  if (const tools::GivenOption* kind = line.last(kFilter))
    return filter(line, kind->value);
  const std::string& image_name = tools::only_image(line);
  // Lists each file read, with the identity its reader fills in, and is handed to OutputFile
  // together with the output's name.
  std::vector<tools::Input> inputs(1, {image_name, {}});
  const image::Words words = image::read_image(image_name, &inputs.back().identity);
  std::vector<image::Label> labels;
  if (const tools::GivenOption* listing = line.last(kLabels)) {
    inputs.push_back({listing->value, {}});
    labels = image::read_labels(listing->value, &inputs.back().identity);
  }
  const dis::Disassembly disassembly = dis::disassemble(words, labels, image_name);

  // Opened only now, so that an input that cannot be read leaves an earlier output alone.
  if (const tools::GivenOption* output = line.last(kOutput)) {
    tools::OutputFile file(output->value, inputs);
    file.stream() << disassembly.source;
    // Committed only after the whole source is in the stream.
    file.commit();
  } else {
    tools::standard_output().write(disassembly.source);
  }
  // Refusals go to standard error after the source is written, and any refusal turns the status
  // into 1.
  for (const dis::Refusal& refusal : disassembly.refused)
    tools::standard_error().line(dis::refusal_message(image_name, refusal));
  return disassembly.refused.empty() ? tools::kExitSuccess : tools::kExitFindings;
}

}  // namespace

int main(int argc, char** argv) {
  return tools::run_tool(kTool, argc, argv, disassemble);
}
