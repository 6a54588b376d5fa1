#include "runtime/console.h"

#include <string>

#include "runtime/console_host.h"
#include "runtime/console_layout.h"

namespace hexweld {

std::string numberText(long n) {
  unsigned long magnitude =
      n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  std::string text(1, n < 0 ? '-' : ' ');
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

void ConsoleLayout::item(std::string_view s, std::string& out) {
  if (used_ > 0 && s.size() > kWidth - used_) endLine(out);
  out.append(s);
  // Text longer than the line runs on into the next ones.
  used_ = (used_ + s.size()) % kWidth;
}

void ConsoleLayout::endLine(std::string& out) {
  out.append(lineEnd_);
  used_ = 0;
}

namespace {

struct Console {
  // A terminal turns LF into CR LF itself; a file or pipe gets CR LF written.
  ConsoleLayout layout{hostOutputIsTerminal() ? "\n" : "\r\n"};
  std::string pending;
};

Console& console() {
  static Console c;
  return c;
}

}  // namespace

void printText(std::string_view s) { console().layout.item(s, console().pending); }

void printLine(std::string_view s) {
  Console& c = console();
  c.layout.item(s, c.pending);
  c.layout.endLine(c.pending);
  flushConsole();
}

void printNumber(long n) { printText(numberText(n)); }

void flushConsole() {
  Console& c = console();
  if (c.pending.empty()) return;
  hostWriteOutput(c.pending);
  c.pending.clear();
}

}  // namespace hexweld
