#include "runtime/command_tail.h"

#include "runtime/strings.h"

namespace hexweld {

namespace {

std::string& rawTail() {
  static std::string raw;
  return raw;
}

std::vector<std::string>& recordedArguments() {
  static std::vector<std::string> args;
  return args;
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
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) raw += ' ';
    raw += argv[i];
    args.emplace_back(argv[i]);
  }
  rawTail() = std::move(raw);
  recordedArguments() = std::move(args);
}

const std::vector<std::string>& arguments() { return recordedArguments(); }

std::string commandTail() {
  std::string tail = scanCommandTail(rawTail());
  checkLength(tail);
  return tail;
}

}  // namespace hexweld
