#include "common/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "temp_folder.h"

namespace dosname {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::TempFolder;
using hexweld::testing::writeFile;

TEST(DosNames, CaseIsIgnoredForAsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"PROG.ASM", "prog.asm", true},
      {"Mixed.Txt", "mIXED.tXT", true},
      {"$!TEMP!$", "$!temp!$", true},
      {"a", "ab", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by 32 but are no letters
      {"[", "{", false},
      {"\xc4", "\xe4", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(equalIgnoringCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
  EXPECT_EQ(lowerCase("NEW.BAS"), "new.bas");
  EXPECT_EQ(lowerCase("Z@[\xc4]"), "z@[\xc4]");
}

class FolderLookup : public ::testing::Test {
 protected:
  FolderLookup() {
    writeFile(folder_ / "prog.asm", "");
    writeFile(folder_ / "Mixed.Txt", "");
    writeFile(folder_ / "dUP.x", "");
    writeFile(folder_ / "Dup.x", "");
    fs::create_directory(folder_ / "Sub");
    fs::create_symlink("nowhere", folder_ / "Dangling");
  }
  ~FolderLookup() override {
    if (fd_ >= 0) close(fd_);
  }
  FolderHandle open(int flags) {
    fd_ = ::open(folder_.path().c_str(), flags | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    return fd_;
  }

  TempFolder folder_{"dosname-test"};
  int fd_ = -1;
};

TEST_F(FolderLookup, FindsTheExactEntryElseTheFirstThatDiffersInCase) {
  struct Case {
    const char* name;
    Found found;
    const char* entry;
  };
  const Case cases[] = {
      {"prog.asm", Found::kExact, "prog.asm"},
      {"PROG.ASM", Found::kOtherCase, "prog.asm"},
      {"MIXED.TXT", Found::kOtherCase, "Mixed.Txt"},
      {"DUP.X", Found::kOtherCase, "Dup.x"},  // the first in byte order
      {"dup.x", Found::kOtherCase, "Dup.x"},
      {"dUP.x", Found::kExact, "dUP.x"},  // an exact match wins over order
      {"sub", Found::kOtherCase, "Sub"},
      {"dangling", Found::kOtherCase, "Dangling"},  // a link is an entry, followed or not
      {"NONE.TXT", Found::kNone, ""},
      {"PROG.AS", Found::kNone, ""},
      {"", Found::kNone, ""},
  };
  // A descriptor opened for search only finds the same as a readable one.
  for (int flags : {O_RDONLY, O_PATH}) {
    const FolderHandle folder = open(flags);
    for (const Case& c : cases) {
      const Lookup r = findEntry(folder, c.name);
      EXPECT_EQ(r.found, c.found) << c.name << " flags " << flags;
      EXPECT_EQ(r.entry, c.entry) << c.name << " flags " << flags;
      // The folder listed once gives the same choice.
      const std::optional<std::vector<std::string>> entries = listEntries(folder);
      ASSERT_TRUE(entries) << "flags " << flags;
      const Lookup chosen = chooseEntry(*entries, c.name);
      EXPECT_EQ(chosen.found, c.found) << c.name << " flags " << flags;
      EXPECT_EQ(chosen.entry, c.entry) << c.name << " flags " << flags;
    }
    close(fd_);
    fd_ = -1;
  }
}

TEST_F(FolderLookup, AFolderThatCannotBeReadIsToldApartFromAMissingName) {
  // A descriptor of a plain file, and one that is not open, hold no names.
  fd_ = ::open((folder_ / "prog.asm").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(fd_, 0);
  EXPECT_EQ(findEntry(fd_, "X").found, Found::kUnreadable);
  EXPECT_EQ(findEntry(fd_, "X").entry, "");
  EXPECT_EQ(findEntry(-1, "prog.asm").found, Found::kUnreadable);
  EXPECT_EQ(listEntries(fd_), std::nullopt);
}

TEST_F(FolderLookup, LeavesTheCallersDescriptorOpenAndWhereItWas) {
  const FolderHandle folder = open(O_RDONLY);
  // Read one entry, so the descriptor stands neither at the start nor at the end.
  alignas(dirent64) char one[40];
  ASSERT_GT(getdents64(fd_, one, sizeof one), 0);
  const off_t before = lseek(fd_, 0, SEEK_CUR);
  EXPECT_EQ(findEntry(folder, "MIXED.TXT").entry, "Mixed.Txt");
  EXPECT_EQ(findEntry(folder, "MIXED.TXT").entry, "Mixed.Txt");
  EXPECT_EQ(lseek(fd_, 0, SEEK_CUR), before);
  struct stat st;
  EXPECT_EQ(fstat(fd_, &st), 0);
}

}  // namespace
}  // namespace dosname
