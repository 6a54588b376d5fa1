// The overwrite question on a terminal: it is shown before the program waits,
// waits as long as it takes, ignores other keys without echoing them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "blackbox.h"
#include "fake_debug/conversion_run.h"
#include "terminal.h"

namespace {

using blackbox::Terminal;
using conversion::loaderFor;
using conversion::Workspace;

TEST(OverwriteQuestionOnTerminal, WaitsForYOrNWithoutEchoingOtherKeys) {
  for (const char* answer : {"y", "N"}) {
    Workspace ws;
    ws.put("prog.asm", "retf\r\n");
    ws.put("out.bas", "old");
    Terminal t(HEXWELD_BIN, ws.work(), {"prog", "out"}, ws.env());
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
    const std::string question = "File OUT.BAS exists! Overwrite (Y/N)? ";
    std::string out = t.readUntil(question);
    ASSERT_NE(out.find(question), std::string::npos) << out;

    // Keys typed before the program polls the keyboard are the terminal's to
    // echo; wait until it does. The other keys and the answer go in one
    // piece: only the answer may end the question, and nothing but it may
    // show after the question.
    ASSERT_TRUE(t.waitForNoEcho());
    EXPECT_EQ(ws.get("out.bas"), "old");
    t.type(std::string("x1 ") + answer);
    out = t.readToEnd();
    const bool yes = std::string(answer) == "y";
    const std::string after = question +
                              (yes ? "Y\r\n" : "N\r\nCouldn't write destination file!\r\n") +
                              "Deleting temporary files...\r\nDone!";
    const std::size_t at = out.find(question);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at, after.size()), after);
    EXPECT_EQ(t.wait(), yes ? 0 : 1);
    EXPECT_EQ(ws.get("out.bas"), yes ? loaderFor("CB0000") : "old");
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

}  // namespace
