#pragma once

#include <string>

#include "support/scratch.h"

namespace rovan::testing {

/// The thirteen files a run of "prog" writes, in the order its clean-up deletes them.
inline constexpr const char* kRunFiles[] = {
    "pass1.dat", "pass2.dat", "pass3.dat", "pass4.dat", "pass5.dat", "constant.txt", "labels.txt",
    "prog.log",  "prog.coe",  "prog.fmt",  "prog.hex",  "prog.dec",  "prog.vhd",
};

/// The console of a run that got as far as the pass 1 heading.
inline std::string up_to_pass1_heading() {
  return banner() + "PASS 1 - Reading input RVN file\n\n";
}

/// The report that ends a run on a failure number without a message of its own.
inline std::string unexpected_failure(int number) {
  return "err number =  " + std::to_string(number) +
         " \n"
         "Unexpected Error!\n"
         "\n"
         "    Your RVN file would be a useful test case,\n"
         "    so please consider sending it and ROVAN version details to:- \n"
         "\n"
         "         The rovan maintainers\n"
         "         Rovan Soft Core Tools\n"
         "\n"
         "         email: rovan-maintainers@example.org\n"
         "\n";
}

/// The report of exhausted storage, text storage (14) or other storage (7).
inline std::string storage_exhausted(bool text_storage) {
  return std::string("\nEXECUTE FAILURE - ROVAN ") +
         (text_storage ? "Out of string space.\n" : "Out of memory.\n") +
         "                  This is unlikely to reflect the memory capacity\n"
         "                  of your machine, but more likely the limits of\n"
         "                  this simple program.\n"
         "                  Please try to reduce the size of your RVN file\n"
         "                  by using shorter comments and labels.\n";
}

}  // namespace rovan::testing
