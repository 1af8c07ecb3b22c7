#include <unistd.h>

#include <iostream>

#include "app/command_line.h"
#include "app/process.h"
#include "app/run_control.h"

int main(int argc, char** argv) {
  rovan::prepare_process();
  rovan::StandardOutput console;
  const rovan::Command command = rovan::read_command(rovan::argument_text(argc, argv));
  // Clearing is for a person at a terminal watching a run; a script reading the output wants no
  // escape codes, and the help or an answer to a wrong option must stay on the screen.
  if (rovan::shows_console(command) && ::isatty(STDOUT_FILENO))
    console << "\x1b[2J\x1b[H";
  return rovan::carry_out(command, console, std::cerr);
}
