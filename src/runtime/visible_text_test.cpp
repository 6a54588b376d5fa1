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
