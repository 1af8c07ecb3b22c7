#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rovan::fuzz {

/// An input of the image and round-trip targets: its first byte picks the format ('0' .hex,
/// '1' .dec, '2' .coe, '3' .vhd, any other byte by its value modulo 4), the rest is the file.
struct ImageInput {
  std::string name;
  std::string_view bytes;
};
ImageInput image_input(std::string_view input);

/// Each gives the rule the reader broke on `input`, or the empty text. Every reader either
/// gives its result or a message of one printable line naming the file; what a labels listing
/// gives are names the assembler takes.
std::string check_image(std::string_view input);
std::string check_labels(std::string_view input);
std::string check_stimulus(std::string_view input);

/// The round trip in `folder`: an image that reads disassembles to a source that the assembler
/// turns back into the same words, each word the disassembler refused made 0000 (and refused
/// words, and only they, make the disassembler's exit status 1).
std::string check_round_trip(const std::filesystem::path& folder, std::string_view input,
                             std::string_view vhd, std::string_view coe);

}  // namespace rovan::fuzz
