// Console output: an 80-column console; CR LF line ends when standard output
// is not a terminal.
#pragma once

#include <string_view>

namespace hexweld {

void printLine(std::string_view s);
void printText(std::string_view s);
// A blank (or "-"), the decimal digits, one trailing blank: 53 -> " 53 ".
void printNumber(long n);
// Writes out what is buffered; called before waiting and before ending.
void flushConsole();

}  // namespace hexweld
