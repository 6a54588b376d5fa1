// The overwrite question under hostile input: input that runs out, keys other
// than Y and N, and Ctrl-C typed on a pseudo-terminal. The destination is
// either untouched or wholly replaced by a complete loader; only input that
// runs out at the question may leave the temporary files behind (the program
// ends at once there, without its clean-up).
#include <gtest/gtest.h>

#include "fault_support.h"
#include "terminal.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kQuestion = "File OUT.BAS exists! Overwrite (Y/N)? ";
const std::string kLoader = fault::expectedLoader(fault::kSourceHex);

struct AnswerCase {
  const char* name;
  std::string input;
  enum { kYes, kNo, kRunsOut } outcome;
};

class RedirectedAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RedirectedAnswer, ReplacesWholeOrKeepsTheDestination) {
  const AnswerCase c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);

  const auto r = w.hexweld({"prog", "out"}, c.input);

  const std::size_t at = r.out.find(kQuestion);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string after = r.out.substr(at + kQuestion.size());
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), fault::kSource);
  switch (c.outcome) {
    case AnswerCase::kYes:
      EXPECT_EQ(after, "Y\r\nDeleting temporary files...\r\nDone!\r\n\r\n");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
      EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
      break;
    case AnswerCase::kNo:
      EXPECT_EQ(after,
                "N\r\nCouldn't write destination file!\r\nDeleting temporary files...\r\n"
                "Done!\r\n\r\n");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
      EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
      break;
    case AnswerCase::kRunsOut: {
      // The run ends at once: nothing after the question, no clean-up.
      EXPECT_EQ(after, "");
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
      // Only the temporary files may be left, and no half-written loader.
      for (const auto& name : blackbox::listDir(w.work())) {
        const bool temp = std::find(fault::kTempFiles.begin(), fault::kTempFiles.end(), name) !=
                          fault::kTempFiles.end();
        EXPECT_TRUE(name == "out.bas" || name == "prog.asm" || temp) << name << " left behind";
      }
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedirectedAnswer,
    ::testing::Values(AnswerCase{"NoInputAtAll", "", AnswerCase::kRunsOut},
                      AnswerCase{"OnlyOtherKeys", "x1 \r\n\x1b?", AnswerCase::kRunsOut},
                      AnswerCase{"CtrlCThenEnd", "\x03\x03", AnswerCase::kRunsOut},
                      // Other letters, an extended key (NUL and a
                      // scan code), Escape, Ctrl-C and Ctrl-Break bytes are all passed over.
                      AnswerCase{"OtherKeysThenYes", std::string("ok\0H\x1b\x03\x1a", 7) + "yes",
                                 AnswerCase::kYes},
                      AnswerCase{"OtherKeysThenNo", "abc\r\n 123\tn", AnswerCase::kNo},
                      AnswerCase{"UpperCaseNo", "N", AnswerCase::kNo},
                      AnswerCase{"HighBytesThenY",
                                 "\xd9\xf9\xce\xee"
                                 "Y",
                                 AnswerCase::kYes}),
    [](const auto& info) { return std::string(info.param.name); });

// hexweld on a pseudo-terminal in the world's work folder, with its PATH.
class Terminal : public blackbox::Terminal {
 public:
  Terminal(const World& w, const std::vector<std::string>& args)
      : blackbox::Terminal(
            HEXWELD_BIN, w.work(), args,
            {{"COMSPEC", std::nullopt}, {"PATH", w.bin().string() + ":/usr/bin:/bin"}}) {}
};

// Ctrl-C at the question neither stops hexweld nor answers it; the answer
// after it does, and the terminal is left as it was found.
TEST(QuestionOnTerminal, CtrlCIsPassedOver) {
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    Terminal t(w, {"prog", "out"});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
    const termios original = t.initialSettings();
    ASSERT_NE(t.readUntil(kQuestion).find(kQuestion), std::string::npos) << t.readToEnd();
    ASSERT_TRUE(t.waitForNoEcho());
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);

    // Ctrl-C before the answer, in the same piece: a key that is passed over
    // while polling, a signal that is ignored between two polls. Either way
    // the answer that follows it ends the question.
    t.type(std::string("\x03x\x03") + answer);
    const int status = t.wait();
    const std::string& out = t.readToEnd();
    const bool yes = std::string(answer) == "y";
    EXPECT_EQ(status, yes ? 0 : 1) << out;
    EXPECT_NE(out.find(kQuestion + (yes ? "Y" : "N")), std::string::npos) << out;
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), yes ? kLoader : fault::kOldDest);
    EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));

    const termios after = t.settings();
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), original.c_lflag & (ICANON | ECHO | ISIG));
  }
}

}  // namespace

namespace {

// Ctrl-C while the debugger runs stops the debugger (it has the user's
// default handling), never hexweld: the run goes on with what the debugger
// left, reports the failure and cleans up.
TEST(CtrlCOnTerminal, StopsTheDebuggerButNotHexweld) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  fault::Event started(w.root() / "started");
  w.fakeDebugger("cat >/dev/null\necho > '" + started.path().string() + "'\nexec sleep 20\n");
  Terminal t(w, {"prog", "out"});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_TRUE(started.wait()) << t.readToEnd();

  t.type("\x03");
  const int status = t.wait();
  const std::string& out = t.readToEnd();
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("QB error # 62 !"), std::string::npos) << out;
  EXPECT_NE(out.find("Done!"), std::string::npos) << out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

}  // namespace
