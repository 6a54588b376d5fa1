// Code page 437, the character set of the IBM PC's screen and of DOS: which
// character each byte shows, the way back, and how quoted text of a source
// line becomes bytes when the user's text is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The character the screen shows for `byte`: ASCII for 20-7E, the graphic
// characters of 01-1F and 7F (U+263A for 01, U+2302 for 7F), the letters,
// box drawing, blocks, Greek and mathematical signs of 80-FF. 00 shows
// nothing (the screen leaves a blank there): U+0000.
char32_t toUnicode(uint8_t byte);

// The byte for `c`: itself for U+0000 to U+007F (the control characters too),
// else the byte whose character toUnicode gives; nothing for a character the
// code page lacks.
std::optional<uint8_t> fromUnicode(char32_t c);

// Appends the UTF-8 bytes of the character `byte` shows.
void appendUtf8(std::string& out, uint8_t byte);

// Whether the quoted text of `line` is UTF-8: true when every byte between
// quotes (' or ", up to a ';' outside quotes) is part of valid UTF-8. A file
// saved in CP437 is seldom valid UTF-8, but can be by chance ('═╗' is CD BB,
// which UTF-8 reads as U+037B); that character then has no CP437 code and the
// line is refused, never silently misread.
bool quotedTextIsUtf8(std::string_view line);

// One character of quoted text at line[at]: the byte it stands for and the
// bytes of `line` it takes. With `utf8` a valid UTF-8 sequence is one
// character, its CP437 byte; a character the code page lacks leaves `byte`
// unset and names itself in `missing`. Any other byte stands for itself.
struct QuotedChar {
  std::optional<uint8_t> byte;
  std::size_t length = 1;
  char32_t missing = 0;
};
QuotedChar readQuoted(std::string_view line, std::size_t at, bool utf8);

// The message for a quoted character the code page lacks, e.g.
//   "€" (U+20AC) has no CP437 code; a file saved in CP437 converts with LC_ALL=C
std::string missingMessage(char32_t c);
// Its first part, which names the character: "€" (U+20AC) has no CP437 code.
std::string missingCharacter(char32_t c);

}  // namespace cp437
