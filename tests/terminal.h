// A program on a pseudo-terminal, for black-box tests of what hexweld does
// when its standard input and output are a console: type keys, read what it
// shows, look at the terminal's settings.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace blackbox {

class Terminal {
 public:
  using Env = std::map<std::string, std::optional<std::string>>;

  // Starts `program` with `args` in `cwd`; `env` sets (a value) or removes
  // (nullopt) variables of the test's own environment.
  Terminal(const std::string& program, const std::filesystem::path& cwd,
           const std::vector<std::string>& args, const Env& env = {}) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) {
        if (value) {
          setenv(name.c_str(), value->c_str(), 1);
        } else {
          unsetenv(name.c_str());
        }
      }
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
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
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool started() const { return pid_ > 0 && slave_ >= 0; }

  // Collects output until `text` has appeared, the program has closed the
  // terminal, or `limit` has passed; returns all output so far.
  const std::string& readUntil(const std::string& text,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) {
        // The terminal stays open while this object holds its other side, so
        // an ended program shows as no more output.
        if (!running()) break;
        continue;
      }
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<std::size_t>(n));
    }
    return out_;
  }
  // Output until the program closes the terminal (or `limit` passes).
  const std::string& readToEnd(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return readUntil(std::string(1, '\0'), limit);  // text a program never shows
  }

  // True once the terminal no longer echoes input: the program polls the
  // keyboard. Keys typed before that are the terminal's to echo.
  bool waitForNoEcho() { return waitForEcho(false); }
  // True once the terminal echoes input (`on`) or no longer does.
  bool waitForEcho(bool on = true) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      termios tio{};
      if (tcgetattr(master_, &tio) == 0 && ((tio.c_lflag & ECHO) != 0) == on) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  // The exit status (128 + signal for a signal), or -1 when the program still
  // runs after `limit`. Output meanwhile is collected.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < until)
      readUntil(std::string(1, '\0'), std::chrono::milliseconds(20));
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

}  // namespace blackbox
