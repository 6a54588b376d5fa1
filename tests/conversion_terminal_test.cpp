// The overwrite question on a terminal: it is shown before the program waits,
// waits as long as it takes, ignores other keys without echoing them.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "blackbox.h"
#include "fake_debug/conversion_run.h"

namespace {

using conversion::loaderFor;
using conversion::Workspace;

// Text the program never writes: reading for it reads to the end or the time limit.
const std::string kNever(1, '\0');

// hexweld on a pseudo-terminal, in the workspace, with its PATH.
class Terminal {
 public:
  Terminal(Workspace& ws, const std::vector<std::string>& args) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(ws.work().c_str()) != 0) _exit(126);
      for (const auto& [name, value] : ws.env()) {
        if (value) {
          setenv(name.c_str(), value->c_str(), 1);
        } else {
          unsetenv(name.c_str());
        }
      }
      std::vector<char*> argv{const_cast<char*>(HEXWELD_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(HEXWELD_BIN, argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // Collects output until `text` has appeared, the terminal is closed, or
  // `limit` has passed.
  const std::string& readUntil(const std::string& text,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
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
  // Waits (a few seconds at most) until the terminal no longer echoes input,
  // which is while the program polls the keyboard.
  bool waitForNoEcho() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      termios tio{};
      if (tcgetattr(master_, &tio) == 0 && (tio.c_lflag & ECHO) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int wait() {
    int st = 0;
    waitpid(pid_, &st, 0);
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int status_ = -1;
  std::string out_;
};

TEST(OverwriteQuestionOnTerminal, WaitsForYOrNWithoutEchoingOtherKeys) {
  for (const char* answer : {"y", "N"}) {
    Workspace ws;
    ws.put("prog.asm", "retf\r\n");
    ws.put("out.bas", "old");
    Terminal t(ws, {"prog", "out"});
    if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
    const std::string question = "File OUT.BAS exists! Overwrite (Y/N)? ";
    std::string out = t.readUntil(question);
    ASSERT_NE(out.find(question), std::string::npos) << out;

    // Keys typed before the program polls the keyboard are the terminal's to
    // echo; wait until it does.
    ASSERT_TRUE(t.waitForNoEcho());
    t.type("x1 ");
    // Nothing is echoed and the question stays open.
    out = t.readUntil(kNever, std::chrono::milliseconds(300));
    EXPECT_EQ(out.substr(out.size() - question.size()), question) << out;
    EXPECT_EQ(ws.get("out.bas"), "old");

    t.type(answer);
    out = t.readUntil("Done!");
    const bool yes = std::string(answer) == "y";
    const std::string after = question +
                              (yes ? "Y\r\n" : "N\r\nCouldn't write destination file!\r\n") +
                              "Deleting temporary files...\r\nDone!";
    const std::size_t at = out.find(question);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at, after.size()), after);
    t.readUntil(kNever);  // to the end
    EXPECT_EQ(t.wait(), yes ? 0 : 1);
    EXPECT_EQ(ws.get("out.bas"), yes ? loaderFor("CB0000") : "old");
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

}  // namespace
