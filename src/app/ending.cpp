/*
 * Closes each run: advice when the error flag is set, the completion line, a flush, and the exit
 * status the flag gives.
 */
#include "app/ending.h"

#include "model/run.h"

namespace rovan {

int end_run(Run& run) {
  if (run.error_flag) {
    run.print();
    run.print("Please correct and try again.");
  }
  run.print();
  run.print("ROVAN complete.");
  run.print();
  run.flush_console();
  return run.error_flag ? kExitSourceErrors : kExitSuccess;
}

}  // namespace rovan
