#include <unistd.h>

#include <iostream>

#include "app/run_control.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Clearing is for a person at a terminal; a script reading the output wants no escape codes.
  if (::isatty(STDOUT_FILENO))
    std::cout << "\x1b[2J\x1b[H";
  const int status = rovan::run_assembler(rovan::argument_text(argc, argv), std::cout);
  std::cout.flush();
  return status;
}
