#include "runtime/console.h"

#include <string>

#include "runtime/console_host.h"
#include "runtime/console_layout.h"

namespace hexweld {

namespace {

struct Console {
  ConsoleLayout layout{hostLineEnd()};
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
