#pragma once

#include <array>
#include <string_view>

namespace rovan::isa {

// The labels listing, labels.txt: the assembler writes it and the tools read it back, so its
// fixed lines have this one home.

/// The first line of a listing of labels; an empty line and one "AA  name" line per label follow.
inline constexpr std::string_view kLabelsHeading = "Table of addresses and their specified labels.";

/// The whole listing of a source without line labels, line by line.
inline constexpr std::array<std::string_view, 11> kNoLabelsLines = {
    "No labels were specified in the RVN file.",
    "The use of line labels can make programs much easier to read and develop.",
    "Example.....",
    "                    CALL delay50         ;call delay subroutine",
    "                    .",
    "                    .",
    "                    .",
    "           delay50: LOAD s03,32          ;Delay loop repeated 50 times",
    "      inner_loop50: SUB s03,01",
    "                    JUMP NZ, inner_loop50",
    "                    RETURN",
};

}  // namespace rovan::isa
