// debug: a DEBUG-compatible 8086 assembler, disassembler and debugger.
//   debug [FILE [arguments]]
// FILE is loaded at CS:0100 as a program, the arguments its command tail.
#include <iostream>
#include <memory>
#include <string>

#include "common/text_locale.h"
#include "dos/dos.h"
#include "dos/host_files.h"
#include "session/line_reader.h"
#include "session/session.h"
#include "session/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  bool interactive = dbg::stdinIsTerminal();
  if (!interactive) std::cin.tie(nullptr);
  dbg::Session session(std::cin, std::cout, interactive);
  // Under a UTF-8 locale quoted text is UTF-8, written as its CP437 bytes.
  const bool utf8 = textlocale::isUtf8();
  session.setTextCoding(utf8 ? dbg::TextCoding::kUtf8 : dbg::TextCoding::kBytes);
  // At a terminal the lines are edited; redirected input is read as it comes.
  std::unique_ptr<dbg::LineReader> editor;
  if (interactive) editor = dbg::terminalLineReader();
  session.setLineReader(editor.get());
  dbg::letFileSizeLimitFailWrites();
  dbg::FolderFiles files;
  dbg::Dos dos(session.console(), files);
  // A program's console text is CP437: at a UTF-8 terminal it is shown, and
  // typed, as UTF-8; redirected input and output pass as bytes.
  dos.setConsoleText({utf8 && dbg::stdoutIsTerminal(), utf8 && interactive});
  session.attach(dos);
  if (argc > 1) {
    std::string tail;
    for (int i = 2; i < argc; ++i) tail += std::string(" ") + argv[i];
    session.loadProgram(argv[1], tail);
  }
  session.run();
  // Output that could not be written (a full disk) is a failed run.
  std::cout.flush();
  return std::cout.good() ? 0 : 1;
}
