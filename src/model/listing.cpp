/*
 * Creates the listing through the given file layer and closes it explicitly on both branches, so a
 * storage failure is thrown here rather than swallowed by OutputFile's destructor.
 */
#include "model/listing.h"

#include "model/files.h"

namespace rovan {

void write_listing(FileLayer& files, const std::string& path,
                   const std::vector<NamedValue>& entries, std::string_view heading,
                   std::span<const std::string_view> fallback) {
  OutputFile out(path, files);
  if (entries.empty()) {
    for (std::string_view line : fallback)
      out.write_line(line);
    out.close();
    return;
  }
  out.write_line(heading);
  out.write_line("");
  for (const NamedValue& entry : entries)
    out.write_line(entry.value + "  " + entry.name);
  out.close();
}

}  // namespace rovan
