#include "common/source_lines.h"

namespace source {

std::optional<std::string_view> keptLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos || line[first] == ';') return std::nullopt;
  const std::size_t last = line.find_last_not_of(' ');
  return line.substr(first, last - first + 1);
}

std::vector<KeptLine> keptLines(std::string_view bytes) {
  std::vector<KeptLine> kept;
  std::size_t at = 0;
  const auto atEnd = [&] { return at == bytes.size() || bytes[at] == kCtrlZ; };
  long number = 0;
  while (!atEnd()) {
    std::string line;
    while (!atEnd()) {
      const char c = bytes[at];
      if (c == '\r' || c == '\n') {
        ++at;
        if (c == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      ++at;
      if (c != '\0') line += c;
    }
    if (++number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    if (std::optional<std::string_view> text = keptLine(line))
      kept.push_back({number, std::string(*text)});
  }
  return kept;
}

}  // namespace source
