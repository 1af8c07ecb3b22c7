#pragma once

#include <array>
#include <string_view>

namespace rovan::isa {

/// The first line of the labels.txt the assembler writes and the tools read.
inline constexpr std::string_view kLabelListingHeading =
    "Table of addresses and their specified labels.";

/// What labels.txt holds instead when the source has no line label, line by line.
inline constexpr std::array<std::string_view, 11> kNoLabelsListing = {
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
