/*
 * Writes the memory image twice, one word per line in address order: as `isa::hex_word` text to
 * the hex file and as a decimal number to the decimal file.
 */
#include "emit/word_lists.h"

#include "isa/instruction.h"
#include "model/run.h"
#include "model/text.h"

namespace rovan {

void write_word_lists(Run& run) {
  run.print();
  run.print("PASS 9 - Writing memory definition files");
  run.print("'" + run.hex_name + "' and '" + run.dec_name + "'.");
  run.print();

  OutputFile hex(run.hex_name, run.files);
  OutputFile dec(run.dec_name, run.files);
  // Both files get one line for each address, `kMemorySize` lines each.
  for (int address = 0; address < kMemorySize; ++address) {
    const std::uint16_t word = word_at(run.memory, address);
    hex.write_line(isa::hex_word(word));
    dec.write_line(number_text(word));
  }
  hex.close();
  dec.close();
}

}  // namespace rovan
