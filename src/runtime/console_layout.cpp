#include "runtime/console_layout.h"

#include <string>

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

}  // namespace hexweld
