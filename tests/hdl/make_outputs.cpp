// Writes the four memory outputs of a known memory image with the shipped templates, so that
// hardware tools can read them: make_outputs TEMPLATE_FOLDER OUTPUT_FOLDER.
// The templates are copied into the output folder, which becomes the current folder, and the
// outputs are named demo.coe, demo.vhd, demo.hex and demo.dec.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "emit/templates.h"
#include "emit/word_lists.h"
#include "model/failure.h"
#include "model/run.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_outputs TEMPLATE_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path templates = fs::absolute(argv[1]);
  const fs::path outputs = argv[2];
  fs::create_directories(outputs);
  for (const char* name : {"ROM_form.coe", "ROM_form.vhd"})
    fs::copy_file(templates / name, outputs / name, fs::copy_options::overwrite_existing);
  fs::current_path(outputs);
  // As a run's clean-up does: the passes create their files new and never write over one.
  for (const char* name : {"demo.coe", "demo.vhd", "demo.hex", "demo.dec"})
    fs::remove(name);

  rovan::Run run(std::cout);
  run.base_name = "demo";
  run.coe_name = "demo.coe";
  run.vhd_name = "demo.vhd";
  run.hex_name = "demo.hex";
  run.dec_name = "demo.dec";
  // An odd step makes every word different; this one puts 0000 at address 00 and FFFF at A7,
  // and no other word repeats its high byte in its low byte, so swapped bytes show.
  constexpr unsigned kStep = 0x58E9;
  for (unsigned address = 0; address < rovan::kMemorySize; ++address)
    rovan::store_word(run.memory, static_cast<int>(address),
                      static_cast<std::uint16_t>(address * kStep));
  try {
    rovan::write_coefficient_file(run);
    rovan::write_vhdl_file(run);
    rovan::write_word_lists(run);
  } catch (const rovan::Failure& failure) {
    std::cerr << "failure " << failure.number() << '\n';
    return 1;
  }
  return 0;
}
