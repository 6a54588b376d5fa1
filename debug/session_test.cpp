#include "session.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dbg {
namespace {

std::string runScript(const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out;
  Session session(in, out);
  session.run();
  return out.str();
}

TEST(SessionTest, EchoesCommandsAfterPromptWithCrLf) {
  EXPECT_EQ(runScript("q\n"), "-q\r\n");
  EXPECT_EQ(runScript("Q\r\n"), "-Q\r\n");
}

TEST(SessionTest, EndOfInputQuits) { EXPECT_EQ(runScript(""), "-\r\n"); }

TEST(SessionTest, UnknownCommandGetsCaretUnderIt) {
  EXPECT_EQ(runScript("x\n  z\nq\n"), "-x\r\n ^ Error\r\n-  z\r\n   ^ Error\r\n-q\r\n");
}

}  // namespace
}  // namespace dbg
