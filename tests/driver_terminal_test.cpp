// hexweld on a terminal: the last-resort report waits for a key there, and
// only there.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "blackbox.h"

namespace {

using blackbox::TempDir;
using blackbox::writeFile;
namespace fs = std::filesystem;

// hexweld with a pseudo-terminal as its standard input and output.
class OnTerminal {
 public:
  OnTerminal(const fs::path& cwd, const std::vector<std::string>& args) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      unsetenv("COMSPEC");
      std::vector<char*> argv{const_cast<char*>(HEXWELD_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(HEXWELD_BIN, argv.data());
      _exit(127);
    }
  }
  ~OnTerminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // Reads until `text` has appeared or the program has closed the terminal,
  // waiting at most a few seconds.
  const std::string& readUntil(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<std::size_t>(n));
    }
    return out_;
  }
  // Reads until the program has closed the terminal.
  const std::string& readToEnd() { return readUntil(std::string(1, '\0')); }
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

TEST(DriverOnTerminal, TheLastResortReportWaitsForAKeyThenEnds) {
  TempDir dir;
  writeFile(dir / "z.asm", "\x1a");
  writeFile(dir / "hey!.tmp", "read-only");
  fs::permissions(dir / "hey!.tmp", fs::perms::owner_read);
  OnTerminal t(dir.path(), {"z", "out"});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string prompt = "\r\nHit any key to return to system";
  std::string out = t.readUntil(prompt);
  ASSERT_NE(out.find(prompt), std::string::npos) << out;
  EXPECT_NE(out.find("Deleting temporary files...\r\n\r\nPath/File access error in line 0 of "
                     "module HEXWELD  at address "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.substr(out.size() - prompt.size()), prompt);  // nothing more yet
  t.type("x");
  out = t.readUntil("\r\n" + std::string("\x01"));                         // reads to the end
  EXPECT_EQ(out.substr(out.size() - prompt.size() - 2), prompt + "\r\n");  // no echo of "x"
  EXPECT_EQ(t.wait(), 1);
}

}  // namespace
