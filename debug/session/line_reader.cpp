/*
 * Reads input a character at a time straight from the stream's buffer, counting the whole line but
 * storing only a bounded part of it, and words the message for a dropped line.
 */
#include "session/line_reader.h"

#include <istream>

namespace dbg {

LineStatus readInputLine(std::istream& in, std::string& line, size_t& length, size_t limit,
                         bool* crLf) {
  line.clear();
  length = 0;
  std::streambuf* buffer = in.rdbuf();
  using Traits = std::char_traits<char>;
  // One character more than the limit is kept: a CR before the LF, dropped below.
  const size_t kept = limit + 1;
  bool any = false, cr = false;
  for (;;) {
    const Traits::int_type c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      in.setstate(std::ios::eofbit);
      if (!any) {
        in.setstate(std::ios::failbit);
        return LineStatus::kEnded;
      }
      break;
    }
    any = true;
    if (c == '\n') {
      if (crLf) *crLf = cr;
      break;
    }
    cr = c == '\r';
    if (length < kept) line += Traits::to_char_type(c);
    ++length;
  }
  if (cr) {
    --length;
    // With limit 3, "abc\r" stores and counts 4, so the CR is popped and 3 remain. "abcd\r" stores
    // "abcd" and only counts the CR, so nothing is popped.
    if (line.size() > length) line.pop_back();
  }
  if (length > limit) {
    line.clear();
    return LineStatus::kTooLong;
  }
  return LineStatus::kLine;
}

std::string tooLongMessage(size_t length) {
  return "Line too long (" + std::to_string(length) + " characters, the limit is " +
         std::to_string(kMaxInputLine) + "): dropped";
}

}  // namespace dbg
