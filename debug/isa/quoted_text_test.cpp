// Quoted text in assembly lines: DB and DW strings and character immediates,
// taken as bytes or, under a UTF-8 locale, as UTF-8 for CP437 bytes.
#include <gtest/gtest.h>

#include <string>

#include "isa/assembler.h"
#include "isa/hex_text.h"

namespace dbg {
namespace {

std::string hexOf(const AssembleResult& r) {
  std::string s;
  for (uint8_t b : r.bytes) appendHex2(s, b);
  return s;
}

struct Assembled {
  std::string line;
  TextCoding coding;
  const char* bytes;
};

constexpr TextCoding kUtf8 = TextCoding::kUtf8;
constexpr TextCoding kBytes = TextCoding::kBytes;

TEST(QuotedTextTest, StringsAndCharactersGiveTheBytesADosEditorWouldHave) {
  const Assembled cases[] = {
      // UTF-8 text: each character its CP437 byte.
      {"db 'Caf\xC3\xA9'", kUtf8, "43616682"},
      {"db ' \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97'", kUtf8, "20C9CDBB"},  // ' ╔═╗'
      {"db \"\xE2\x98\xBA\xE2\x98\xBB\xE2\x99\xA5\xE2\x8C\x82\"", kUtf8, "0102037F"},  // ☺☻♥⌂
      {"db '\xC2\xA0\xCF\x80\xE2\x96\x88'", kUtf8, "FFE3DB"},  // nbsp π █
      {"dw 'Caf\xC3\xA9'", kUtf8, "43616682"},
      {"db 'it''s \xC3\xA9',0d,0a", kUtf8, "697427732082 0D0A"},
      // The same lines saved in CP437 are not UTF-8: their bytes as they stand.
      {"db 'Caf\x82'", kUtf8, "43616682"},
      {"db ' \xC9\xCD\xBB'", kUtf8, "20C9CDBB"},
      // Under another locale every byte stands for itself, as before.
      {"db 'Caf\xC3\xA9'", kBytes, "436166C3A9"},
      {"db 'a\xE2\x82\xAC'", kBytes, "61E282AC"},
      {"db '\xCD\xBB'", kBytes, "CDBB"},
      // Character immediates, wherever a byte or word number stands.
      {"mov al,'A'", kBytes, "B041"},
      {"cmp al,'z'", kBytes, "3C7A"},
      {"mov ax,\"a\"", kBytes, "B86100"},
      {"cmp byte ptr [bx],'$'", kBytes, "803F24"},
      {"mov al,''''", kBytes, "B027"},
      {"mov al,\"'\"", kBytes, "B027"},
      {"mov al,';' ; a comment", kBytes, "B03B"},
      {"mov al,'\xC3\xA9'", kUtf8, "B082"},
      {"cmp al,'\x82'", kUtf8, "3C82"},
      {"mov ax,'\xE2\x95\x94'", kUtf8, "B8C900"},
      {"cmp al,'\xE2\x95\x90'", kUtf8, "3CCD"},
  };
  for (const Assembled& c : cases) {
    AssembleResult r = assembleLine(c.line, 0, std::nullopt, nullptr, c.coding);
    ASSERT_TRUE(r.ok) << c.line << " failed at " << r.errorColumn;
    std::string expected = c.bytes;
    std::erase(expected, ' ');
    EXPECT_EQ(hexOf(r), expected) << c.line;
  }
}

struct Refused {
  std::string line;
  TextCoding coding;
  int column;
  char32_t missing;
};

TEST(QuotedTextTest, CharactersCp437LacksAndBadImmediatesAreRefusedWhereTheyStand) {
  const Refused cases[] = {
      {"db 'a\xE2\x82\xAC'", kUtf8, 5, 0x20AC},      // '€'
      {"db '\xCD\xBB'", kUtf8, 4, 0x037B},           // '═╗' saved in CP437 reads as U+037B
      {"dw 'ok', \"\xC2\xA9\"", kUtf8, 10, 0x00A9},  // ©
      {"mov al,'\xE2\x82\xAC'", kUtf8, 8, 0x20AC},
      {"mov al,'ab'", kBytes, 9, 0},        // one character only
      {"mov al,'\xC3\xA9'", kBytes, 9, 0},  // two bytes without UTF-8
      {"mov al,''", kBytes, 8, 0},          // no character
      {"mov al,'A", kBytes, 9, 0},          // no closing quote
      {"mov al,'", kBytes, 8, 0},
  };
  for (const Refused& c : cases) {
    AssembleResult r = assembleLine(c.line, 0, std::nullopt, nullptr, c.coding);
    EXPECT_FALSE(r.ok) << c.line << " assembled to " << hexOf(r);
    EXPECT_EQ(r.errorColumn, c.column) << c.line;
    EXPECT_EQ(r.missing, c.missing) << c.line;
  }
}

TEST(QuotedTextTest, ALineHoldsAtMostItsBytesAfterConversion) {
  std::string e256, e257;
  for (int i = 0; i < 256; ++i) e256 += "\xC3\xA9";
  e257 = e256 + "\xC3\xA9";
  AssembleResult full = assembleLine("db '" + e256 + "'", 0, std::nullopt, nullptr, kUtf8);
  ASSERT_TRUE(full.ok);
  EXPECT_EQ(full.length(), 256);
  EXPECT_EQ(full.bytes[255], 0x82);
  AssembleResult over = assembleLine("db '" + e257 + "'", 0, std::nullopt, nullptr, kUtf8);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.errorColumn, 4 + 2 * 256);
  EXPECT_EQ(over.missing, 0);
}

}  // namespace
}  // namespace dbg
