#include <unistd.h>

#include <iostream>

#include "app/command_line.h"
#include "app/run_control.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const rovan::Command command = rovan::read_command(rovan::argument_text(argc, argv));
  // Clearing is for a person at a terminal watching a run; a script reading the output wants no
  // escape codes, and the help or an answer to a wrong option must stay on the screen.
  if (rovan::runs_assembler(command) && ::isatty(STDOUT_FILENO))
    std::cout << "\x1b[2J\x1b[H";
  const int status = rovan::carry_out(command, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
