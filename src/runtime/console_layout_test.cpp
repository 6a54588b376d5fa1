#include "runtime/console_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace hexweld {
namespace {

// Items printed one after another; "\n" in the list stands for a line end.
std::string layout(const std::vector<std::string>& items, std::string_view lineEnd = "\r\n") {
  ConsoleLayout c(lineEnd);
  std::string out;
  for (const auto& item : items) {
    if (item == "\n") {
      c.endLine(out);
    } else {
      c.item(item, out);
    }
  }
  return out;
}

TEST(ConsoleLayout, StartsANewLineOnlyWhenAnItemDoesNotFitAfterColumnOne) {
  const std::string s79(79, 'a'), s80(80, 'b'), s81(81, 'c'), s60(60, 'd'), s20(20, 'e');
  struct Case {
    const char* what;
    std::vector<std::string> items;
    std::string want;
  };
  const Case cases[] = {
      {"number between texts", {"#", " 53 ", "!"}, "# 53 !"},
      {"fits exactly", {s60, s20}, s60 + s20},
      {"one too many", {s60, s20 + "x"}, s60 + "\r\n" + s20 + "x"},
      {"long item at column 1 runs on", {s81, "z"}, s81 + "z"},
      {"long item after text", {"x", s80}, "x\r\n" + s80},
      {"full line wraps the cursor", {s80, s79}, s80 + s79},
      {"line end resets", {s79, "\n", s80}, s79 + "\r\n" + s80},
      {"empty item never breaks", {s80, s79, ""}, s80 + s79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(layout(c.items), c.want);
  }
}

TEST(NumberText, ASignPlaceTheDigitsAndOneBlank) {
  EXPECT_EQ(numberText(53), " 53 ");
  EXPECT_EQ(numberText(0), " 0 ");
  EXPECT_EQ(numberText(-7), "-7 ");
  EXPECT_EQ(numberText(LONG_MIN), "-" + std::to_string(LONG_MIN).substr(1) + " ");
  EXPECT_EQ(layout({"#", numberText(53), "!"}), "# 53 !");
}

TEST(ConsoleLayout, TheLineEndIsTheOneGiven) {
  EXPECT_EQ(layout({"a", "\n", "\n", "b"}, "\n"), "a\n\nb");
  ConsoleLayout c("\r\n");
  std::string out;
  c.item("abc", out);
  EXPECT_EQ(c.column(), 4u);
  c.endLine(out);
  EXPECT_EQ(c.column(), 1u);
}

}  // namespace
}  // namespace hexweld
