#include "runtime/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"

namespace hexweld {
namespace {

int codeOf(void (*f)()) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.code;
  }
  return 0;
}

TEST(Trim, RemovesBlanksOnlyAtTheChosenEnds) {
  struct Case {
    std::string in, left, right, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  ab  ", "ab  ", "  ab", "ab"},
      {"\tab", "\tab", "\tab", "\tab"},  // a tab is no blank
      {" \t a \t ", "\t a \t ", " \t a \t", "\t a \t"},
      {"a b", "a b", "a b", "a b"},
      {std::string("\0 x", 3), std::string("\0 x", 3), std::string("\0 x", 3),
       std::string("\0 x", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.in + "'");
    EXPECT_EQ(trimLeft(c.in), c.left);
    EXPECT_EQ(trimRight(c.in), c.right);
    EXPECT_EQ(trim(c.in), c.both);
    EXPECT_EQ(trimmedView(c.in), c.both);
  }
}

TEST(Mid, TakesWhatIsThereFromAOneBasedStart) {
  struct Case {
    std::string s;
    long start, len;
    std::string want;
  };
  const Case cases[] = {
      {"-q", 11, 1, ""},  // past the end
      {"-q", 3, 5, ""},       {"-q", 2, 5, "q"},         {"hello", 1, 0, ""},
      {"hello", 2, 3, "ell"}, {"hello", 1, 99, "hello"}, {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s + " " + std::to_string(c.start) + " " + std::to_string(c.len));
    EXPECT_EQ(mid(c.s, c.start, c.len), c.want);
  }
}

TEST(Mid, RefusesAStartBeforeOneOrANegativeLength) {
  EXPECT_EQ(codeOf([] { mid("abc", 0, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(codeOf([] { mid("abc", -3, 1); }), kIllegalFunctionCall);
  EXPECT_EQ(codeOf([] { mid("abc", 1, -1); }), kIllegalFunctionCall);
}

TEST(Right, TakesTheLastCharactersOrAll) {
  EXPECT_EQ(right("AB", 4), "AB");
  EXPECT_EQ(right("PROG.ASM", 4), ".ASM");
  EXPECT_EQ(right("PROG.ASM", 0), "");
  EXPECT_EQ(right("", 3), "");
  EXPECT_EQ(codeOf([] { right("AB", -1); }), kIllegalFunctionCall);
}

TEST(Find, GivesTheOneBasedPositionOfTheFirstOccurrence) {
  struct Case {
    std::string s, t;
    long want;
  };
  const Case cases[] = {
      {"", ".", 0},    {"", "", 0},         {"abc", "", 1},   {"a.b.c", ".", 2},
      {"abc", "d", 0}, {"abcabc", "ca", 3}, {"ab", "abc", 0}, {"AB", "b", 0},  // case-sensitive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.s + "' '" + c.t + "'");
    EXPECT_EQ(find(c.s, c.t), c.want);
  }
}

TEST(Upper, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upper("prog.asm"), "PROG.ASM");
  EXPECT_EQ(upper("a\tz{`@[\xe4\xff"), "A\tZ{`@[\xe4\xff");
  EXPECT_EQ(upper(""), "");
}

TEST(StringLimit, AStringPast32767CharactersRaises5) {
  std::string full(kMaxString, 'x');
  EXPECT_NO_THROW(checkLength(full));
  EXPECT_EQ(concat(full, "").size(), kMaxString);
  EXPECT_EQ(concat(std::string(kMaxString - 1, 'x'), "y").size(), kMaxString);
  try {
    concat(full, "y");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
  }
  try {
    checkLength(full + "y");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kIllegalFunctionCall);
  }
}

}  // namespace
}  // namespace hexweld
