// The Windows host layer under the channels, the names, the interpreter and
// the error numbers: what differs from POSIX, and what must not.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/files.h"
#include "runtime/host_errors.h"
#include "runtime/names.h"
#include "runtime/process.h"
#include "runtime/process_host.h"
#include "runtime/win32_host.h"

namespace hexweld {
namespace {

namespace fs = std::filesystem;
using testing::codeOf;
using testing::InTempFolder;

class WindowsFiles : public InTempFolder {};

std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void makeReadOnly(const char* name) {
  ASSERT_TRUE(SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY));
}

TEST_F(WindowsFiles, LinesAreReadByteForByteWithoutTextMode) {
  // CR LF, a lone LF kept, NUL dropped, Ctrl-Z the end: no C run-time
  // translation between the file and the channel.
  put("in.txt", std::string("ab\r\ncd\ne\0f\r\ng\x1ah", 15));
  openInput(1, "IN.TXT");
  EXPECT_EQ(readLine(1), "ab");
  EXPECT_EQ(readLine(1), "cd\nef");
  EXPECT_EQ(readLine(1), "g");
  EXPECT_TRUE(atEnd(1));
  closeAll();
  openOutput(2, "OUT.TXT");
  writeLine(2, "x\ny");
  writeText(2, "z");
  closeAll();
  EXPECT_EQ(get("out.txt"), "x\ny\r\nz");
}

TEST_F(WindowsFiles, AReplacementTakesTheNameOnlyOnCommit) {
  put("dest.bas", "old");
  openReplacement(1, "DEST.BAS");
  writeText(1, "new loader");
  EXPECT_EQ(get("dest.bas"), "old");
  EXPECT_EQ(entries().size(), 2u);
  commitReplacement(1);
  // The name has moved over in one step; the file stays open on the channel
  // (and not to be removed by anyone else) until it is closed.
  EXPECT_EQ(entries(), std::vector<std::string>{"dest.bas"});
  closeAll();
  EXPECT_EQ(get("dest.bas"), "new loader");
  // Without a commit the old file stays and the replacement goes.
  openReplacement(1, "dest.bas");
  writeText(1, "half");
  closeAll();
  EXPECT_EQ(get("dest.bas"), "new loader");
  EXPECT_EQ(entries(), std::vector<std::string>{"dest.bas"});
}

TEST_F(WindowsFiles, LeftOverReplacementsGoUnlessARunHoldsThem) {
  put("out.bas", "old");
  put(".out.bas.hexweld-ABC123", "left by a kill");
  put(".out.bas.hexweld-keepme7", "not the pattern");
  openReplacement(1, "out.bas");
  // The one being written is held: a second run's clean-up cannot take it.
  const std::vector<std::string> during = entries();
  EXPECT_EQ(during.size(), 3u);
  EXPECT_FALSE(fs::exists(".out.bas.hexweld-ABC123"));
  for (const std::string& name : during) {
    if (name.starts_with(".out.bas.hexweld-") && name.size() == 23) {
      EXPECT_FALSE(DeleteFileA(name.c_str())) << name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
  }
  closeAll();
  EXPECT_EQ(entries(), (std::vector<std::string>{".out.bas.hexweld-keepme7", "out.bas"}));
}

TEST_F(WindowsFiles, ReadOnlyFilesFoldersAndMissingPaths) {
  put("ro.bas", "kept");
  makeReadOnly("ro.bas");
  fs::create_directory("sub");
  EXPECT_EQ(codeOf([] { openOutput(1, "ro.bas"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { openReplacement(1, "ro.bas"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { deleteFile("ro.bas"); }), kPathFileAccessError);
  EXPECT_EQ(get("ro.bas"), "kept");
  EXPECT_EQ(codeOf([] { deleteOwnFile("ro.bas"); }), 0);
  EXPECT_FALSE(fs::exists("ro.bas"));
  EXPECT_EQ(codeOf([] { openInput(1, "sub"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { existingLength("sub"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { openOutput(1, "sub"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { deleteFile("sub"); }), kPathFileAccessError);
  EXPECT_EQ(codeOf([] { openInput(1, "none.asm"); }), kFileNotFound);
  EXPECT_EQ(codeOf([] { openInput(1, "nodir\\x.asm"); }), kPathNotFound);
  EXPECT_EQ(codeOf([] { openOutput(1, "nodir\\x.bas"); }), kPathNotFound);
  EXPECT_EQ(codeOf([] { deleteFile("none.tmp"); }), kFileNotFound);
  EXPECT_EQ(existingLength("none.asm"), std::nullopt);
  put("five.asm", "12345");
  EXPECT_EQ(existingLength("FIVE.ASM"), 5);
  // A device holds nothing: NUL is no source.
  EXPECT_EQ(existingLength("NUL"), 0);
}

TEST_F(WindowsFiles, AnOpenFileIsRefusedUnderEverySpelling) {
  put("same.txt", "x");
  openInput(1, "same.txt");
  EXPECT_EQ(codeOf([] { openOutput(2, "SAME.TXT"); }), kFileAlreadyOpen);
  EXPECT_EQ(codeOf([] { deleteFile(".\\Same.Txt"); }), kFileAlreadyOpen);
  closeAll();
}

TEST_F(WindowsFiles, ADeviceDestinationIsWrittenInPlace) {
  openReplacement(1, "NUL");
  writeText(1, "discarded");
  commitReplacement(1);
  closeAll();
  EXPECT_TRUE(entries().empty());
}

TEST_F(WindowsFiles, NamesAsDosAndWindowsTakeThem) {
  fs::create_directory("Sub");
  put("Sub\\Prog.Asm", "x");
  const std::string drive = fs::current_path().string().substr(0, 2);
  struct Case {
    std::string name;
    bool forCreate;
    std::string path;
  };
  const Case cases[] = {
      {"SUB\\PROG.ASM", false, "SUB\\PROG.ASM"},
      {"sub/prog.asm", false, "sub\\prog.asm"},
      {"SUB\\NEW.bas", true, "SUB\\new.bas"},
      {"SUB\\PROG.ASM", true, "SUB\\PROG.ASM"},  // an existing file keeps its name
      {"OUT.bas", true, "out.bas"},
      {"..\\X.ASM", false, "..\\X.ASM"},
      {drive + "OUT.bas", true, drive + "out.bas"},
      {drive + "\\X\\Y.ASM", false, drive + "\\X\\Y.ASM"},
      {"\\X.ASM", false, "\\X.ASM"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveName(c.name, c.forCreate), c.path) << c.name;
  struct Refused {
    std::string name;
    int code;
  };
  const Refused refused[] = {
      {"", kBadFileNameOrNumber}, {"\tPROG.ASM", kBadFileName},    {"A+B.ASM", kBadFileName},
      {"X.ASM:S", kBadFileName},  {"AB:X.ASM", kBadFileName},      {"1:X.ASM", kBadFileName},
      {"C:", kBadFileName},       {"A\\\\B.ASM", kBadFileName},    {"SUB\\", kBadFileName},
      {"*.ASM", kBadFileName},    {"\\\\SERVER\\X", kBadFileName},
  };
  for (const Refused& r : refused)
    EXPECT_EQ(codeOf([&] { resolveName(r.name, false); }), r.code) << r.name;
  EXPECT_TRUE(sameFileName("sub\\prog.asm", "SUB\\PROG.ASM"));
  EXPECT_TRUE(sameFileName("out.bas", (fs::current_path() / "OUT.BAS").string()));
  EXPECT_FALSE(sameFileName("sub\\prog.asm", "prog.asm"));
}

TEST(WindowsDevices, TheReservedNamesInEveryFolderAndWithAnyExtension) {
  for (const char* name :
       {"NUL", "nul.txt", "CON", "aux", "PRN.BAS", "COM1", "com9", "LPT4", "LPT9.X", "CONIN$",
        "conout$", "sub\\NUL", "C:NUL", "\\\\.\\pipe\\x", "NUL ", "nul .txt"})
    EXPECT_TRUE(host::isDevicePath(name)) << name;
  for (const char* name :
       {"NULL", "CONSOLE", "COM", "COM10", "LPT0X", "AUX2", "x\\NULL.BAS", "MYNUL", "CONIN"})
    EXPECT_FALSE(host::isDevicePath(name)) << name;
}

TEST(WindowsHostErrors, SystemErrorsAsDosReportedThem) {
  struct Case {
    HostOp op;
    DWORD err;
    int code;
  };
  const Case cases[] = {
      {HostOp::kOpenInput, ERROR_FILE_NOT_FOUND, kFileNotFound},
      {HostOp::kOpenOutput, ERROR_FILE_NOT_FOUND, kPathNotFound},
      {HostOp::kOpenInput, ERROR_PATH_NOT_FOUND, kPathNotFound},
      {HostOp::kOpenInput, ERROR_TOO_MANY_OPEN_FILES, kFileNotFound},
      {HostOp::kOpenOutput, ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles},
      {HostOp::kOpenOutput, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {HostOp::kOpenOutput, ERROR_SHARING_VIOLATION, kPermissionDenied},
      {HostOp::kOpenOutput, ERROR_WRITE_PROTECT, kPermissionDenied},
      {HostOp::kWrite, ERROR_DISK_FULL, kDiskFull},
      {HostOp::kWrite, ERROR_HANDLE_DISK_FULL, kDiskFull},
      {HostOp::kWrite, ERROR_NO_DATA, kDiskNotReady},
      {HostOp::kRead, ERROR_NOT_READY, kDiskNotReady},
      {HostOp::kRead, ERROR_CRC, kDiskMediaError},
      {HostOp::kRead, ERROR_GEN_FAILURE, kDeviceIoError},
      {HostOp::kOpenInput, ERROR_INVALID_NAME, kBadFileName},
      {HostOp::kDelete, ERROR_FILE_NOT_FOUND, kFileNotFound},
      {HostOp::kRename, ERROR_ACCESS_DENIED, kPathFileAccessError},
      {HostOp::kStart, ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
      {HostOp::kStart, ERROR_FILE_NOT_FOUND, kIllegalFunctionCall},
      {HostOp::kOpenOutput, ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostErrorCode(c.op, static_cast<int>(c.err)), c.code)
        << static_cast<int>(c.op) << " " << c.err;
}

// Sets PATH and COMSPEC for a test, and puts them back.
class Environment {
 public:
  Environment(const std::string& path, const char* comspec) {
    save("PATH", savedPath_);
    save("COMSPEC", savedComspec_);
    SetEnvironmentVariableA("PATH", path.c_str());
    SetEnvironmentVariableA("COMSPEC", comspec);
  }
  ~Environment() {
    SetEnvironmentVariableA("PATH", savedPath_ ? savedPath_->c_str() : nullptr);
    SetEnvironmentVariableA("COMSPEC", savedComspec_ ? savedComspec_->c_str() : nullptr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  static void save(const char* name, std::optional<std::string>& into) {
    into = host::environmentValue(name);
  }
  std::optional<std::string> savedPath_, savedComspec_;
};

class WindowsPrograms : public InTempFolder {
 protected:
  void SetUp() override {
    fs::create_directory("bin");
    put("bin\\tool.bat", "@echo ran from bin\r\n");
    put("tool.bat", "@echo planted\r\n");
    put("in.txt", "");
  }
  std::string bin() const { return (dir_ / "bin").string(); }
  std::string system() const {
    return host::environmentValue("SystemRoot").value_or("C:\\windows") + "\\system32";
  }
};

TEST_F(WindowsPrograms, ProgramsAreFoundInAbsolutePathFoldersOnly) {
  {
    Environment env(".;bin;" + bin(), nullptr);
    auto found = host::findProgram("tool");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, bin() + "\\tool.bat");
    EXPECT_TRUE(host::findProgram("TOOL.BAT"));  // letter case aside
    EXPECT_EQ(host::findProgram("bin\\tool"), std::nullopt);
  }
  {
    Environment env(".;bin", nullptr);
    EXPECT_EQ(host::findProgram("tool"), std::nullopt);
  }
}

TEST_F(WindowsPrograms, TheInterpreterRunsTheProgramHexweldFoundNotOneInTheCurrentFolder) {
  Environment env(bin() + ";" + system(), "cmd.exe");
  runCommand("tool < in.txt   > out.txt");
  EXPECT_EQ(get("out.txt"), "ran from bin\r\n");
  // '$' and '!' stay themselves in the names the interpreter redirects to.
  runCommand("tool < in.txt   > !$out$!.txt");
  EXPECT_EQ(get("!$out$!.txt"), "ran from bin\r\n");
}

TEST_F(WindowsPrograms, WithoutAnInterpreterTheLineRunsDirectly) {
  Environment env(bin() + ";" + system(), nullptr);
  // No COMSPEC, no \COMMAND.COM: the built-in interpreter starts the program
  // it finds, never the one in the current folder.
  runCommand("tool < in.txt > out.txt");
  EXPECT_EQ(get("out.txt"), "ran from bin\r\n");
  runCommand("nothing < in.txt > out.txt");
  EXPECT_EQ(get("out.txt"), "Bad command or file name\r\n");
}

}  // namespace
}  // namespace hexweld
