#include "session.h"

#include <istream>
#include <ostream>

namespace dbg {

Session::Session(std::istream& in, std::ostream& out, bool flushBeforeRead)
    : in_(in), out_(out), flushBeforeRead_(flushBeforeRead) {}

bool Session::readLine(std::string& line) {
  if (flushBeforeRead_) out_.flush();
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void Session::writeLine(std::string_view text) {
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  out_.write("\r\n", 2);
}

void Session::run() {
  std::string line;
  for (;;) {
    out_.put('-');
    if (!readLine(line)) {
      writeLine("");
      return;
    }
    writeLine(line);
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) continue;
    char c = static_cast<char>(line[i] | 0x20);
    if (c == 'q') return;
    writeLine(std::string(i + 1, ' ') + "^ Error");
  }
}

}  // namespace dbg
