/*
 * Converts strings between their written form and the bytes BASIC holds, one function for each
 * direction; the coding decides how the bytes 80-FF are treated.
 */
#include "call/call_text.h"

#include "common/cp437.h"
#include "common/utf8.h"

namespace dbg {

// Quotes go only as a pair, so a lone quote stays a character. Only the first character that CP437
// lacks is recorded, and only if the caller set `*missing` to 0 before.
std::string stringFromArgument(std::string_view written, TextCoding coding, char32_t* missing) {
  if (written.size() >= 2 && written.front() == '"' && written.back() == '"')
    written = written.substr(1, written.size() - 2);
  if (coding != TextCoding::kUtf8 || !utf8::isValid(written)) return std::string(written);
  std::string characters;
  for (size_t at = 0; at < written.size();) {
    const cp437::QuotedChar c = cp437::readQuoted(written, at, true);
    if (c.byte) {
      characters += static_cast<char>(*c.byte);
    } else if (missing && *missing == 0) {
      *missing = c.missing;
    }
    at += c.length;
  }
  return characters;
}

// Quotes open and close as the kind of character changes: A, 13, B gives "A" + CHR$(13) + "B".
std::string basicStringLiteral(std::string_view characters, TextCoding coding) {
  if (characters.empty()) return "\"\"";
  std::string out;
  bool quoted = false;  // inside a quoted run
  for (const char ch : characters) {
    const auto c = static_cast<unsigned char>(ch);
    const bool glyph = coding == TextCoding::kUtf8 && c >= 0x80;
    const bool plain = (c >= 0x20 && c <= 0x7E && c != '"') || glyph;
    if (plain) {
      if (!quoted) {
        if (!out.empty()) out += " + ";
        out += '"';
        quoted = true;
      }
      if (glyph) {
        cp437::appendUtf8(out, c);
      } else {
        out += ch;
      }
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
