/*
 * Checks the CP437 tables against two outside references, the C library's iconv for the upper half
 * and a listed table for the control positions, then checks the rules that hold over all 256 bytes
 * together. The tests of quoted text run lists of cases whose non-ASCII bytes are written as hex
 * escapes, so the exact bytes stay visible and do not depend on this source's encoding. iconvText
 * and utf8Of bring single characters into the form that both sides of a comparison share.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>
#include <string>

#include "common/utf8.h"

namespace {

// `in` converted by the C library's iconv from one character set to another;
// nothing when the conversion fails.
std::optional<std::string> iconvText(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string input = in;
  // Sixteen bytes are plenty for the single characters converted here; a longer result would make
  // iconv fail and give nothing.
  std::string output(16, '\0');
  char* inPtr = input.data();
  char* outPtr = output.data();
  std::size_t inLeft = input.size(), outLeft = output.size();
  const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closed before the result is judged, so the failing path releases it too.
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  // Cuts the unused tail: a two-byte character leaves 14 of the 16 bytes, and the string shrinks
  // to 2.
  output.resize(output.size() - outLeft);
  return output;
}

std::string utf8Of(char32_t c) {
  std::string s;
  utf8::append(s, c);
  return s;
}

TEST(Cp437Table, HighHalfIsTheCLibrarysIbm437CharmapBothWays) {
  // Stops the test here when the converter is absent, rather than failing for each of the 128
  // bytes below.
  ASSERT_TRUE(iconvText("UTF-8", "IBM437", "A")) << "the C library has no IBM437 converter";
  // The counter is an int because a uint8_t would wrap from FF to 00 and never end the loop.
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const std::string character = utf8Of(cp437::toUnicode(byte));
    EXPECT_EQ(iconvText("UTF-8", "IBM437", std::string(1, static_cast<char>(b))), character)
        << std::hex << b;
    EXPECT_EQ(iconvText("IBM437", "UTF-8", character), std::string(1, static_cast<char>(b)))
        << std::hex << b;
    EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(byte)), byte) << std::hex << b;
  }
}

// The IBM PC's graphic characters for the control positions, from the Unicode
// Consortium's table "IBM PC memory-mapped video graphics to Unicode"
// (IBMGRAPH.TXT, MAPPINGS/VENDORS/MISC): code, Unicode, name as it gives them.
struct Graphic {
  int code;
  char32_t unicode;
  const char* name;
};
// Byte 00 has no row; its U+0000 is checked in the test of all positions.
constexpr Graphic kIbmGraph[] = {
    {0x01, 0x263A, "WHITE SMILING FACE"},
    {0x02, 0x263B, "BLACK SMILING FACE"},
    {0x03, 0x2665, "BLACK HEART SUIT"},
    {0x04, 0x2666, "BLACK DIAMOND SUIT"},
    {0x05, 0x2663, "BLACK CLUB SUIT"},
    {0x06, 0x2660, "BLACK SPADE SUIT"},
    {0x07, 0x2022, "BULLET"},
    {0x08, 0x25D8, "INVERSE BULLET"},
    {0x09, 0x25CB, "WHITE CIRCLE"},
    {0x0A, 0x25D9, "INVERSE WHITE CIRCLE"},
    {0x0B, 0x2642, "MALE SIGN"},
    {0x0C, 0x2640, "FEMALE SIGN"},
    {0x0D, 0x266A, "EIGHTH NOTE"},
    {0x0E, 0x266B, "BEAMED EIGHTH NOTES"},
    {0x0F, 0x263C, "WHITE SUN WITH RAYS"},
    {0x10, 0x25BA, "BLACK RIGHT-POINTING POINTER"},
    {0x11, 0x25C4, "BLACK LEFT-POINTING POINTER"},
    {0x12, 0x2195, "UP DOWN ARROW"},
    {0x13, 0x203C, "DOUBLE EXCLAMATION MARK"},
    {0x14, 0x00B6, "PILCROW SIGN"},
    {0x15, 0x00A7, "SECTION SIGN"},
    {0x16, 0x25AC, "BLACK RECTANGLE"},
    {0x17, 0x21A8, "UP DOWN ARROW WITH BASE"},
    {0x18, 0x2191, "UPWARDS ARROW"},
    {0x19, 0x2193, "DOWNWARDS ARROW"},
    {0x1A, 0x2192, "RIGHTWARDS ARROW"},
    {0x1B, 0x2190, "LEFTWARDS ARROW"},
    {0x1C, 0x221F, "RIGHT ANGLE"},
    {0x1D, 0x2194, "LEFT RIGHT ARROW"},
    {0x1E, 0x25B2, "BLACK UP-POINTING TRIANGLE"},
    {0x1F, 0x25BC, "BLACK DOWN-POINTING TRIANGLE"},
    {0x7F, 0x2302, "HOUSE"},
};

TEST(Cp437Table, ControlPositionsShowTheIbmPcGraphicsOfUnicodesTableBothWays) {
  for (const Graphic& g : kIbmGraph) {
    const auto byte = static_cast<uint8_t>(g.code);
    EXPECT_EQ(cp437::toUnicode(byte), g.unicode) << g.name;
    EXPECT_EQ(cp437::fromUnicode(g.unicode), byte) << g.name;
  }
}

TEST(Cp437Table, AllPositionsAreDistinctAsciiIsItselfAndControlsStayBytes) {
  std::set<char32_t> seen;
  for (int b = 0; b <= 0xFF; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    // insert reports false for a character already seen; if two bytes shared one, fromUnicode
    // could return just one of them.
    EXPECT_TRUE(seen.insert(cp437::toUnicode(byte)).second) << std::hex << b;
    EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(byte)), byte) << std::hex << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(cp437::toUnicode(byte), static_cast<char32_t>(b));
    }
    // A control character written as such (a tab in a string) is its own byte.
    if (b < 0x80) {
      // Bytes 01 to 1F and 7F are thus reached from two characters each: both U+0009 and U+25CB
      // give 09.
      EXPECT_EQ(cp437::fromUnicode(static_cast<char32_t>(b)), byte);
    }
  }
  EXPECT_EQ(cp437::toUnicode(0x00), U'\0');
}

TEST(Cp437Table, CharactersTheCodePageLacksHaveNoByte) {
  // U+0080 is a case of its own: its number fits a byte, but byte 80 shows U+00C7, and numbers
  // pass straight through just below 80.
  for (char32_t c : {U'\u20AC', U'\u037B', U'\u00A6', U'\u0080', U'\u00A9', U'\U0001F600'}) {
    EXPECT_EQ(cp437::fromUnicode(c), std::nullopt) << static_cast<uint32_t>(c);
  }
}

TEST(Cp437Text, QuotedTextIsUtf8WhenEveryQuotedByteIsPartOfValidUtf8) {
  struct Case {
    std::string line;
    bool utf8;
  };
  // A hex escape takes in every hex digit after it, so the character following one in these
  // strings must not be 0-9 or a-f in either case. CD BB counts as valid because CD opens a
  // two-byte sequence and BB continues it: 0D shifted left by 6 bits plus 3B is 37B.
  const Case cases[] = {
      {"db 'Caf\xC3\xA9'", true},
      {"db 'Caf\x82'", false},                // saved in CP437
      {"db ' \xC9\xCD\xBB'", false},          // ' ╔═╗' saved in CP437
      {"db '\xCD\xBB'", true},                // '═╗' saved in CP437 reads as U+037B
      {"db 'a', \"\xE2\x95\x94\"", true},     // both quotes
      {"db 'a\xC3\xA9', '\xFF'", false},      // any bad byte in any string
      {"mov al,'\xC3\xA9' ; caf\x82", true},  // the comment does not count
      {"mov al,\xC3 ; no quote", true},       // nor what stands outside quotes
      {"db 'it''s \xC3\xA9'", true},
      {"db '\xC3", false},  // the line ends inside the character
      {"db 'abc'", true},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437::quotedTextIsUtf8(c.line), c.utf8) << c.line;
}

TEST(Cp437Text, ReadQuotedTakesAWholeUtf8CharacterOrOneByte) {
  struct Case {
    std::string text;
    bool utf8;
    std::optional<uint8_t> byte;
    std::size_t length;
    char32_t missing;
  };
  // The trailing x in the first row shows that the length covers one character, not the rest of
  // the text.
  const Case cases[] = {
      {"\xC3\xA9x", true, 0x82, 2, 0},     // é
      {"\xE2\x95\x94", true, 0xC9, 3, 0},  // ╔
      {"\xE2\x98\xBA", true, 0x01, 3, 0},  // ☺
      {"\xE2\x8C\x82", true, 0x7F, 3, 0},  // ⌂
      {"\xE2\x82\xAC", true, std::nullopt, 3, 0x20AC},
      {"\xCD\xBB", true, std::nullopt, 2, 0x037B},
      {"\xC3\xA9", false, 0xC3, 1, 0},  // bytes as they stand
      {"\x82", true, 0x82, 1, 0},       // not UTF-8: the byte itself
      {"A", true, 'A', 1, 0},
  };
  for (const Case& c : cases) {
    const cp437::QuotedChar q = cp437::readQuoted(c.text, 0, c.utf8);
    EXPECT_EQ(q.byte, c.byte) << c.text;
    EXPECT_EQ(q.length, c.length) << c.text;
    EXPECT_EQ(q.missing, c.missing) << c.text;
  }
}

TEST(Cp437Text, MissingMessageNamesTheCharacterAndHowACp437FileConverts) {
  EXPECT_EQ(cp437::missingMessage(0x20AC),
            "\"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 converts with "
            "LC_ALL=C");
  EXPECT_EQ(cp437::missingMessage(0x037B),
            "\"\xCD\xBB\" (U+037B) has no CP437 code; a file saved in CP437 converts with "
            "LC_ALL=C");
  // A code above FFFF is printed with all five digits.
  EXPECT_EQ(cp437::missingMessage(0x1F600),
            "\"\xF0\x9F\x98\x80\" (U+1F600) has no CP437 code; a file saved in CP437 converts "
            "with LC_ALL=C");
}

}  // namespace
