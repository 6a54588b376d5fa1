// Starting programs on Windows. Every program runs in a job object that ends
// with hexweld, so no program it started outlives it, however it ends.
#include <windows.h>

#include <string>
#include <vector>

#include "runtime/console.h"
#include "runtime/host_errors.h"
#include "runtime/names_host.h"
#include "runtime/process_host.h"
#include "runtime/signals.h"
#include "runtime/win32_host.h"

namespace hexweld::host {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "\\server\share\...": a folder that does not depend on the
// current one.
bool isAbsoluteFolder(std::string_view dir) {
  if (dir.size() >= 3 && dir[1] == ':' && isSeparator(dir[2])) return true;
  return dir.size() >= 2 && isSeparator(dir[0]) && isSeparator(dir[1]);
}

std::string executableFolder() {
  char buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return std::string();
  std::string exe(buf, n);
  auto slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The extensions a name without one is tried with, as the command interpreter
// tries them.
std::vector<std::string> programExtensions(std::string_view name) {
  if (name.find('.') != std::string_view::npos) return {""};
  std::string list = environmentValue("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD");
  std::vector<std::string> exts;
  std::string_view rest = list;
  for (;;) {
    auto semi = rest.find(';');
    std::string_view ext = rest.substr(0, semi);
    if (!ext.empty() && ext.front() == '.') exts.emplace_back(ext);
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return exts;
}

std::optional<std::string> findIn(const std::string& dir, std::string_view name) {
  for (const std::string& ext : programExtensions(name)) {
    std::string path = joinPath(dir, std::string(name) + ext);
    if (isProgram(path)) return path;
  }
  return std::nullopt;
}

// One argument as the C run-time's parser reads it back: quoted when it holds
// a blank, a tab or a quote, with backslashes doubled before a quote.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, '\\');
  q += '"';
  return q;
}

// An inheritable copy of the handle under `fd`, or of the standard handle
// `which` when `fd` is -1; nullptr when there is none.
HANDLE inheritable(int fd, DWORD which) {
  HANDLE h = fd >= 0 ? handleOf(fd) : GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE h = nullptr) : h_(h) {}
  ~OwnedHandle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// A job whose programs end when its last handle closes: when hexweld ends.
HANDLE newJob() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// How a program that ended with `code` ended: Windows reports an end by
// Ctrl-C or Ctrl-Break (0xC000013A) or by a fatal exception as an NTSTATUS
// error, 0xC0000000 and above, which an interpreter passes on as its own.
CommandEnd endOf(DWORD code) {
  return code >= 0xC0000000u ? CommandEnd::kSignal : CommandEnd::kExited;
}

// Starts `application` with the command line `commandLine` and waits for it.
CommandEnd startLine(const std::string& application, std::string commandLine, int inFd, int outFd) {
  OwnedHandle in(inheritable(inFd, STD_INPUT_HANDLE));
  OwnedHandle out(inheritable(outFd, STD_OUTPUT_HANDLE));
  OwnedHandle err(inheritable(-1, STD_ERROR_HANDLE));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in.get();
  si.hStdOutput = out.get();
  si.hStdError = err.get();
  PROCESS_INFORMATION pi{};
  flushConsole();
  OwnedHandle job(newJob());
  {
    // A console event that ends hexweld ends the program too, so it must
    // know it before the program runs.
    EndingSignalsHeld held;
    if (!CreateProcessA(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
      raiseHostError(HostOp::kStart, static_cast<int>(GetLastError()));
    if (job.get() && AssignProcessToJobObject(job.get(), pi.hProcess)) noteChildJob(job.get());
    noteChild(static_cast<int>(pi.dwProcessId));
    ResumeThread(pi.hThread);
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  noteChild(0);
  noteChildJob(nullptr);
  // What the program started and left running ends with the job.
  return endOf(code);
}

}  // namespace

CommandEnd startAndWait(const std::string& path, const std::vector<std::string>& argv, int inFd,
                        int outFd, bool) {
  // The program's own name leads the line as the full path: Windows runs a
  // batch file through the command interpreter with this line, which would
  // otherwise look for the name in the current folder first.
  std::string line = quoted(path);
  for (std::size_t i = 1; i < argv.size(); ++i) line += " " + quoted(argv[i]);
  return startLine(path, line, inFd, outFd);
}

CommandEnd runInterpreter(const std::string& interpreter, std::string_view line) {
  // The interpreter looks for a program in the current folder before PATH,
  // which holds the user's files, not programs to trust: the program is named
  // by the full path hexweld's own search gives, and the interpreter's search
  // of the current folder is turned off for whatever else it runs.
  SetEnvironmentVariableA("NoDefaultCurrentDirectoryInExePath", "1");
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) start = line.size();
  std::size_t end = line.find_first_of(" \t<>|&", start);
  if (end == std::string_view::npos) end = line.size();
  std::string rewritten(line);
  if (auto program = findProgram(line.substr(start, end - start)))
    rewritten =
        std::string(line.substr(0, start)) + "\"" + *program + "\"" + std::string(line.substr(end));
  // The interpreter takes the first and the last quote off a line that holds
  // more than two, so the line it runs is exactly `rewritten`.
  return startLine(interpreter, quoted(interpreter) + " /C \"" + rewritten + "\"", -1, -1);
}

std::optional<std::string> environmentValue(std::string_view name) {
  // Windows' own rule: a name is found in any letter case ("ComSpec").
  std::string key(name);
  DWORD n = GetEnvironmentVariableA(key.c_str(), nullptr, 0);
  if (n == 0)
    return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
  std::string value(n, '\0');
  n = GetEnvironmentVariableA(key.c_str(), value.data(), n);
  value.resize(n);
  return value;
}

bool isProgram(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> findProgram(std::string_view name) {
  if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
  if (auto pathValue = environmentValue("PATH")) {
    std::string_view rest = *pathValue;
    for (;;) {
      auto semi = rest.find(';');
      std::string dir(rest.substr(0, semi));
      if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
        dir = dir.substr(1, dir.size() - 2);
      // An empty, "." or other relative entry would find a program in the
      // current folder: only absolute folders are searched.
      if (isAbsoluteFolder(dir))
        if (auto found = findIn(dir, name)) return found;
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  std::string own = executableFolder();
  if (!own.empty()) return findIn(own, name);
  return std::nullopt;
}

}  // namespace hexweld::host
