/*
 * Translates between bytes and characters through two tables, which toUnicode indexes directly and
 * fromUnicode searches from the start. The text functions work on top: quotedTextIsUtf8 judges a
 * whole line, and readQuoted takes one character and looks up its byte. When the lookup finds
 * none, readQuoted hands back the character itself, which missingCharacter and missingMessage can
 * put into words. Nothing here keeps state between calls.
 */
#include "common/cp437.h"

#include <array>

#include "common/utf8.h"

namespace cp437 {
namespace {

// 00-1F and 7F as the IBM PC's screen shows them; 20-7E are ASCII.
constexpr std::array<char32_t, 32> kLow = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};
constexpr char32_t kHouse = 0x2302;  // 7F

// The position is the mapping: index i belongs to byte 80 + i (hex), so no entry can move. The box
// corner 0x2554 at index 49 is byte C9.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

}  // namespace

char32_t toUnicode(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kHigh[byte - 0x80];
}

std::optional<uint8_t> fromUnicode(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  if (c == kHouse) return 0x7F;
  // Starts at 1 because U+0000 has already returned above. U+263A comes back as its position, 01.
  for (std::size_t i = 1; i < kLow.size(); ++i) {
    if (kLow[i] == c) return static_cast<uint8_t>(i);
  }
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == c) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

void appendUtf8(std::string& out, uint8_t byte) { utf8::append(out, toUnicode(byte)); }

bool quotedTextIsUtf8(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (!quote) {
      if (c == ';') break;
      if (c == '\'' || c == '"') quote = c;
      ++i;
      continue;
    }
    // A doubled quote needs no case of its own: in 'it''s' the first closes the text and the
    // second opens it again at once.
    if (c == quote) {
      quote = 0;
      ++i;
      continue;
    }
    const std::size_t n = utf8::decode(line, i).length;
    // Length 0 marks an invalid or cut-off sequence.
    if (n == 0) return false;
    i += n;
  }
  return true;
}

QuotedChar readQuoted(std::string_view line, std::size_t at, bool utf8) {
  const auto first = static_cast<uint8_t>(line[at]);
  if (!utf8 || first < 0x80) return {first, 1, 0};
  const utf8::Decoded d = utf8::decode(line, at);
  // A byte that starts no valid sequence still has length 1, so a caller stepping by the length
  // moves on.
  if (d.length == 0) return {first, 1, 0};
  const std::optional<uint8_t> byte = fromUnicode(d.character);
  return {byte, d.length, byte ? 0 : d.character};
}

std::string missingCharacter(char32_t c) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string code;
  // Takes hex digits from the low end and puts each in front, going on past zero until there are
  // four: 37B becomes 037B, while 1F600 keeps its five.
  for (char32_t v = c; v != 0 || code.size() < 4; v >>= 4)
    code.insert(code.begin(), kDigits[v & 15]);
  std::string message = "\"";
  utf8::append(message, c);
  message += "\" (U+" + code + ") has no CP437 code";
  return message;
}

std::string missingMessage(char32_t c) {
  return missingCharacter(c) + "; a file saved in CP437 converts with LC_ALL=C";
}

}  // namespace cp437
