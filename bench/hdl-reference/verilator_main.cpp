// The clock of rovan_tb under Verilator: two evaluations a cycle until the testbench finishes.
// SPDX-License-Identifier: MIT

#include <memory>

#include "Vrovan_tb.h"
#include "verilated.h"

int main(int argc, char** argv) {
  const auto context = std::make_unique<VerilatedContext>();
  context->commandArgs(argc, argv);
  const auto tb = std::make_unique<Vrovan_tb>(context.get());
  while (!context->gotFinish()) {
    tb->clk = 0;
    tb->eval();
    tb->clk = 1;
    tb->eval();
  }
  tb->final();
  return 0;
}
