#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "image/labels.h"

namespace rovan::dis {

/// What a translate filter of a wave viewer turns values into.
enum class FilterKind { instructions, addresses };

/// One value of a waveform, as a wave viewer hands it to a filter, to its text: an instruction
/// word to its statement, an address to `label` or `label+N` after the nearest label at or below
/// it (two hex digits when there is none). A value is hexadecimal, or binary when it is written
/// only in 0 and 1 with more digits than hexadecimal would need; either case, leading zeros or
/// not. Anything else, and a word that is no instruction, gives "?".
std::string filter_line(FilterKind kind, std::string_view value,
                        const std::vector<image::Label>& labels);

/// Reads values a line at a time through `read` (as `platform::read_standard_input`: a count, 0
/// at the end, -1 when refused) and hands each answer, a line with its line feed, to `answer`,
/// which must write it out at once: the viewer waits for each answer before it sends the next
/// value.
void run_filter(FilterKind kind, const std::vector<image::Label>& labels,
                const std::function<long long(char*, std::size_t)>& read,
                const std::function<void(std::string_view)>& answer);

}  // namespace rovan::dis
