// rovan-dis: an image back to a source the assembler turns into the same image (label placement,
// generated names for targets, ADDRESS steps over empty words, refused words), and the filter
// that turns a wave viewer's values into statements or `label+N` (`dis/filter.h`).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "image/labels.h"

namespace rovan::dis {

/// A word that no statement produces; the source keeps it as a comment and leaves 0000 there.
struct Refusal {
  std::uint8_t address = 0;
  std::uint16_t word = 0;
};

/// What the source shows at one address: the label its line carries, if any, and the statement as
/// the line spells it (its columns kept, its ends trimmed; empty for a refused word).
struct Shown {
  std::string label;
  std::string statement;
};

struct Disassembly {
  std::string source;  ///< lines ended by LF
  std::vector<Refusal> refused;
  /// Each address's line; none for an address the source steps over with ADDRESS.
  std::array<std::optional<Shown>, std::tuple_size_v<image::Words>> shown;
};

/// Source text that assembles to `words`, apart from the refused words. Every JUMP and CALL
/// target gets a label: the first of `labels` at its address, else a generated name, as long as
/// the labels the assembler holds suffice. Every name of `labels` is placed at its address. The
/// first line is a comment naming `image_name`.
Disassembly disassemble(const image::Words& words, const std::vector<image::Label>& labels,
                        std::string_view image_name);

/// "IMAGE: address 3A: word 8F00 is not an instruction".
std::string refusal_message(std::string_view image_name, const Refusal& refusal);

}  // namespace rovan::dis
