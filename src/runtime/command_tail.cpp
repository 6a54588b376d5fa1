#include "runtime/command_tail.h"

#include "runtime/strings.h"

namespace hexweld {

namespace {

std::string& rawTail() {
  static std::string raw;
  return raw;
}

}  // namespace

std::string scanCommandTail(std::string_view raw) {
  auto start = raw.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  std::string_view rest = raw.substr(start);
  auto stop = rest.find_first_of(std::string_view("\r\0", 2));
  if (stop != std::string_view::npos) rest = rest.substr(0, stop);
  return upper(rest);
}

void setArguments(int argc, char** argv) {
  std::string raw;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) raw += ' ';
    raw += argv[i];
  }
  rawTail() = std::move(raw);
}

std::string commandTail() {
  std::string tail = scanCommandTail(rawTail());
  checkLength(tail);
  return tail;
}

}  // namespace hexweld
