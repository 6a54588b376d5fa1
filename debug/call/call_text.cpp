#include "call/call_text.h"

namespace dbg {

std::string stringFromArgument(std::string_view written) {
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
    written = written.substr(1, written.size() - 2);
  return std::string(written);
}

std::string basicStringLiteral(std::string_view characters) {
  if (characters.empty()) return "\"\"";
  std::string out;
  bool quoted = false;  // inside a quoted run
  for (const char ch : characters) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = c >= 0x20 && c <= 0x7E && c != '"';
    if (plain) {
      if (!quoted) {
        if (!out.empty()) out += " + ";
        out += '"';
        quoted = true;
      }
      out += ch;
      continue;
    }
    if (quoted) {
      out += '"';
      quoted = false;
    }
    if (!out.empty()) out += " + ";
    out += "CHR$(" + std::to_string(c) + ")";
  }
  if (quoted) out += '"';
  return out;
}

}  // namespace dbg
