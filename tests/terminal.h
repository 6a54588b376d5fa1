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
#include <utmp.h>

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
    // The terminal is made, and its settings read, before the program can
    // change them.
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &initial_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(126);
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
    // The slave stays open here, so the terminal's settings can be read
    // after the program ends.
    if (pid_ < 0) {
      close(slave_);
      slave_ = -1;
    }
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

  // Collects output until `text` has appeared or the program has ended (then
  // everything it wrote is read); `limit` only keeps a broken program from
  // hanging the test. Returns all output so far.
  const std::string& readUntil(const std::string& text,
                               std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (out_.find(text) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) {
        if (!running()) {
          finish();
          break;
        }
        continue;
      }
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<std::size_t>(n));
    }
    return out_;
  }
  // All output, once the program has ended (or `limit` has passed).
  const std::string& readToEnd(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    wait(limit);
    return out_;
  }

  // True once the terminal no longer echoes input: the program polls the
  // keyboard. Keys typed before that are the terminal's to echo.
  bool waitForNoEcho() { return waitForEcho(false); }
  // True once the program takes each key as it is typed: the terminal neither
  // waits for a line nor turns Ctrl-C into a signal (a line editor keeps the
  // signal), so keys typed now reach the program.
  bool waitForKeysAsTyped() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      termios tio{};
      if (tcgetattr(master_, &tio) == 0 && (tio.c_lflag & (ICANON | ISIG)) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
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

  // Sends `sig` to the program.
  void signal(int sig) {
    if (pid_ > 0 && status_ < 0) kill(pid_, sig);
  }

  bool running() {
    if (status_ >= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == 0) return true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  // The exit status (128 + signal for a signal), or -1 when the program still
  // runs after `limit`. Output meanwhile is collected, and when the program
  // has ended, all of it.
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < until)
      readUntil(std::string(1, '\0'), std::chrono::milliseconds(20));
    if (!running()) finish();
    return status_;
  }

  // The terminal's settings; after the program has ended, as it left them.
  // The settings the terminal had before the program started.
  const termios& initialSettings() const { return initial_; }

  termios settings() const {
    if (slave_ < 0) return final_;
    termios tio{};
    tcgetattr(slave_, &tio);
    return tio;
  }

 private:
  // After the program has ended: keeps the settings, closes this side's hold
  // on the terminal and reads what is left until the terminal reports that
  // no one holds it any more. Output still on its way is not lost to a
  // deadline that way.
  void finish() {
    if (slave_ < 0) return;
    tcgetattr(slave_, &final_);
    close(slave_);
    slave_ = -1;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) break;  // a program that left a child holding it
      char buf[512];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<std::size_t>(n));
    }
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int status_ = -1;
  std::string out_;
  termios final_{};
  termios initial_{};
};

}  // namespace blackbox
