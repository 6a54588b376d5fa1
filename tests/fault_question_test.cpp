// The overwrite question under hostile input: input that runs out, keys other
// than Y and N, and Ctrl-C typed on a pseudo-terminal. The destination is
// either untouched or wholly replaced by a complete loader; only input that
// runs out at the question may leave the temporary files behind (the program
// ends at once there, without its clean-up).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "fault_support.h"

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

// hexweld on a pseudo-terminal.
class Terminal {
 public:
  Terminal(const World& w, const std::vector<std::string>& args) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(w.work().c_str()) != 0) _exit(126);
      unsetenv("COMSPEC");
      setenv("PATH", (w.bin().string() + ":/usr/bin:/bin").c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(HEXWELD_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(HEXWELD_BIN, argv.data());
      _exit(127);
    }
    // Held open so the terminal's settings can be read after the program ends.
    if (pid_ > 0) slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && slave_ >= 0; }

  // Collects output until `text` appears or `limit` passes.
  const std::string& readUntil(const std::string& text, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<std::size_t>(n));
    }
    return out_;
  }
  // True once the program has switched echo off, i.e. it polls the keyboard.
  bool waitForPolling() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      termios tio{};
      if (tcgetattr(master_, &tio) == 0 && (tio.c_lflag & ECHO) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  bool running() {
    if (status_ >= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == 0) return true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  int wait(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < until) readUntil("\x01", limit / 50);
    return status_;
  }
  termios settings() const {
    termios tio{};
    tcgetattr(slave_, &tio);
    return tio;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int status_ = -1;
  std::string out_;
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
    const termios original = t.settings();
    ASSERT_NE(t.readUntil(kQuestion, std::chrono::seconds(10)).find(kQuestion), std::string::npos)
        << t.readUntil("", std::chrono::milliseconds(0));
    ASSERT_TRUE(t.waitForPolling());

    t.type("\x03");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.type("\x03x\x03");
    const std::string& mid = t.readUntil("\x01", std::chrono::milliseconds(300));
    EXPECT_TRUE(t.running()) << "hexweld ended on Ctrl-C:\n" << mid;
    EXPECT_EQ(mid.substr(mid.size() - kQuestion.size()), kQuestion) << mid;
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);

    t.type(answer);
    const int status = t.wait(std::chrono::seconds(10));
    const std::string& out = t.readUntil("\x01", std::chrono::milliseconds(100));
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
  const fs::path started = w.root() / "debugger-started";
  w.fakeDebugger("cat >/dev/null\n: > '" + started.string() + "'\nsleep 20\n");
  Terminal t(w, {"prog", "out"});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(started)) << t.readUntil("\x01", std::chrono::milliseconds(10));

  t.type("\x03");
  const int status = t.wait(std::chrono::seconds(10));
  const std::string& out = t.readUntil("\x01", std::chrono::milliseconds(100));
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("QB error # 62 !"), std::string::npos) << out;
  EXPECT_NE(out.find("Done!"), std::string::npos) << out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

}  // namespace
