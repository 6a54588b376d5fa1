#include "dos/host_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "temp_folder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::readFile;
using hexweld::testing::TempFolder;
using hexweld::testing::writeFile;

class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() : outside_("dbg-outside"), files_((root_.path() / "work").string()) {
    fs::create_directory(work());
    writeFile(work() / "Mixed.TXT", "mixed");
    writeFile(work() / "mixed.txt.bak", "bak");
    fs::create_directory(work() / "Sub");
    writeFile(work() / "Sub" / "inner.bin", "inner");
    writeFile(outside_.path() / "secret", "secret");
    fs::create_symlink(outside_.path() / "secret", work() / "leak");
    fs::create_symlink(outside_.path(), work() / "away");
    fs::create_symlink("Mixed.TXT", work() / "alias");
  }
  fs::path work() const { return root_.path() / "work"; }
  // The DOS error an open raises, or 0 with the file's contents in `text`.
  uint16_t openCode(const char* name, HostFiles::Reach reach, std::string& text) {
    try {
      std::vector<uint8_t> bytes;
      auto file = files_.open(name, HostFiles::Access::kRead, reach);
      uint8_t buffer[64];
      const size_t n = file->read(buffer);
      text.assign(buffer, buffer + n);
      return 0;
    } catch (const FileError& e) {
      return e.code;
    }
  }

  TempFolder root_;
  TempFolder outside_;
  FolderFiles files_;
};

TEST_F(HostFilesTest, NamesAreLookedUpWithoutCaseAndKeptInsideTheFolder) {
  using R = HostFiles::Reach;
  struct Case {
    const char* name;
    R reach;
    uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {"MIXED.TXT", R::kFolder, 0, "mixed"},
      {"mixed.txt", R::kFolder, 0, "mixed"},
      {"alias", R::kFolder, 0, "mixed"},  // a link that stays inside
      {"SUB\\INNER.BIN", R::kBelow, 0, "inner"},
      {"sub/inner.bin", R::kBelow, 0, "inner"},
      {"SUB\\INNER.BIN", R::kFolder, kDosAccessDenied, ""},
      {"NONE.TXT", R::kFolder, kDosFileNotFound, ""},
      {"NONE\\X", R::kBelow, kDosPathNotFound, ""},
      {"..\\work\\Mixed.TXT", R::kBelow, kDosAccessDenied, ""},
      {"sub\\..\\Mixed.TXT", R::kBelow, kDosAccessDenied, ""},
      {"\\etc\\passwd", R::kBelow, kDosAccessDenied, ""},
      {"/etc/passwd", R::kBelow, kDosAccessDenied, ""},
      {"C:MIXED.TXT", R::kBelow, kDosAccessDenied, ""},
      {"leak", R::kFolder, kDosAccessDenied, ""},
      {"away\\secret", R::kBelow, kDosAccessDenied, ""},
      {"SUB", R::kFolder, kDosAccessDenied, ""},  // a folder is no file
      {"a*b", R::kFolder, kDosPathNotFound, ""},
      {"", R::kFolder, kDosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(openCode(c.name, c.reach, text), c.code) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}

TEST_F(HostFilesTest, CreateMakesLowerCaseNamesAndReplacesAMatch) {
  files_.create("NEW.COM", HostFiles::Reach::kFolder)->write(std::vector<uint8_t>{1, 2});
  EXPECT_EQ(readFile(work() / "new.com"), std::string("\x01\x02", 2));
  files_.create("MIXED.TXT", HostFiles::Reach::kFolder);
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "");
  EXPECT_THROW(files_.create("away\\x", HostFiles::Reach::kBelow), FileError);
  EXPECT_FALSE(fs::exists(outside_.path() / "x"));
  // The link out is not written through.
  EXPECT_THROW(files_.create("leak", HostFiles::Reach::kFolder), FileError);
  EXPECT_EQ(readFile(outside_.path() / "secret"), "secret");
  files_.remove("new.com", HostFiles::Reach::kFolder);
  EXPECT_FALSE(fs::exists(work() / "new.com"));
  EXPECT_THROW(files_.remove("leak", HostFiles::Reach::kFolder), FileError);
  EXPECT_TRUE(fs::exists(outside_.path() / "secret"));
}

TEST(NoHostFilesTest, RefusesEveryName) {
  NoHostFiles none;
  EXPECT_THROW(none.open("x", HostFiles::Access::kRead, HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(none.create("x", HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(none.remove("x", HostFiles::Reach::kFolder), FileError);
}

}  // namespace
}  // namespace dbg
