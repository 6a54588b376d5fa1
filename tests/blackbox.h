// Helpers for black-box tests: a fresh temporary folder per test, and running a
// program in it with given arguments, environment and standard input.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace blackbox {

namespace fs = std::filesystem;

// The temporary folder and the file helpers every test program shares.
using TempDir = hexweld::testing::TempFolder;
using hexweld::testing::fileBytes;
using hexweld::testing::readFile;
using hexweld::testing::writeFile;

// The files in a folder, sorted by name.
inline std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct RunResult {
  std::string out;  // standard output and standard error, as written
  int status = -1;  // exit status, or 128 + signal
};

struct RunOptions {
  fs::path cwd;
  std::string stdinBytes;
  // Environment changes: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> env;
  bool clearEnv = false;  // start from an empty environment (then `env` only)
};

// Runs `program` with `args`; standard input is `stdinBytes` from a file (so the
// program sees it as redirected), output is captured.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& opt) {
  char inName[] = "/tmp/hexweld-stdin-XXXXXX";
  int inFd = mkstemp(inName);
  if (inFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(inName);
  if (write(inFd, opt.stdinBytes.data(), opt.stdinBytes.size()) !=
      static_cast<ssize_t>(opt.stdinBytes.size()))
    throw std::runtime_error("write failed");
  lseek(inFd, 0, SEEK_SET);
  int pipeFd[2];
  if (pipe(pipeFd) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> envStrings;
  if (!opt.clearEnv)
    for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const auto& [name, value] : opt.env) {
    const std::string prefix = name + "=";
    std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    if (value) envStrings.push_back(name + "=" + *value);
  }

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(inFd, 0);
    dup2(pipeFd[1], 1);
    dup2(pipeFd[1], 2);
    close(pipeFd[0]);
    if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(inFd);
  close(pipeFd[1]);
  RunResult r;
  char buf[4096];
  for (;;) {
    ssize_t n = read(pipeFd[0], buf, sizeof buf);
    if (n > 0) {
      r.out.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFd[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

// Joins lines with CR LF after each, the way hexweld writes console text.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace blackbox
