// debug: a DEBUG-compatible 8086 assembler and disassembler.
#include <iostream>
#include <memory>

#include "line_reader.h"
#include "session.h"
#include "terminal.h"

int main() {
  std::ios::sync_with_stdio(false);
  bool interactive = dbg::stdinIsTerminal();
  if (!interactive) std::cin.tie(nullptr);
  dbg::Session session(std::cin, std::cout, interactive);
  // At a terminal the lines are edited; redirected input is read as it comes.
  std::unique_ptr<dbg::LineReader> editor;
  if (interactive) editor = dbg::terminalLineReader();
  session.setLineReader(editor.get());
  session.run();
  std::cout.flush();
  return 0;
}
