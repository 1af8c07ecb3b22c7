#include <unistd.h>

#include "app/process.h"
#include "app/run_control.h"

int main(int argc, char** argv) {
  rovan::prepare_process();
  rovan::StandardOutput console;
  // Clearing is for a person at a terminal; a script reading the output wants no escape codes.
  if (::isatty(STDOUT_FILENO))
    console << "\x1b[2J\x1b[H";
  return rovan::run_assembler(rovan::argument_text(argc, argv), console);
}
