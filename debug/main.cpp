// debug: a DEBUG-compatible 8086 assembler, disassembler and debugger.
//   debug [--cpu 8086|186|286] [FILE [arguments]]
//   debug [--cpu 8086|186|286] --call ROUTINE [ARG ...] [--trace] [--limit N]
//   debug --help
//   debug --version
// FILE is loaded at CS:0100 as a program, the arguments its command tail.
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call/call_command.h"
#include "common/text_locale.h"
#include "dos/dos.h"
#include "dos/host_files.h"
#include "session/line_reader.h"
#include "session/session.h"
#include "session/terminal.h"

#ifndef HEXWELD_VERSION
#error "HEXWELD_VERSION must be defined by the build"
#endif

namespace {

constexpr std::string_view kHelp =
    "Usage: debug [FILE [arguments]]\n"
    "       debug --call ROUTINE [ARG ...] [--trace] [--limit N]\n"
    "       debug --cpu 8086|186|286 ... (before either)\n"
    "       debug --version\n"
    "\n"
    "Without arguments, DEBUG's - prompt: type ? for its commands. FILE is loaded\n"
    "at CS:0100 first (a .COM file as a program, the arguments its command tail).\n"
    "\n"
    "--cpu sets the processor: 8086 (the default), 186 or 286 (the 80286 in real\n"
    "mode, which 186 code runs on). It sets what a assembles, what u lists and\n"
    "what g, p, t and --call run. A line .8086, .186 or .286 in an assembly sets\n"
    "the assembler's level from that line on; u, g, p, t and --call take the\n"
    "highest level named.\n"
    "\n"
    "--call runs ROUTINE (NAME.asm, a source as hexweld takes it, or NAME.bas, a\n"
    "loader hexweld wrote) as QuickBASIC 4.5's CALL ABSOLUTE runs it, with the\n"
    "ARGs in CALL order, and prints each variable after the far return and one\n"
    "line per QuickBASIC rule the routine breaks. Quote each ARG for the shell:\n"
    "  'n%=100'         an INTEGER (a number: 100, -5, &HFF)\n"
    "  'x&=5'           a LONG\n"
    "  'x!=1.5'         a SINGLE\n"
    "  'x#=1.5'         a DOUBLE\n"
    "  's$=\"Hi\"'        a string (its descriptor's address is passed)\n"
    "  'a%(2)=1,2,3'    an array passed by element 2 (also &, ! and #)\n"
    "  'BYVAL 5'        a word passed by value\n"
    "A name without =VALUE starts at 0 or \"\".\n"
    "  --trace          DEBUG's prompt at the routine's first instruction\n"
    "  --limit N        the most instructions the call runs (10000000)\n"
    "Exit status: 0 no rule broken, 1 a rule broken, 2 ROUTINE or an ARG unreadable.\n"
    "\n"
    "See man debug.\n";

// The level --cpu names: 8086, 186 or 286.
std::optional<dbg::Level> levelNamed(std::string_view name) {
  if (name == "8086") return dbg::Level::k8086;
  if (name == "186") return dbg::Level::k186;
  if (name == "286") return dbg::Level::k286;
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  bool interactive = dbg::stdinIsTerminal();
  if (!interactive) std::cin.tie(nullptr);
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::cout << kHelp << std::flush;
    return std::cout.good() ? 0 : dbg::outputFailedStatus();
  }
  if (first == "--version") {
    std::cout << "debug " HEXWELD_VERSION "\n" << std::flush;
    return std::cout.good() ? 0 : dbg::outputFailedStatus();
  }
  int next = 1;  // the first argument after the options
  dbg::Level level = dbg::Level::k8086;
  if (first == "--cpu") {
    const std::optional<dbg::Level> named = argc > 2 ? levelNamed(argv[2]) : std::nullopt;
    if (!named) {
      std::cerr << "debug: --cpu takes 8086, 186 or 286\n";
      return 2;
    }
    level = *named;
    next = 3;
  }
  if (next < argc && std::string_view(argv[next]) == "--call") {
    const std::vector<std::string> words(argv + next + 1, argv + argc);
    // --trace's session edits lines at a terminal, as the plain session does.
    std::unique_ptr<dbg::LineReader> editor;
    const bool trace = std::find(words.begin(), words.end(), "--trace") != words.end();
    if (interactive && trace) editor = dbg::terminalLineReader();
    const int status = dbg::runCallCommand(words, std::cin, std::cout, std::cerr, interactive,
                                           editor.get(), level);
    // Values that could not be written (a full disk) are no clean run either.
    std::cout.flush();
    return std::cout.good() || status != 0 ? status : dbg::outputFailedStatus();
  }
  dbg::Session session(std::cin, std::cout, interactive);
  session.setLevel(level);
  // Under a UTF-8 locale quoted text is UTF-8, written as its CP437 bytes.
  // The locale is asked only where it matters: at a terminal, and for a
  // redirected script only once a line holds a byte past ASCII.
  const bool terminalOut = dbg::stdoutIsTerminal();
  const bool utf8 = (interactive || terminalOut) && textlocale::isUtf8();
  session.setTextCoding(!interactive ? dbg::TextCoding::kLocale
                        : utf8       ? dbg::TextCoding::kUtf8
                                     : dbg::TextCoding::kBytes);
  // At a terminal the lines are edited; redirected input is read as it comes.
  std::unique_ptr<dbg::LineReader> editor;
  if (interactive) editor = dbg::terminalLineReader();
  session.setLineReader(editor.get());
  dbg::letFileSizeLimitFailWrites();
  dbg::FolderFiles files;
  dbg::Dos dos(session.console(), files);
  // A program's console text is CP437: at a UTF-8 terminal it is shown, and
  // typed, as UTF-8; redirected input and output pass as bytes.
  dos.setConsoleText({utf8 && terminalOut, utf8 && interactive});
  session.attach(dos);
  if (next < argc) {
    std::string tail;
    for (int i = next + 1; i < argc; ++i) tail += std::string(" ") + argv[i];
    session.loadProgram(argv[next], tail);
  }
  session.run();
  // Output that could not be written (a full disk) is a failed run.
  std::cout.flush();
  return std::cout.good() ? 0 : dbg::outputFailedStatus();
}
