/*
 * Checks write_word_lists, which writes the run's memory as a hex list and a decimal list and
 * reports the step on the console. One test compares the full contents line by line; the other
 * shows that a file found under either output name fails the step with kPathAccessError and keeps
 * its bytes.
 */
#include "emit/word_lists.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/run.h"
#include "support/scratch.h"

namespace rovan {
namespace {

using testing::read_file;
using testing::ScratchDir;

TEST(WordLists, OneLinePerAddressInHexAndInFramedDecimal) {
  ScratchDir scratch;
  std::ostringstream console;
  rovan::Run run(console);
  run.hex_name = "prog.hex";
  run.dec_name = "prog.dec";
  store_word(run.memory, 0x00, 0x00FF);
  store_word(run.memory, 0x01, 0x0100);
  store_word(run.memory, 0x02, 0xFFFF);
  store_word(run.memory, 0x03, 0x9A7C);
  store_word(run.memory, 0x11, 0x1234);

  write_word_lists(run);

  EXPECT_EQ("\nPASS 9 - Writing memory definition files\n'prog.hex' and 'prog.dec'.\n\n",
            console.str());
  // Each line ends in CR LF; 0x9A7C, for example, appears as " 39548 ", framed by blanks as
  // number_text frames it.
  std::string hex = "00FF\r\n0100\r\nFFFF\r\n9A7C\r\n";
  std::string dec = " 255 \r\n 256 \r\n 65535 \r\n 39548 \r\n";
  // Addresses never stored still get a line, "0000" and " 0 ", through address 255.
  for (int address = 4; address < 256; ++address) {
    hex += address == 0x11 ? "1234\r\n" : "0000\r\n";
    dec += address == 0x11 ? " 4660 \r\n" : " 0 \r\n";
  }
  EXPECT_EQ(hex, read_file("prog.hex"));
  EXPECT_EQ(dec, read_file("prog.dec"));
}

TEST(WordLists, NeverWriteOverAFileInTheirPlace) {
  // The clean-up deleted both names; whatever holds one now was put there since.
  for (const char* taken : {"prog.hex", "prog.dec"}) {
    SCOPED_TRACE(taken);
    ScratchDir scratch;
    testing::write_file(taken, std::string(5000, 'x'));
    std::ostringstream console;
    rovan::Run run(console);
    run.hex_name = "prog.hex";
    run.dec_name = "prog.dec";

    EXPECT_EQ(kPathAccessError, testing::failure_of([&] { write_word_lists(run); }));
    EXPECT_EQ(std::string(5000, 'x'), read_file(taken));
  }
}

}  // namespace
}  // namespace rovan
