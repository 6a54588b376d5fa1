#include "runtime/keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "runtime/errors.h"
#include "runtime/program_end.h"

namespace hexweld {
namespace {

// Puts `fd` in place of standard input for the life of the object.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

TEST(PollKey, RedirectedInputGivesOneByteEachThenEndsTheProgram) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fputs("y\x1b[A", f);
  std::fflush(f);
  std::rewind(f);
  StdinFrom in(fileno(f));
  EXPECT_EQ(pollKey(), "y");
  EXPECT_EQ(pollKey(), "\x1b");  // bytes, not terminal keys
  EXPECT_EQ(pollKey(), "[");
  EXPECT_EQ(pollKey(), "A");
  try {
    pollKey();
    ADD_FAILURE() << "no end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  std::fclose(f);
}

// A pseudo-terminal as standard input; the master end plays the keyboard.
class OnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
      GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    in_ = std::make_unique<StdinFrom>(slave_);
  }
  void TearDown() override {
    in_.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Polls as a caller waiting for an answer does; gives up after a few seconds.
  std::string nextKey() {
    for (int i = 0; i < 100; ++i) {
      std::string k = pollKey();
      if (!k.empty()) return k;
    }
    return "(none)";
  }
  void expectRestored() {
    termios now;
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_EQ(now.c_lflag, before_.c_lflag);
    EXPECT_EQ(now.c_cc[VMIN], before_.c_cc[VMIN]);
    EXPECT_TRUE(now.c_lflag & ICANON);
    EXPECT_TRUE(now.c_lflag & ECHO);
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<StdinFrom> in_;
};

TEST_F(OnTerminal, KeysArriveDecodedAndTheTerminalIsRestoredAfterEachPoll) {
  EXPECT_EQ(pollKey(), "");
  expectRestored();
  type("y");
  EXPECT_EQ(nextKey(), "y");
  expectRestored();
  type("\x1b[A");
  EXPECT_EQ(nextKey(), std::string("\0H", 2));
  type("\x1b[24~n");
  EXPECT_EQ(nextKey(), std::string("\0\x86", 2));
  EXPECT_EQ(nextKey(), "n");
  expectRestored();
}

TEST_F(OnTerminal, CtrlCWhilePollingIsAKeyNotASignal) {
  std::thread keyboard([this] {
    usleep(150 * 1000);
    type("\x03");
  });
  EXPECT_EQ(nextKey(), "\x03");
  keyboard.join();
  expectRestored();
}

TEST_F(OnTerminal, WhatIsTypedWhilePollingIsNotEchoed) {
  std::thread keyboard([this] {
    usleep(150 * 1000);
    type("n");
  });
  EXPECT_EQ(nextKey(), "n");
  keyboard.join();
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  char buf[16];
  EXPECT_LE(read(master_, buf, sizeof buf), 0);
}

TEST_F(OnTerminal, AHangUpEndsTheProgram) {
  close(master_);
  master_ = -1;
  try {
    nextKey();
    ADD_FAILURE() << "no end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
}

TEST_F(OnTerminal, ASignalThatEndsTheProgramRestoresTheTerminalFirst) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    for (;;) pollKey();  // spends its time inside the poll
  }
  usleep(200 * 1000);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  expectRestored();
}

TEST_F(OnTerminal, ASignalIgnoredBeforeStaysIgnoredWhilePolling) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);  // as under nohup
    for (;;) pollKey();
  }
  usleep(200 * 1000);
  kill(pid, SIGHUP);
  usleep(200 * 1000);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "ended by SIGHUP";
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace hexweld
