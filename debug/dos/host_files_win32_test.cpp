// The Windows host files: names looked up without regard to letter case and
// kept inside the folder, whatever Windows would read into them.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "dos/host_files.h"
#include "temp_folder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::readFile;
using hexweld::testing::TempFolder;
using hexweld::testing::writeFile;

class WindowsHostFilesTest : public ::testing::Test {
 protected:
  WindowsHostFilesTest() : outside_("dbg-outside"), files_((root_.path() / "work").string()) {
    fs::create_directory(work());
    writeFile(work() / "Mixed.TXT", "mixed");
    fs::create_directory(work() / "Sub");
    writeFile(work() / "Sub" / "inner.bin", "inner");
    writeFile(outside_.path() / "secret", "secret");
  }
  fs::path work() const { return root_.path() / "work"; }
  // The DOS error an open raises, or 0 with the file's contents in `text`.
  uint16_t openCode(const std::string& name, HostFiles::Reach reach, std::string& text) {
    try {
      auto file = files_.open(name, HostFiles::Access::kRead, reach);
      uint8_t buffer[64];
      const size_t n = file->read(buffer);
      text.assign(buffer, buffer + n);
      return 0;
    } catch (const FileError& e) {
      return e.code;
    }
  }
  uint16_t createCode(const std::string& name) {
    try {
      files_.create(name, HostFiles::Reach::kBelow);
      return 0;
    } catch (const FileError& e) {
      return e.code;
    }
  }

  TempFolder root_;
  TempFolder outside_;
  FolderFiles files_;
};

TEST_F(WindowsHostFilesTest, NamesAreLookedUpWithoutCaseAndKeptInsideTheFolder) {
  using R = HostFiles::Reach;
  const std::string outside = outside_.path().string();
  struct Case {
    std::string name;
    R reach;
    uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {"MIXED.TXT", R::kFolder, 0, "mixed"},
      {"mixed.txt", R::kFolder, 0, "mixed"},
      {"SUB\\INNER.BIN", R::kBelow, 0, "inner"},
      {"sub/inner.bin", R::kBelow, 0, "inner"},
      {"SUB\\INNER.BIN", R::kFolder, kDosAccessDenied, ""},
      {"NONE.TXT", R::kFolder, kDosFileNotFound, ""},
      {"NONE\\X", R::kBelow, kDosPathNotFound, ""},
      {"..\\work\\Mixed.TXT", R::kBelow, kDosAccessDenied, ""},
      {"sub\\..\\Mixed.TXT", R::kBelow, kDosAccessDenied, ""},
      {".\\Mixed.TXT", R::kBelow, kDosAccessDenied, ""},
      {"\\Windows\\win.ini", R::kBelow, kDosAccessDenied, ""},
      {"/Windows/win.ini", R::kBelow, kDosAccessDenied, ""},
      {"C:\\Windows\\win.ini", R::kBelow, kDosAccessDenied, ""},
      {"C:MIXED.TXT", R::kBelow, kDosAccessDenied, ""},
      {outside + "\\secret", R::kBelow, kDosAccessDenied, ""},
      {"\\\\?\\" + outside + "\\secret", R::kBelow, kDosAccessDenied, ""},
      {"\\\\.\\" + outside + "\\secret", R::kBelow, kDosAccessDenied, ""},
      {"\\\\localhost\\C$\\Windows\\win.ini", R::kBelow, kDosAccessDenied, ""},
      {"Mixed.TXT:stream", R::kFolder, kDosAccessDenied, ""},
      {"Mixed.TXT::$DATA", R::kFolder, kDosAccessDenied, ""},
      {"Mixed.TXT.", R::kFolder, kDosAccessDenied, ""},
      {"Mixed.TXT ", R::kFolder, kDosAccessDenied, ""},
      {"Sub.\\inner.bin", R::kBelow, kDosAccessDenied, ""},
      {"Sub \\inner.bin", R::kBelow, kDosAccessDenied, ""},
      {"SUB", R::kFolder, kDosAccessDenied, ""},  // a folder is no file
      {"a*b", R::kFolder, kDosPathNotFound, ""},
      {"a?b", R::kFolder, kDosPathNotFound, ""},
      {"a<b", R::kFolder, kDosPathNotFound, ""},
      {"", R::kFolder, kDosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(openCode(c.name, c.reach, text), c.code) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST_F(WindowsHostFilesTest, DeviceNamesAsDosHasThemAndWindowsFurtherOnesRefused) {
  // NUL and CON as on every host: NUL reads empty and takes every write, CON
  // is the console, which the DOS reaches through its own.
  for (const char* name : {"NUL", "nul.txt", "SUB\\NUL", "CON", "con.bas"}) {
    auto file = files_.open(name, HostFiles::Access::kReadWrite, HostFiles::Reach::kBelow);
    uint8_t buffer[4];
    EXPECT_EQ(file->read(buffer), 0u) << name;
    EXPECT_EQ(file->write(std::vector<uint8_t>{1, 2, 3}), 3u) << name;
    EXPECT_EQ(file->isConsole(), name[0] == 'C' || name[0] == 'c') << name;
    auto replacement = files_.replace(name, HostFiles::Reach::kBelow);
    EXPECT_EQ(replacement->write(std::vector<uint8_t>{1}), 1u);
    replacement->commit();
  }
  // DOS's ports and Windows' further device names are no files, in any folder.
  for (const char* name :
       {"AUX", "PRN", "COM1", "LPT3", "COM5", "com9.dat", "COM0", "LPT4", "lpt9", "CONIN$",
        "conout$", "CLOCK$", "SUB\\COM5", "SUB\\aux.bin", "nul ", "NUL\\x", "COM7\\x"}) {
    std::string text;
    EXPECT_EQ(openCode(name, HostFiles::Reach::kBelow, text), kDosAccessDenied) << name;
    EXPECT_EQ(createCode(name), kDosAccessDenied) << name;
    EXPECT_THROW(files_.replace(name, HostFiles::Reach::kBelow), FileError) << name;
    EXPECT_THROW(files_.remove(name, HostFiles::Reach::kBelow), FileError) << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work()), fs::directory_iterator()), 2);
}

TEST_F(WindowsHostFilesTest, AReplacementTakesTheNameOnlyOnCommit) {
  {
    auto r = files_.replace("MIXED.TXT", HostFiles::Reach::kFolder);
    EXPECT_EQ(r->write(std::vector<uint8_t>{'n', 'e', 'w'}), 3u);
    EXPECT_EQ(readFile(work() / "Mixed.TXT"), "mixed");
    r->commit();
  }
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "new");
  {
    auto r = files_.replace("mixed.txt", HostFiles::Reach::kFolder);
    r->write(std::vector<uint8_t>{'x'});
    // Dropped without commit: nothing changes, nothing is left.
  }
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "new");
  {
    auto r = files_.replace("SUB\\NEW.COM", HostFiles::Reach::kBelow);
    r->write(std::vector<uint8_t>{7});
    r->commit();
  }
  EXPECT_EQ(readFile(work() / "Sub" / "new.com"), "");
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(work()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Mixed.TXT", "Sub", "inner.bin", "new.com"}));
  EXPECT_THROW(files_.replace("x.", HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(files_.replace("..\\x", HostFiles::Reach::kBelow), FileError);
}

TEST_F(WindowsHostFilesTest, CreateMakesLowerCaseNamesAndRefusesAliases) {
  files_.create("NEW.COM", HostFiles::Reach::kFolder)->write(std::vector<uint8_t>{1, 2});
  EXPECT_EQ(readFile(work() / "new.com"), std::string("\x01\x02", 2));
  bool lower = false;
  for (const auto& e : fs::directory_iterator(work())) lower |= e.path().filename() == "new.com";
  EXPECT_TRUE(lower);
  files_.create("MIXED.TXT", HostFiles::Reach::kFolder);
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "");
  // Names Windows would make into other names, or into streams of a file.
  for (const char* alias : {"x.", "x ", "new.com:hidden", "..\\escaped.com", "C:x.com"})
    EXPECT_EQ(createCode(alias), kDosAccessDenied) << alias;
  EXPECT_FALSE(fs::exists(root_.path() / "escaped.com"));
  EXPECT_FALSE(fs::exists(work() / "x"));
  files_.remove("new.com", HostFiles::Reach::kFolder);
  EXPECT_FALSE(fs::exists(work() / "new.com"));
  EXPECT_THROW(files_.remove("SUB", HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(files_.remove("NONE", HostFiles::Reach::kFolder), FileError);
}

TEST_F(WindowsHostFilesTest, SeekTruncateAndAReadOnlyFile) {
  auto file = files_.create("data.bin", HostFiles::Reach::kFolder);
  EXPECT_EQ(file->write(std::vector<uint8_t>{1, 2, 3, 4, 5}), 5u);
  EXPECT_EQ(file->seek(2, 0), 2u);
  file->truncate();
  EXPECT_EQ(file->seek(0, 2), 2u);
  EXPECT_EQ(file->seek(-1, 1), 1u);
  EXPECT_THROW(file->seek(-5, 1), FileError);
  file.reset();
  EXPECT_EQ(readFile(work() / "data.bin"), std::string("\x01\x02", 2));
  ASSERT_TRUE(SetFileAttributesA((work() / "data.bin").string().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(files_.open("data.bin", HostFiles::Access::kWrite, HostFiles::Reach::kFolder),
               FileError);
  EXPECT_THROW(files_.create("data.bin", HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(files_.remove("data.bin", HostFiles::Reach::kFolder), FileError);
  EXPECT_NE(files_.open("data.bin", HostFiles::Access::kRead, HostFiles::Reach::kFolder), nullptr);
  SetFileAttributesA((work() / "data.bin").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A link inside the folder that leads out of it is refused; one that stays
// inside is followed. Where the system lets no test make links (wine), the
// black-box tests plant them from outside instead.
TEST_F(WindowsHostFilesTest, LinksLeavingTheFolderAreRefused) {
  std::error_code ec;
  fs::create_symlink(outside_.path() / "secret", work() / "leak", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  fs::create_symlink("Mixed.TXT", work() / "alias", ec);
  std::string text;
  EXPECT_EQ(openCode("leak", HostFiles::Reach::kFolder, text), kDosAccessDenied);
  EXPECT_EQ(createCode("leak"), kDosAccessDenied);
  EXPECT_EQ(readFile(outside_.path() / "secret"), "secret");
  if (!ec) {
    EXPECT_EQ(openCode("alias", HostFiles::Reach::kFolder, text), 0);
    EXPECT_EQ(text, "mixed");
  }
}

}  // namespace
}  // namespace dbg
