// Signals: while a run waits for another run's folder, Ctrl-C, SIGTERM and
// SIGHUP end it at once with one line and nothing made. At any other moment
// SIGTERM, SIGHUP and SIGQUIT end a running debugger, restore the terminal,
// delete the temporary files, leave the source and the destination as they
// were, and end hexweld by the same signal. A write past the file-size limit
// is a full disk (61), not a death by SIGXFSZ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "fault_support.h"
#include "terminal.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kWaiting = "Waiting for another HEXWELD run in this folder to end...\r\n";
const std::string kStopped = "Stopped while waiting: nothing was converted.\r\n";
const std::string kQuestion = "File OUT.BAS exists! Overwrite (Y/N)? ";

// Holds the lock of a folder, as a run converting there does.
class FolderHeld {
 public:
  explicit FolderHeld(const fs::path& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FolderHeld() {
    if (fd_ >= 0) close(fd_);
  }
  FolderHeld(const FolderHeld&) = delete;
  FolderHeld& operator=(const FolderHeld&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

class LockWait : public ::testing::TestWithParam<int> {};

TEST_P(LockWait, EndsAtOnceOnASignalWithNothingMade) {
  const int sig = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());
  FolderHeld other(w.work());
  ASSERT_TRUE(other.held());

  fault::Running run(w, {"prog", "out"}, "y");
  ASSERT_TRUE(run.readUntil(kWaiting)) << run.output();
  run.signal(sig);

  EXPECT_EQ(run.wait(), 1) << run.output();
  const std::string& out = run.output();
  ASSERT_GE(out.size(), kWaiting.size() + kStopped.size()) << out;
  EXPECT_EQ(out.substr(out.size() - kWaiting.size() - kStopped.size()), kWaiting + kStopped);
  EXPECT_EQ(fault::snapshot(w.work()), before) << out;
}

INSTANTIATE_TEST_SUITE_P(EachSignal, LockWait, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Ctrl-C typed on the terminal ends the wait too (and only the wait: at every
// other moment Ctrl-C is passed over).
TEST(LockWaitOnTerminal, CtrlCEndsIt) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  const fault::Snapshot before = fault::snapshot(w.work());
  FolderHeld other(w.work());
  ASSERT_TRUE(other.held());
  blackbox::Terminal t(HEXWELD_BIN, w.work(), {"prog", "out"},
                       {{"COMSPEC", std::nullopt}, {"PATH", w.bin().string() + ":/usr/bin:/bin"}});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string waiting = "Waiting for another HEXWELD run in this folder to end...";
  ASSERT_NE(t.readUntil(waiting).find(waiting), std::string::npos);
  t.type("\x03");
  EXPECT_EQ(t.wait(), 1);
  EXPECT_NE(t.readToEnd().find("Stopped while waiting: nothing was converted."), std::string::npos)
      << t.readToEnd();
  EXPECT_EQ(fault::snapshot(w.work()), before);
}

class EndingSignal : public ::testing::TestWithParam<int> {};

// At the question (the answer is to come from a pipe that stays open).
TEST_P(EndingSignal, AtTheQuestionLeavesSourceAndDestination) {
  const int sig = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  fault::Running run(w, {"prog", "out"}, std::nullopt, "ulimit -c 0;");
  ASSERT_TRUE(run.readUntil(kQuestion)) << run.output();
  ASSERT_EQ(fault::tempFilesIn(w.work()).size(), 4u);
  run.signal(sig);

  EXPECT_EQ(run.wait(), 128 + sig) << run.output();
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), fault::kSource);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

// While the debugger runs: it is ended first, never left running.
TEST_P(EndingSignal, WhileTheDebuggerRunsEndsItFirst) {
  const int sig = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  fault::Event started(w.root() / "started");
  const fs::path pidFile = w.root() / "debugger.pid";
  // The stand-in becomes a program that ignores the signal and waits on.
  w.fakeDebugger("cat >/dev/null\necho $$ > '" + pidFile.string() + "'\necho > '" +
                 started.path().string() + "'\ntrap '' TERM HUP QUIT\nexec sleep 600\n");
  fault::Running run(w, {"prog", "out"}, "y", "ulimit -c 0;");
  ASSERT_TRUE(started.wait()) << run.output();
  run.signal(sig);

  EXPECT_EQ(run.wait(), 128 + sig) << run.output();
  const pid_t debugger = std::stoi(blackbox::readFile(pidFile).value_or("0"));
  ASSERT_GT(debugger, 0);
  const bool stillRuns = kill(debugger, 0) == 0;
  if (stillRuns) kill(debugger, SIGKILL);
  EXPECT_FALSE(stillRuns) << "the debugger was left running";
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

// At the question on a terminal: the terminal is given back as it was found.
TEST_P(EndingSignal, AtTheQuestionOnATerminalRestoresIt) {
  const int sig = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  blackbox::Terminal t(HEXWELD_BIN, w.work(), {"prog", "out"},
                       {{"COMSPEC", std::nullopt}, {"PATH", w.bin().string() + ":/usr/bin:/bin"}});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  const termios original = t.initialSettings();
  ASSERT_NE(t.readUntil(kQuestion).find(kQuestion), std::string::npos) << t.readToEnd();
  ASSERT_TRUE(t.waitForNoEcho());
  t.signal(sig);

  EXPECT_EQ(t.wait(), 128 + sig);
  const termios after = t.settings();
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), original.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// The file-size limit is reached while the loader is written: a full disk,
// reported through the trap; the old destination stays.
TEST(FileSizeLimit, IsADiskFullNotADeath) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  World w;
  blackbox::writeFile(w.work() / "prog.asm", "retf\r\n");
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  // A short listing, so only the loader (some 300 bytes) passes the limit.
  w.listingDebugger(
      "-u0\r\n0B3C:0000 CB            RETF\r\n0B3C:0001 00            DB 0\r\n-q\r\n");
  fault::Running run(w, {"prog", "out"}, "y", "", "/usr/bin/prlimit --fsize=200");
  EXPECT_EQ(run.wait(), 1) << run.output();
  EXPECT_EQ(fault::trappedCode(run.output()), 61) << run.output();
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

}  // namespace
