// rovan-dis: turns a memory image back into source that assembles to the same words.

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dis/disassemble.h"
#include "image/image.h"
#include "image/labels.h"
#include "isa/version.h"

namespace {

constexpr int kSame = 0;
constexpr int kRefusedWords = 1;
constexpr int kFailure = 2;

constexpr const char* kHelp =
    "Usage: rovan-dis [options] IMAGE\n"
    "\n"
    "Turns a memory image written by rovan (.hex, .dec, .coe or .vhd, in any case) back into\n"
    "a source that assembles to the same 256 words.\n"
    "\n"
    "Options:\n"
    "  -o FILE            write the source to FILE instead of standard output\n"
    "  -l, --labels FILE  name jump and call targets after a labels.txt written by rovan\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the source assembles to the same image\n"
    "  1  some words are no instruction: each is kept as a comment and becomes 0000\n"
    "  2  a usage error, or a file that cannot be read or written\n";

int usage_error(const std::string& text) {
  std::fprintf(stderr, "rovan-dis: %s\n", text.c_str());
  return kFailure;
}

int file_error(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kFailure;
}

/// Writes the whole text, then closes; false with errno set when any of it failed.
bool write_all(std::FILE* file, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int write_errno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written)
    errno = write_errno;
  return written && closed;
}

struct Options {
  std::string image;
  std::string output;  ///< empty for standard output
  std::string labels;  ///< empty when no listing is given
};

}  // namespace

int main(int argc, char** argv) {
  enum { kVersionOption = 256 };
  const option long_options[] = {
      {"labels", required_argument, nullptr, 'l'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  Options options;
  bool output_given = false;
  bool labels_given = false;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":o:l:h", long_options, nullptr)) != -1;) {
    switch (c) {
      case 'o':
        options.output = optarg;
        output_given = true;
        break;
      case 'l':
        options.labels = optarg;
        labels_given = true;
        break;
      case 'h':
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? kSame : kFailure;
      case kVersionOption:
        std::printf("rovan-dis %.*s\n", static_cast<int>(rovan::kVersion.size()),
                    rovan::kVersion.data());
        return std::fflush(stdout) == 0 ? kSame : kFailure;
      case ':':
        return usage_error("option '" + std::string(argv[optind - 1]) + "' needs a file name");
      default: {
        // optopt holds the character of a bad short option; for a long option it is 0 when the
        // option is unknown, or the option's own value when it was given one it takes none of
        // (only --help and --version can be), and the option is the last word looked at.
        if (optopt == 'h' || optopt == kVersionOption) {
          const std::string argument = argv[optind - 1];
          return usage_error("option '" + argument.substr(0, argument.find('=')) +
                             "' takes no value");
        }
        return usage_error(
            "unknown option '" +
            (optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1]) +
            "'; try 'rovan-dis --help'");
      }
    }
  }
  if (optind == argc)
    return usage_error("no image named; try 'rovan-dis --help'");
  if (argc - optind > 1)
    return usage_error("one image only, but '" + std::string(argv[optind + 1]) + "' follows '" +
                       argv[optind] + "'");
  options.image = argv[optind];
  if (options.image.empty())
    return usage_error("the image name is empty");
  if (output_given && options.output.empty())
    return usage_error("the name after -o is empty");
  if (labels_given && options.labels.empty())
    return usage_error("the name after --labels is empty");

  rovan::dis::Disassembly disassembly;
  try {
    const rovan::image::Words words = rovan::image::read_image(options.image);
    std::vector<rovan::image::Label> labels;
    if (labels_given)
      labels = rovan::image::read_labels(options.labels);
    disassembly = rovan::dis::disassemble(words, labels, options.image);
  } catch (const rovan::image::ReadError& error) {
    return file_error(error.message());
  }

  for (const rovan::dis::Refusal& refusal : disassembly.refused)
    std::fprintf(stderr, "%s\n", rovan::dis::refusal_message(options.image, refusal).c_str());

  // Opened only now, so that an image that cannot be read leaves an earlier output alone.
  if (output_given) {
    std::FILE* file = std::fopen(options.output.c_str(), "wb");
    if (file == nullptr || !write_all(file, disassembly.source))
      return file_error(options.output + ": error: cannot write: " + std::strerror(errno));
  } else if (!write_all(stdout, disassembly.source)) {
    return usage_error(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
  return disassembly.refused.empty() ? kSame : kRefusedWords;
}
