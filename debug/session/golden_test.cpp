// Golden files: whole sessions, script in, exact output expected. Run with
// DEBUG_UPDATE_GOLDEN=1 to rewrite the expected files after a deliberate change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "session/session.h"
#include "temp_folder.h"
#include "session/test_session.h"

namespace dbg {
namespace {

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path) {
  return hexweld::testing::readFile(path).value_or("");
}

// The first line where the two texts differ, for the failure message.
std::string firstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string x, y;
  for (int line = 1;; ++line) {
    bool moreA = static_cast<bool>(std::getline(a, x));
    bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "no difference";
    if (x != y || moreA != moreB) {
      return "line " + std::to_string(line) + ":\n  got:      " + (moreA ? x : "<end>") +
             "\n  expected: " + (moreB ? y : "<end>");
    }
  }
}

void checkGolden(const std::string& name) {
  std::string dir = DEBUG_TESTDATA_DIR;
  std::string script = readFile(dir + "/" + name + ".script");
  ASSERT_FALSE(script.empty()) << "missing " << name << ".script";
  const std::string out = sessiontest::runScript(script);
  std::string expectedPath = dir + "/" + name + ".expected";
  if (std::getenv("DEBUG_UPDATE_GOLDEN")) {
    std::ofstream(expectedPath, std::ios::binary) << out;
    GTEST_SKIP() << "rewrote " << expectedPath;
  }
  std::string expected = readFile(expectedPath);
  EXPECT_EQ(out, expected) << firstDifference(out, expected);
}

TEST(GoldenTest, Session) { checkGolden("session"); }

// A program run with r, t, p and g: registers, flags, stops and their messages.
TEST(GoldenTest, Run) { checkGolden("run"); }

}  // namespace
}  // namespace dbg
