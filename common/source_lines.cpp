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
  const auto atEnd = [&] { return at == bytes.size() || lineByte(bytes[at]) == LineByte::kEnd; };
  long number = 0;
  std::string line;
  while (!atEnd()) {
    line.clear();
    while (!atEnd()) {
      const std::size_t n = textRun(bytes.substr(at), true);
      line.append(bytes.substr(at, n));
      at += n;
      if (atEnd()) break;
      const LineByte b = lineByte(bytes[at++]);
      if (b == LineByte::kDropped) continue;
      if (b == LineByte::kCarriageReturn && at < bytes.size() &&
          lineByte(bytes[at]) == LineByte::kLineFeed)
        ++at;
      break;  // a CR or an LF
    }
    if (++number == 1 && line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
    if (std::optional<std::string_view> text = keptLine(line))
      kept.push_back({number, std::string(*text)});
  }
  return kept;
}

}  // namespace source
