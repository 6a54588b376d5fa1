#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>

#include "runtime/console.h"
#include "runtime/host_errors.h"
#include "runtime/names_host.h"
#include "runtime/process_host.h"
#include "runtime/signals.h"

extern char** environ;

namespace hexweld::host {

namespace {

// Owns the attributes and file actions of one spawn.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  std::string exe(buf, static_cast<std::size_t>(n));
  auto slash = exe.find_last_of('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash == 0 ? 1 : slash);
}

// `name` in `dir`, spelled exactly: a program is looked up as the system's
// own program search does, never by a name that only matches without case.
std::optional<std::string> findIn(const std::string& dir, std::string_view name) {
  std::string path = joinPath(dir, name);
  if (!isProgram(path)) return std::nullopt;
  return path;
}

}  // namespace

CommandEnd startAndWait(const std::string& path, const std::vector<std::string>& argv, int inFd,
                        int outFd, bool interpreter) {
  SpawnSetup s;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&s.attr_, &defaults);
  posix_spawnattr_setsigmask(&s.attr_, &none);
  posix_spawnattr_setflags(&s.attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (inFd >= 0) posix_spawn_file_actions_adddup2(&s.actions_, inFd, STDIN_FILENO);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&s.actions_, outFd, STDOUT_FILENO);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Checked here too, so that a missing program is reported even where the
  // spawn cannot pass back the failure of its exec.
  if (access(path.c_str(), X_OK) != 0) raiseHostError(HostOp::kStart, errno);
  flushConsole();
  pid_t pid = 0;
  {
    // A signal that ends hexweld ends the program too, so it must know it.
    EndingSignalsHeld held;
    int rc = posix_spawn(&pid, path.c_str(), &s.actions_, &s.attr_, args.data(), environ);
    if (rc != 0) raiseHostError(HostOp::kStart, rc);
    noteChild(pid);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  noteChild(0);
  // The program may have made or removed files anywhere.
  forgetFolders();
  int signal = 0;
  if (WIFSIGNALED(status)) {
    signal = WTERMSIG(status);
  } else if (interpreter && WIFEXITED(status) && WEXITSTATUS(status) > 128 &&
             WEXITSTATUS(status) < 128 + NSIG) {
    signal = WEXITSTATUS(status) - 128;
  }
  if (signal == 0) return CommandEnd::kExited;
  return signal == SIGXFSZ ? CommandEnd::kFileSizeLimit : CommandEnd::kSignal;
}

CommandEnd runInterpreter(const std::string& interpreter, std::string_view line) {
  return startAndWait(interpreter, {interpreter, "/C", std::string(line)}, -1, -1, true);
}

std::optional<std::string> environmentValue(std::string_view name) {
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
        entry[name.size()] == '=')
      return std::string(entry.substr(name.size() + 1));
  }
  return std::nullopt;
}

bool isProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findProgram(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  if (auto pathValue = environmentValue("PATH")) {
    std::string_view rest = *pathValue;
    for (;;) {
      auto colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      // An empty, "." or other relative entry would find a program in the
      // current folder, which holds files the user works on, not programs
      // to trust: only absolute folders are searched.
      if (!dir.empty() && dir.front() == '/')
        if (auto found = findIn(dir, name)) return found;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  std::string own = executableFolder();
  if (!own.empty()) return findIn(own, name);
  return std::nullopt;
}

}  // namespace hexweld::host
