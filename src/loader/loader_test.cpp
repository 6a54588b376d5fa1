#include "loader/loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "loader_text.h"
#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace hexweld {
namespace {

using testing::fileBytes;
using testing::ScratchFolder;
using testing::writeFile;

// "0123456789ABCDEF0123..." cut to `n` digits.
std::string digits(std::size_t n) {
  static const std::string kHex = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += kHex[i % 16];
  return s;
}

const std::string kQ = "\"";

TEST(CodeLines, SeventyDigitsPerLine) {
  const std::string d140 = digits(140);
  const std::string d141 = digits(141);
  struct Case {
    std::size_t length;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {0, {"asm$ = " + kQ + kQ}},
      {2, {"asm$ = " + kQ + "01" + kQ}},
      {68, {"asm$ = " + kQ + d140.substr(0, 68) + kQ}},
      {70, {"asm$ = " + kQ + d140.substr(0, 70) + kQ, "asm$ = asm$ + " + kQ + kQ}},
      {71, {"asm$ = " + kQ + d141.substr(0, 70) + kQ, "asm$ = asm$ + " + kQ + "6" + kQ}},
      {72, {"asm$ = " + kQ + d140.substr(0, 70) + kQ, "asm$ = asm$ + " + kQ + "67" + kQ}},
      {140,
       {"asm$ = " + kQ + d140.substr(0, 70) + kQ, "asm$ = asm$ + " + kQ + d140.substr(70) + kQ,
        "asm$ = asm$ + " + kQ + kQ}},
      {141,
       {"asm$ = " + kQ + d141.substr(0, 70) + kQ, "asm$ = asm$ + " + kQ + d141.substr(70, 70) + kQ,
        "asm$ = asm$ + " + kQ + "C" + kQ}},
      // An odd length whose last single digit lands at a multiple of 70 ends
      // its line there too, so an empty line follows.
      {69, {"asm$ = " + kQ + d140.substr(0, 69) + kQ, "asm$ = asm$ + " + kQ + kQ}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeLines(digits(c.length)), c.lines) << "length " << c.length;
  }
}

// The whole loader for a two-byte routine, as the file must hold it.
std::string loaderFor90CB() {
  std::string text = "CLS\r\nasm$ = \"90CB\"\r\n";
  for (std::string_view line : testing::kLoaderTail) text += std::string(line) + "\r\n";
  return text;
}
const std::string kLoaderFor90CB = loaderFor90CB();

TEST(LoaderLines, FourteenLinesAroundTheCode) {
  std::string text;
  for (const std::string& line : loaderLines("90CB")) text += line + "\r\n";
  EXPECT_EQ(text, kLoaderFor90CB);

  const std::vector<std::string> longer = loaderLines(digits(72));
  ASSERT_EQ(longer.size(), 15u);
  EXPECT_EQ(longer[0], "CLS");
  EXPECT_EQ(longer[2], "asm$ = asm$ + " + kQ + "67" + kQ);
  EXPECT_EQ(longer[3], "a$ = " + kQ + kQ);
  EXPECT_EQ(longer[14], "DEF SEG");
}

TEST(ConfirmOverwrite, OnlyYAndNInEitherCaseAnswer) {
  struct Case {
    std::vector<std::string> keys;
    bool yes;
    std::size_t taken;  // keys asked for before the answer
  };
  const Case cases[] = {
      {{"Y"}, true, 1},
      {{"y"}, true, 1},
      {{"N"}, false, 1},
      {{"n"}, false, 1},
      {{"", "", "x", "\r", "\x1b", "1", "y"}, true, 7},
      {{std::string("\0\x15", 2), std::string("\0\x31", 2), "n", "y"}, false, 3},
      {{"\x03", " ", "YY", "N"}, false, 4},
  };
  for (const Case& c : cases) {
    std::size_t taken = 0;
    const bool yes = confirmOverwrite("out.bas", [&]() -> std::string {
      if (taken == c.keys.size()) throw std::runtime_error("asked for more keys");
      return c.keys[taken++];
    });
    EXPECT_EQ(yes, c.yes) << "after " << c.keys.size() << " keys";
    EXPECT_EQ(taken, c.taken);
  }
}

std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteLoader, WritesNewDestination) {
  ScratchFolder folder;
  writeFile("whoops.tmp", "90CB");
  openInput(2, "whoops.tmp");  // closed by the phase itself
  EXPECT_TRUE(writeLoader("OUT.bas"));
  closeAll();
  EXPECT_EQ(fileBytes("out.bas"), kLoaderFor90CB);
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"out.bas", "whoops.tmp"}));
}

TEST(WriteLoader, EmptyDestinationReplacedWithoutQuestionKeepingItsMode) {
  ScratchFolder folder;
  writeFile("whoops.tmp", "90CB");
  writeFile("out.bas", "");
  ASSERT_EQ(chmod("out.bas", 0640), 0);
  EXPECT_TRUE(writeLoader("out.bas"));
  closeAll();
  EXPECT_EQ(fileBytes("out.bas"), kLoaderFor90CB);
  struct stat st {};
  ASSERT_EQ(stat("out.bas", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WriteLoader, BadHexStringLeavesDestinationAlone) {
  struct Case {
    const char* what;
    std::string hex;
    int code;
  };
  const Case cases[] = {
      {"empty hex file", "", kInputPastEndOfFile},
      {"hex string too long", digits(32768), kIllegalFunctionCall},
  };
  for (const Case& c : cases) {
    for (bool destExists : {false, true}) {
      ScratchFolder folder;
      writeFile("whoops.tmp", c.hex);
      if (destExists) writeFile("out.bas", "");
      try {
        writeLoader("out.bas");
        ADD_FAILURE() << c.what << ": no error";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.code, c.code) << c.what;
      }
      closeAll();
      std::vector<std::string> expected{"whoops.tmp"};
      if (destExists) {
        expected.insert(expected.begin(), "out.bas");
        EXPECT_EQ(fileBytes("out.bas"), "") << c.what;
      }
      EXPECT_EQ(filesHere(), expected) << c.what << (destExists ? ", destination existed" : "");
    }
  }
}

}  // namespace
}  // namespace hexweld
