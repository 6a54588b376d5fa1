// debug: a DEBUG-compatible 8086 assembler and disassembler.
#include <iostream>

#include "session.h"
#include "terminal.h"

int main() {
  std::ios::sync_with_stdio(false);
  bool interactive = dbg::stdinIsTerminal();
  if (!interactive) std::cin.tie(nullptr);
  dbg::Session session(std::cin, std::cout, interactive);
  session.run();
  std::cout.flush();
  return 0;
}
