#include "loader_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "loader_text.h"

namespace emu {
namespace {

// A loader around the given code lines (each a literal's contents).
std::string loader(const std::vector<std::string>& pieces) {
  std::string s = "CLS\r\n";
  for (size_t k = 0; k < pieces.size(); ++k)
    s += std::string(k == 0 ? "asm$ = \"" : "asm$ = asm$ + \"") + pieces[k] + "\"\r\n";
  for (std::string_view l : hexweld::testing::kLoaderTail) s += std::string(l) + "\r\n";
  return s;
}

std::string digitsOf(size_t n) {
  std::string s;
  for (size_t k = 0; k < n; ++k) s += "0123456789ABCDEF"[k % 16];
  return s;
}

TEST(LoaderReader, JoinsCodeLinesAndTurnsPairsIntoBytes) {
  struct Case {
    std::vector<std::string> pieces;
    std::vector<uint8_t> bytes;
  };
  std::string d70 = digitsOf(70);
  std::vector<uint8_t> b70;
  for (size_t p = 0; p < 70; p += 2) b70.push_back(valHex(d70.substr(p, 2)));
  std::vector<Case> cases = {
      {{"B8"}, {0xB8}},
      {{"CB"}, {0xCB}},
      // A last single digit is one byte of its own: VAL("&H" + "A").
      {{"B80A"}, {0xB8, 0x0A}},
      {{"B80"}, {0xB8, 0x00}},
      {{"ABC"}, {0xAB, 0x0C}},
      // 72 digits: 70 on the first line, 2 on the second.
      {{d70, "CB"},
       [&] {
         auto v = b70;
         v.push_back(0xCB);
         return v;
       }()},
      // 70 digits: one full line, then the empty code line.
      {{d70, ""}, b70},
      // 140 digits: two full lines, then the empty one.
      {{d70, d70, ""},
       [&] {
         auto v = b70;
         v.insert(v.end(), b70.begin(), b70.end());
         return v;
       }()},
      // 141 digits: an odd last digit on the third line.
      {{d70, d70, "F"},
       [&] {
         auto v = b70;
         v.insert(v.end(), b70.begin(), b70.end());
         v.push_back(0x0F);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    std::string text = loader(c.pieces);
    SCOPED_TRACE(text);
    std::string digits = loaderDigits(text);
    std::string joined;
    for (const auto& p : c.pieces) joined += p;
    EXPECT_EQ(digits, joined);
    EXPECT_EQ(digitsToBytes(digits), c.bytes);
  }
}

TEST(LoaderReader, ValFollowsBasic) {
  EXPECT_EQ(valHex("FF"), 0xFF);
  EXPECT_EQ(valHex("ff"), 0xFF);
  EXPECT_EQ(valHex("7"), 0x07);
  EXPECT_EQ(valHex("0A"), 0x0A);
  // VAL stops at the first character that is no digit, and skips blanks.
  EXPECT_EQ(valHex("1G"), 0x01);
  EXPECT_EQ(valHex("G1"), 0x00);
  EXPECT_EQ(valHex(" 9"), 0x09);
  EXPECT_EQ(valHex(""), 0x00);
  EXPECT_TRUE(allHexDigits("0123456789ABCDEFabcdef"));
  EXPECT_FALSE(allHexDigits("B8 01"));
  EXPECT_FALSE(allHexDigits("MOV"));
}

TEST(LoaderReader, RejectsTextThatIsNoLoader) {
  std::string d70 = digitsOf(70);
  std::string good = loader({"B80100CB"});
  std::vector<std::pair<std::string, std::string>> cases = {
      {"LF line ends",
       [&] {
         std::string s;
         for (char c : good)
           if (c != '\r') s += c;
         return s;
       }()},
      {"no CLS", good.substr(5)},
      {"a short line before the last", loader({"B801", "CB"})},
      {"70 digits with no empty line after", loader({d70})},
      {"more than 70 digits on a line", loader({d70 + "CB"})},
      {"a changed fixed line",
       [&] {
         std::string s = good;
         s.replace(s.find("STEP 2"), 6, "STEP 1");
         return s;
       }()},
      {"a missing last line", good.substr(0, good.size() - std::string("DEF SEG\r\n").size())},
      {"text after the end", good + "END\r\n"},
      {"no line end at the end", good.substr(0, good.size() - 2)},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(loaderDigits(text), std::runtime_error);
  }
  EXPECT_EQ(loaderDigits(good), "B80100CB");
}

}  // namespace
}  // namespace emu
