// The lines of an assembler source that reach the debugger, as hexweld sends
// them: a line ends at CR LF, at CR alone or at LF alone; NULs are dropped; a
// Ctrl-Z ends the source; a UTF-8 byte-order mark before the first line is
// skipped. A line is kept when it is not empty after its blanks (character 32
// only) are trimmed and does not start with ";"; it is sent trimmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace source {

inline constexpr char kCtrlZ = 26;

// What a byte does to the line being read, in a source and in hexweld's other
// text files alike: kCarriageReturn ends the line (an LF right after it
// belongs to that end); kLineFeed alone ends a source line, while a text
// file's line keeps it as text; kDropped (NUL) is left out; kEnd (Ctrl-Z)
// ends the line and the file.
enum class LineByte : uint8_t { kText, kCarriageReturn, kLineFeed, kDropped, kEnd };

constexpr LineByte lineByte(char c) {
  switch (c) {
    case '\r':
      return LineByte::kCarriageReturn;
    case '\n':
      return LineByte::kLineFeed;
    case '\0':
      return LineByte::kDropped;
    case kCtrlZ:
      return LineByte::kEnd;
    default:
      return LineByte::kText;
  }
}

// How many bytes at the start of `bytes` are the line's text, taken as they
// are: none of CR, NUL and Ctrl-Z, nor LF where `lineFeedEnds`.
inline std::size_t textRun(std::string_view bytes, bool lineFeedEnds) {
  const char* const start = bytes.data();
  const char* const end = start + bytes.size();
  const char* p = start;
  while (p < end && *p != '\r' && *p != '\0' && *p != kCtrlZ && !(lineFeedEnds && *p == '\n')) ++p;
  return static_cast<std::size_t>(p - start);
}
// Many editors save UTF-8 text with these bytes first; they are no part of the
// first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The trimmed line when it is passed to the debugger: not empty after
// trimming and not starting with ";". Only blanks are trimmed, so a line that
// starts with a tab is kept, even when a ";" follows the tab. A view into
// `line`.
std::optional<std::string_view> keptLine(std::string_view line);

struct KeptLine {
  long number;  // in the source, counting every line read, kept or not (from 1)
  std::string text;
};

// The kept lines of a whole source file's bytes, in order.
std::vector<KeptLine> keptLines(std::string_view bytes);

}  // namespace source
