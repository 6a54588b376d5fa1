#include "runtime/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace hexweld {
namespace {

TEST(VisibleText, ShowsEveryByteOutsidePrintableAsciiAsItsHexValue) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"mov ax,1", "mov ax,1"},
      {"", ""},
      {"\xEF\xBB\xBFmov", "<EF><BB><BF>mov"},
      {"\tnop", "<09>nop"},
      {std::string("a\0b", 3), "a<00>b"},
      {"~\x7f\x80\xff", "~<7F><80><FF>"},
      {" <09> ", " <09> "},  // printable as it stands
  };
  for (const auto& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.shown;
}

TEST(VisibleText, UnderUtf8ShowsValidCharactersAndHidesInvisibleOnes) {
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"db 'Caf\xC3\xA9'", "db 'Caf\xC3\xA9'"},
      {"\xE2\x95\x94\xE2\x95\x90\xF0\x9F\x98\x80", "\xE2\x95\x94\xE2\x95\x90\xF0\x9F\x98\x80"},
      {"\xC2\xA0", "\xC2\xA0"},  // the first shown: U+00A0
      {"caf\x82", "caf<82>"},    // CP437, not UTF-8
      {"\xCD\xBB\xC3", "\xCD\xBB<C3>"},
      {"\xC0\x80", "<C0><80>"},  // overlong
      {"\tnop", "<09>nop"},
      {"\xC2\x9B", "<C2><9B>"},                // C1 control
      {"\xEF\xBB\xBFmov", "<EF><BB><BF>mov"},  // byte-order mark
      {"a\xE2\x80\xAE" "b", "a<E2><80><AE>b"},    // right-to-left override
      {"\xE2\x80\x8B\xE2\x81\xA6", "<E2><80><8B><E2><81><A6>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleText(c.text, TextView::kUtf8), c.shown) << c.shown;
  }
  EXPECT_EQ(visibleText("Caf\xC3\xA9"), "Caf<C3><A9>");
}

TEST(VisibleText, UnderUtf8WidthCountsOneColumnPerShownCharacter) {
  const std::string s = "\xC3\xA9\t\xE2\x95\x94x\x82";  // é, tab, ╔, x, a lone 82
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {2, 1},  {3, 5},  {6, 6},
                                                       {7, 7}, {8, 11}, {99, 11}};
  for (auto [n, width] : cases) EXPECT_EQ(visibleWidth(s, n, TextView::kUtf8), width) << n;
}

TEST(VisibleText, WidthCountsFourColumnsPerHiddenByte) {
  const std::string s = "\tmov\xEF x";
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 4},  {2, 5},
                                                       {4, 7}, {5, 11}, {99, 13}};
  for (auto [n, width] : cases) {
    EXPECT_EQ(visibleWidth(s, n), width) << n;
    EXPECT_EQ(visibleWidth(s, n), visibleText(s.substr(0, std::min(n, s.size()))).size());
  }
}

}  // namespace
}  // namespace hexweld
