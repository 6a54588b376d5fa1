// The Windows programs under wine, against the Linux programs of the same
// build: the same command lines and input in two fresh folders must give the
// same console bytes, exit status and files, whatever the platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blackbox.h"
#include "terminal.h"

namespace {

namespace fs = std::filesystem;
using blackbox::RunOptions;
using blackbox::RunResult;
using blackbox::TempDir;

// A setting of tools/windows_test.sh; the test fails without it.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) {
    ADD_FAILURE() << name << " is not set: run the Windows tests with tools/windows_test.sh";
    return std::string();
  }
  return value;
}

std::string wineProgram() {
  const char* wine = std::getenv("WINE");
  return wine && *wine ? wine : "/usr/bin/wine";
}

std::string windowsProgram(const std::string& name) {
  return setting("HEXWELD_WINDOWS_BIN") + "/" + name;
}

// Runs a Windows program under wine in `cwd`.
RunResult runWindows(const std::string& exe, const std::vector<std::string>& args,
                     const fs::path& cwd, const std::string& input = "") {
  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions opt;
  opt.cwd = cwd;
  opt.stdinBytes = input;
  return blackbox::run(wineProgram(), all, opt);
}

// Runs a Linux program of this build in `cwd`, without COMSPEC: it starts the
// debugger itself.
RunResult runLinux(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& cwd, const std::string& input = "") {
  RunOptions opt;
  opt.cwd = cwd;
  opt.stdinBytes = input;
  opt.env["COMSPEC"] = std::nullopt;
  // Text in UTF-8, as the Windows programs take it (their code page).
  opt.env["LC_ALL"] = "C.UTF-8";
  return blackbox::run(program, args, opt);
}

using Files = std::map<std::string, std::string>;

Files filesIn(const fs::path& dir) {
  Files files;
  for (const std::string& name : blackbox::listDir(dir))
    files[name] = fs::is_directory(dir / name)
                      ? "<folder>"
                      : blackbox::readFile(dir / name).value_or("<unreadable>");
  return files;
}

// One hexweld run on both platforms, each in a fresh folder holding `files`.
struct BothRuns {
  RunResult windows, linux;
  Files windowsFiles, linuxFiles;
};

// `setup`, when given, changes each folder further before the run.
BothRuns hexweldOnBoth(const Files& files, const std::vector<std::string>& args,
                       const std::string& input = "",
                       const std::function<void(const fs::path&)>& setup = {}) {
  TempDir w("hexweld-win"), l("hexweld-lin");
  for (const auto& [name, bytes] : files) {
    blackbox::writeFile(w.path() / name, bytes);
    blackbox::writeFile(l.path() / name, bytes);
  }
  if (setup) {
    setup(w.path());
    setup(l.path());
  }
  BothRuns r;
  r.windows = runWindows(windowsProgram("hexweld.exe"), args, w.path(), input);
  r.linux = runLinux(HEXWELD_BIN, args, l.path(), input);
  r.windowsFiles = filesIn(w.path());
  r.linuxFiles = filesIn(l.path());
  return r;
}

void expectSame(const BothRuns& r, const std::string& what) {
  EXPECT_EQ(r.windows.out, r.linux.out) << what;
  EXPECT_EQ(r.windows.status, r.linux.status) << what;
  EXPECT_EQ(r.windowsFiles, r.linuxFiles) << what;
}

std::vector<fs::path> sources(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".asm") found.push_back(e.path());
  std::sort(found.begin(), found.end());
  return found;
}

constexpr std::string_view kDone = "Deleting temporary files...\r\nDone!\r\n\r\n";

// Every example and every routine of the tests, converted through wine's
// cmd.exe (COMSPEC): the same loader, byte for byte, and the same console.
TEST(WindowsHexweld, ConvertsEveryRoutineAsLinuxDoes) {
  std::vector<fs::path> all = sources(fs::path(SOURCE_DIR) / "examples");
  const std::vector<fs::path> routines = sources(fs::path(SOURCE_DIR) / "tests" / "routines");
  ASSERT_FALSE(all.empty());
  ASSERT_FALSE(routines.empty());
  all.insert(all.end(), routines.begin(), routines.end());
  for (const fs::path& source : all) {
    const std::string stem = source.stem().string();
    const BothRuns r = hexweldOnBoth({{stem + ".asm", blackbox::fileBytes(source)}}, {stem, stem});
    expectSame(r, source.string());
    EXPECT_TRUE(r.windows.out.ends_with(kDone)) << r.windows.out;
    EXPECT_EQ(r.windowsFiles.count(stem + ".bas"), 1u) << source;
  }
}

// What the driver says before and after a conversion, and the codes it ends
// with: the usage screen, the version, missing names, rejected lines with
// their caret and hint, a destination already there.
TEST(WindowsHexweld, SaysWhatLinuxSays) {
  struct Case {
    std::string what;
    Files files;
    std::vector<std::string> args;
    std::string input;
  };
  const Files prog{{"prog.asm", "mov ax,1\r\nretf\r\n"}};
  const Case cases[] = {
      {"usage", {}, {}, ""},
      {"help", {}, {"/?"}, ""},
      {"version", {}, {"--version"}, ""},
      {"destination missing", prog, {"prog"}, ""},
      {"no source", {}, {"none", "out"}, ""},
      {"empty source", {{"prog.asm", ""}}, {"prog", "out"}, ""},
      {"a blank in a name", prog, {"my prog", "out"}, ""},
      {"a temporary file's name", prog, {"prog", "hey!.tmp"}, ""},
      {"a rejected line", {{"prog.asm", "push bp\r\ninc [bx]\r\nretf\r\n"}}, {"prog", "out"}, ""},
      {"a later processor", {{"prog.asm", "pusha\r\n"}}, {"prog", "out"}, ""},
      {"a long line", {{"prog.asm", "db \"Hello, world!\",0d,0a,\"$\"\r\n"}}, {"prog", "out"}, ""},
      {"a source of Ctrl-Z", {{"prog.asm", "\x1a"}}, {"prog", "out"}, ""},
      {"letter case and extensions", {{"Prog.ASM", "nop\r\nretf\r\n"}}, {"PROG", "Out.Bas"}, ""},
      {"overwrite: yes", {{"prog.asm", "retf\r\n"}, {"out.bas", "old\r\n"}}, {"prog", "out"}, "y"},
      {"overwrite: no", {{"prog.asm", "retf\r\n"}, {"out.bas", "old\r\n"}}, {"prog", "out"}, "n"},
      {"overwrite: other keys first",
       {{"prog.asm", "retf\r\n"}, {"out.bas", "old\r\n"}},
       {"prog", "out"},
       "x\r\n 1?Y"},
      {"input used up at the question",
       {{"prog.asm", "retf\r\n"}, {"out.bas", "old\r\n"}},
       {"prog", "out"},
       "abc"},
      {"an empty destination is replaced without a question",
       {{"prog.asm", "retf\r\n"}, {"out.bas", ""}},
       {"prog", "out"},
       ""},
  };
  for (const Case& c : cases) {
    const BothRuns r = hexweldOnBoth(c.files, c.args, c.input);
    expectSame(r, c.what);
  }
}

// Files the system refuses give the same error reports on both: a
// read-only destination or source folder (wine shows a file without write
// permission as read-only), a folder where a file is expected, a missing
// folder in a name.
TEST(WindowsHexweld, RefusedFilesGiveLinuxsErrorReports) {
  const Files prog{{"prog.asm", "retf\r\n"}};
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::function<void(const fs::path&)> setup;
  };
  const Case cases[] = {
      {"a read-only destination",
       {"prog", "out"},
       [](const fs::path& d) {
         blackbox::writeFile(d / "out.bas", "old\r\n");
         fs::permissions(d / "out.bas", fs::perms::owner_read | fs::perms::group_read);
       }},
      {"a folder as the destination",
       {"prog", "out.bas"},
       [](const fs::path& d) { fs::create_directory(d / "out.bas"); }},
      {"a folder as the source",
       {"src", "out"},
       [](const fs::path& d) { fs::create_directory(d / "src.asm"); }},
      {"a missing folder", {"prog", "nowhere\\out"}, {}},
  };
  for (const Case& c : cases) {
    const BothRuns r = hexweldOnBoth(prog, c.args, "y", c.setup);
    expectSame(r, c.what);
    EXPECT_NE(r.windows.status, 0) << c.what;
  }
}

// The question reads the answer from redirected input; the old file stays
// whole when the answer is no or the input runs out.
TEST(WindowsHexweld, OverwriteQuestionFromRedirectedInput) {
  const std::string old = "10 PRINT \"old\"\r\n";
  const std::string question = "File OUT.BAS exists! Overwrite (Y/N)? ";
  for (const std::string& input : {std::string("N"), std::string("q")}) {
    TempDir dir("hexweld-win");
    blackbox::writeFile(dir.path() / "prog.asm", "retf\r\n");
    blackbox::writeFile(dir.path() / "out.bas", old);
    const RunResult r =
        runWindows(windowsProgram("hexweld.exe"), {"prog", "out"}, dir.path(), input);
    EXPECT_NE(r.out.find(question), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(blackbox::readFile(dir.path() / "out.bas"), old) << input;
  }
  TempDir dir("hexweld-win");
  blackbox::writeFile(dir.path() / "prog.asm", "retf\r\n");
  blackbox::writeFile(dir.path() / "out.bas", old);
  const RunResult r = runWindows(windowsProgram("hexweld.exe"), {"prog", "out"}, dir.path(), "Y");
  EXPECT_NE(r.out.find(question + "Y\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(blackbox::readFile(dir.path() / "out.bas"), old);
  EXPECT_EQ(blackbox::listDir(dir.path()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

// cmd.exe looks in the current folder first; hexweld names the debugger by
// the full path of its own search, so a planted one there never runs.
TEST(WindowsHexweld, ADebuggerPlantedInTheCurrentFolderNeverRuns) {
  for (const char* planted : {"debug.bat", "debug.cmd", "DEBUG.COM"}) {
    TempDir dir("hexweld-win");
    blackbox::writeFile(dir.path() / "prog.asm", "retf\r\n");
    blackbox::writeFile(dir.path() / planted, "@echo planted> planted.txt\r\n");
    const RunResult r = runWindows(windowsProgram("hexweld.exe"), {"prog", "out"}, dir.path());
    EXPECT_EQ(r.status, 0) << planted << r.out;
    EXPECT_FALSE(fs::exists(dir.path() / "planted.txt")) << planted;
    EXPECT_TRUE(fs::exists(dir.path() / "out.bas")) << planted;
  }
}

// A run under wine whose standard input is a pipe the test writes to, its
// output going to a file: it waits at the overwrite question until the test
// answers, holding its folder.
class HeldRun {
 public:
  HeldRun(const std::string& exe, const std::vector<std::string>& args, const fs::path& cwd,
          const fs::path& output, const std::string& winePath = "") {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      // Standard input may have been closed when the tests started: then the
      // pipe or the file may already have the number it is moved to.
      if (fds[0] != 0) {
        dup2(fds[0], 0);
        close(fds[0]);
      }
      if (fds[1] > 2) close(fds[1]);
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out != 1) dup2(out, 1);
      if (out != 2) dup2(out, 2);
      if (out > 2) close(out);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      // Folders wine puts at the end of the Windows programs' PATH.
      if (!winePath.empty()) setenv("WINEPATH", winePath.c_str(), 1);
      const std::string wine = wineProgram();
      std::vector<char*> argv{const_cast<char*>(wine.c_str()), const_cast<char*>(exe.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(wine.c_str(), argv.data());
      _exit(127);
    }
    close(fds[0]);
    input_ = fds[1];
  }
  ~HeldRun() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) wait();
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  void type(const std::string& keys) {
    if (write(input_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("write failed");
  }
  // Ends the run at once, as a kill or a crash would: no clean-up of its own.
  void kill() { ::kill(pid_, SIGKILL); }
  int wait() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

// Waits up to 30 s for `file` to hold `text`.
bool showsWithin30s(const fs::path& file, const std::string& text) {
  for (int i = 0; i < 600; ++i) {
    if (blackbox::readFile(file).value_or("").find(text) != std::string::npos) return true;
    usleep(50 * 1000);
  }
  return false;
}

// One run at a time in a folder: a second one waits, says so, and goes on
// once the first has ended, with the folder as the first left it.
TEST(WindowsHexweld, ASecondRunInTheFolderWaitsForTheFirst) {
  TempDir dir("hexweld-win"), logs("hexweld-logs");
  blackbox::writeFile(dir.path() / "prog.asm", "retf\r\n");
  blackbox::writeFile(dir.path() / "out.bas", "old\r\n");
  const std::string exe = windowsProgram("hexweld.exe");
  HeldRun first(exe, {"prog", "out"}, dir.path(), logs.path() / "first");
  ASSERT_TRUE(showsWithin30s(logs.path() / "first", "Overwrite (Y/N)? "));
  HeldRun second(exe, {"prog", "other"}, dir.path(), logs.path() / "second");
  EXPECT_TRUE(showsWithin30s(logs.path() / "second",
                             "Waiting for another HEXWELD run in this folder to end...\r\n"))
      << "first: " << blackbox::readFile(logs.path() / "first").value_or("")
      << "second: " << blackbox::readFile(logs.path() / "second").value_or("");
  // The second has not started its own conversion while it waits.
  EXPECT_EQ(blackbox::readFile(logs.path() / "second").value_or("").find("Creating"),
            std::string::npos);
  first.type("y");
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  EXPECT_TRUE(blackbox::readFile(logs.path() / "second").value_or("").ends_with(kDone));
  EXPECT_EQ(blackbox::listDir(dir.path()),
            (std::vector<std::string>{"other.bas", "out.bas", "prog.asm"}));
  EXPECT_EQ(blackbox::readFile(dir.path() / "out.bas"),
            blackbox::readFile(dir.path() / "other.bas"));
}

std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t n = fs::file_size(file, ec);
  return ec ? 0 : n;
}

// The debugger runs in a job that ends with hexweld: when hexweld is killed
// while the debugger runs, the debugger (here a batch file that never ends,
// found along PATH) and the interpreter running it end too.
TEST(WindowsHexweld, NoDebuggerOutlivesAKilledRun) {
  TempDir tools("hexweld-tools"), dir("hexweld-win"), logs("hexweld-logs");
  blackbox::writeFile(tools.path() / "debug.bat",
                      "@echo off\r\n:beat\r\necho x>>beat.txt\r\ngoto beat\r\n");
  blackbox::writeFile(dir.path() / "prog.asm", "retf\r\n");
  std::string toolsDir = "Z:" + tools.path().string();
  std::replace(toolsDir.begin(), toolsDir.end(), '/', '\\');
  HeldRun run(windowsProgram("hexweld.exe"), {"prog", "out"}, dir.path(), logs.path() / "run",
              toolsDir);
  const fs::path beat = dir.path() / "beat.txt";
  ASSERT_TRUE(showsWithin30s(beat, "x")) << blackbox::readFile(logs.path() / "run").value_or("");
  const std::uintmax_t before = sizeOf(beat);
  usleep(500 * 1000);
  ASSERT_GT(sizeOf(beat), before) << "the batch file runs";
  run.kill();
  run.wait();
  usleep(1000 * 1000);  // what was under way ends
  const std::uintmax_t after = sizeOf(beat);
  usleep(1000 * 1000);
  EXPECT_EQ(sizeOf(beat), after) << "the debugger outlived hexweld";
}

// Names as DOS took them on Windows: a drive letter, "\" between folders.
TEST(WindowsHexweld, NamesWithADriveLetterAndBackslashes) {
  TempDir dir("hexweld-win");
  fs::create_directory(dir.path() / "src");
  blackbox::writeFile(dir.path() / "src" / "prog.asm", "nop\r\nretf\r\n");
  // Wine shows the Linux file system as drive Z:.
  std::string windowsDir = "Z:" + dir.path().string();
  std::replace(windowsDir.begin(), windowsDir.end(), '/', '\\');
  const RunResult r = runWindows(windowsProgram("hexweld.exe"),
                                 {windowsDir + "\\SRC\\PROG", "src\\out"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with(kDone)) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "src" / "out.bas"));
}

// What a console on a terminal showed, without the escape sequences wine's
// console writes around the text (the cursor hidden and shown again).
std::string shown(const std::string& out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= '@' && out[i] <= '~')) ++i;
      continue;
    }
    if (out[i] != '\r') text += out[i];
  }
  return text;
}

// On a terminal wine gives a program a console: the overwrite question reads
// its keys through the console's input events, where cursor and function
// keys, Ctrl-C (a key 03 there, never the end of the run) and others that are
// no answer pass by until Y or N comes.
TEST(WindowsConsole, TheOverwriteQuestionTakesKeysFromTheConsole) {
  struct Case {
    std::string keys;
    bool yes;
  };
  const Case cases[] = {
      {"\x03\x1b[A\x1bOPn", false},
      {"x\x1b[Dy", true},
  };
  for (const Case& c : cases) {
    TempDir dir("hexweld-win"), linux("hexweld-lin");
    blackbox::writeFile(dir.path() / "prog.asm", "mov ax,1\r\nretf\r\n");
    blackbox::writeFile(dir.path() / "out.bas", "old\r\n");
    blackbox::Terminal t(wineProgram(), dir.path(), {windowsProgram("hexweld.exe"), "prog", "out"});
    ASSERT_TRUE(t.started());
    t.readUntil("Overwrite (Y/N)?");
    for (char key : c.keys) {
      t.type(std::string(1, key));
      usleep(100 * 1000);
    }
    EXPECT_EQ(t.wait(), c.yes ? 0 : 1) << t.readToEnd();
    // The answer ends the question's line (wine's console on a terminal
    // draws the blank before it by moving the cursor, and shows what the
    // terminal echoed of the keys before it).
    const std::string screen = shown(t.readToEnd());
    const std::size_t question = screen.find("Overwrite (Y/N)?");
    ASSERT_NE(question, std::string::npos) << screen;
    const std::size_t end = screen.find('\n', question);
    ASSERT_NE(end, std::string::npos) << screen;
    EXPECT_EQ(screen[end - 1], c.yes ? 'Y' : 'N') << screen;
    EXPECT_EQ(screen.substr(end + 1, 5), c.yes ? "Delet" : "Could") << screen;
    blackbox::writeFile(linux.path() / "prog.asm", "mov ax,1\r\nretf\r\n");
    ASSERT_EQ(runLinux(HEXWELD_BIN, {"prog", "out"}, linux.path()).status, 0);
    EXPECT_EQ(blackbox::readFile(dir.path() / "out.bas"),
              c.yes ? blackbox::readFile(linux.path() / "out.bas") : "old\r\n");
  }
}

// debug.exe: whole sessions read from redirected input give what the Linux
// debug gives, byte for byte (CR LF once, Ctrl-Z and CR kept as DOS has them).
TEST(WindowsDebug, SessionsAreTheLinuxSessions) {
  const fs::path data = fs::path(SOURCE_DIR) / "debug" / "testdata";
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const char* name : {"session", "run"})
    scripts.emplace_back(name, blackbox::fileBytes(data / (std::string(name) + ".script")));
  scripts.emplace_back("hello program",
                       "a 100\nmov ah,9\nmov dx,108\nint 21\nret\n"
                       "db \"Hello, world!$\"\n\nr cx\n16\nn hello.com\nw\n"
                       "n hello.com\nl\ng\nq\n");
  scripts.emplace_back("files outside the folder",
                       "n ..\\x.com\nw\nn c:x.com\nw\nn \\x.com\nw\nn x.com:s\nw\nq\n");
  // A program's own files through INT 21: made, written, closed; NUL and a
  // name that leaves the folder as the DOS has them.
  scripts.emplace_back("a program's files",
                       "a 100\nmov ah,3c\nxor cx,cx\nmov dx,140\nint 21\nmov bx,ax\n"
                       "mov ah,40\nmov cx,2\nmov dx,160\nint 21\nmov ah,3e\nint 21\n"
                       "mov ah,3c\nxor cx,cx\nmov dx,150\nint 21\nmov bx,ax\nmov ah,40\n"
                       "mov cx,2\nmov dx,160\nint 21\nmov ah,3e\nint 21\n"
                       "mov ah,3c\nxor cx,cx\nmov dx,158\nint 21\nint 20\n\n"
                       "a 140\ndb \"OUT.TXT\",0\n\na 150\ndb \"NUL\",0\n\n"
                       "a 158\ndb \"..\\X\",0\n\na 160\ndb \"hi\"\n\ng\nr ax\n\nq\n");
  scripts.emplace_back("CR LF and Ctrl-Z",
                       "a\r\nnop\r\n\r\nu 0 l1\r\ne 10 1a 0d\r\nd 10 l2\r\nq\r\n");
  // A link planted in the folder that leads out of it, as a Linux user or a
  // network share would leave one: wine follows it as Windows follows a link.
  TempDir outside("debug-outside");
  blackbox::writeFile(outside.path() / "secret", "secret");
  scripts.emplace_back("a link out of the folder", "n leak\nl\nn leak\nw\nn away\\secret\nl\nq\n");
  for (const auto& [name, script] : scripts) {
    TempDir w("debug-win"), l("debug-lin");
    for (const TempDir* d : {&w, &l}) {
      fs::create_symlink(outside.path() / "secret", d->path() / "leak");
      fs::create_directory_symlink(outside.path(), d->path() / "away");
    }
    const RunResult win = runWindows(windowsProgram("debug.exe"), {}, w.path(), script);
    const RunResult lin = runLinux(DEBUG_BIN, {}, l.path(), script);
    EXPECT_EQ(win.out, lin.out) << name;
    EXPECT_EQ(filesIn(w.path()), filesIn(l.path())) << name;
    EXPECT_EQ(blackbox::readFile(outside.path() / "secret"), "secret") << name;
  }
  // The golden files hold what the sessions must print.
  TempDir w("debug-win");
  EXPECT_EQ(runWindows(windowsProgram("debug.exe"), {}, w.path(), scripts[0].second).out,
            blackbox::fileBytes(data / "session.expected"));
}

// The release zip, unpacked into a clean folder, converts a routine with the
// programs it holds.
TEST(WindowsRelease, TheUnpackedZipConvertsARoutine) {
  const std::string zip = setting("HEXWELD_WINDOWS_ZIP");
  ASSERT_FALSE(zip.empty());
  TempDir unpacked("hexweld-zip");
  const RunResult unzip =
      blackbox::run("/usr/bin/unzip", {"-q", zip, "-d", unpacked.path().string()}, RunOptions{});
  ASSERT_EQ(unzip.status, 0) << unzip.out;
  std::vector<fs::path> folders;
  for (const auto& e : fs::directory_iterator(unpacked.path())) folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u) << "one top folder";
  const fs::path top = folders.front();
  for (const char* name :
       {"hexweld.exe", "debug.exe", "README.txt", "hexweld.txt", "debug.txt", "examples/sum.asm"})
    EXPECT_TRUE(fs::exists(top / name)) << name;
  TempDir work("hexweld-win");
  fs::copy_file(top / "examples" / "sum.asm", work.path() / "sum.asm");
  const RunResult r = runWindows((top / "hexweld.exe").string(), {"sum", "sum"}, work.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(r.out.ends_with(kDone)) << r.out;
  TempDir linux("hexweld-lin");
  fs::copy_file(top / "examples" / "sum.asm", linux.path() / "sum.asm");
  ASSERT_EQ(runLinux(HEXWELD_BIN, {"sum", "sum"}, linux.path()).status, 0);
  EXPECT_EQ(blackbox::readFile(work.path() / "sum.bas"),
            blackbox::readFile(linux.path() / "sum.bas"));
}

}  // namespace
