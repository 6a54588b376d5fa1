#include "common/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodeTakesTheShortestFormsOnly) {
  struct Case {
    std::string bytes;
    char32_t character;
    std::size_t length;  // 0: not valid UTF-8
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC2\x80", 0x80, 2},
      {"\xDF\xBF", 0x7FF, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"\xEF\xBF\xBF", 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogate half
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\x80", 0, 0},  // lone continuation byte
      {"\xC3", 0, 0},  // cut short
      {"\xE2\x82", 0, 0},
      {"\xC3\x41", 0, 0},  // no continuation byte
      {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    const utf8::Decoded d = utf8::decode(c.bytes, 0);
    EXPECT_EQ(d.length, c.length) << c.bytes;
    if (c.length != 0) {
      EXPECT_EQ(d.character, c.character) << c.bytes;
    }
    EXPECT_EQ(utf8::isValid(c.bytes), c.length == c.bytes.size()) << c.bytes;
  }
}

TEST(Utf8, AppendWritesWhatDecodeReads) {
  for (char32_t c : {U'\0', U'\x7F', U'\x80', U'\u07FF', U'\u0800', U'\uFFFF', U'\U00010000',
                     U'\U0010FFFF', U'\u2554'}) {
    std::string s;
    utf8::append(s, c);
    const utf8::Decoded d = utf8::decode(s, 0);
    EXPECT_EQ(d.character, c);
    EXPECT_EQ(d.length, s.size());
  }
  std::string box;
  utf8::append(box, 0x2554);
  EXPECT_EQ(box, "\xE2\x95\x94");
}

}  // namespace
