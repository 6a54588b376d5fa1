/*
 * Runs the Windows look-up against a real temporary folder. The fixture fills it with two files
 * and a subfolder and opens a directory handle, which the cases pass to findEntry and listEntries
 * as a FolderHandle. A separate test passes a plain file's handle, for which both calls must
 * report failure.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "common/dos_names.h"
#include "temp_folder.h"

namespace dosname {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::TempFolder;
using hexweld::testing::writeFile;

// A folder handle as the programs open one: for listing, never inherited.
class WindowsFolderLookup : public ::testing::Test {
 protected:
  WindowsFolderLookup() {
    writeFile(folder_ / "prog.asm", "");
    writeFile(folder_ / "Mixed.Txt", "");
    fs::create_directory(folder_ / "Sub");
    // CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS; without it the call fails.
    handle_ = CreateFileA(folder_.path().string().c_str(), FILE_LIST_DIRECTORY,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  ~WindowsFolderLookup() override {
    // A failed CreateFileA gives INVALID_HANDLE_VALUE, not null. Members are destroyed after this
    // body, so the handle is closed before folder_ goes.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  FolderHandle folder() const { return reinterpret_cast<FolderHandle>(handle_); }

  TempFolder folder_;
  HANDLE handle_;
};

TEST_F(WindowsFolderLookup, EntriesAreFoundThroughTheHandleInTheirOwnSpelling) {
  ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
  struct Case {
    std::string_view name;
    Found found;
    std::string entry;
  };
  const Case cases[] = {
      {"prog.asm", Found::kExact, "prog.asm"},
      {"PROG.ASM", Found::kOtherCase, "prog.asm"},
      {"mixed.txt", Found::kOtherCase, "Mixed.Txt"},
      {"SUB", Found::kOtherCase, "Sub"},
      {"none.asm", Found::kNone, ""},
      {"prog", Found::kNone, ""},
  };
  for (const Case& c : cases) {
    const Lookup l = findEntry(folder(), c.name);
    EXPECT_EQ(l.found, c.found) << c.name;
    EXPECT_EQ(l.entry, c.entry) << c.name;
  }
  // Looked up twice through one handle: each look starts at the folder's start.
  EXPECT_EQ(findEntry(folder(), "Mixed.Txt").found, Found::kExact);
  std::optional<std::vector<std::string>> all = listEntries(folder());
  ASSERT_TRUE(all);
  // The file system decides the order of listing, so the names are sorted; in byte order "M" and
  // "S" come before "p".
  std::sort(all->begin(), all->end());
  EXPECT_EQ(*all, (std::vector<std::string>{"Mixed.Txt", "Sub", "prog.asm"}));
}

TEST(WindowsFolderLookupFailure, AHandleThatIsNoFolderCannotBeListed) {
  TempFolder folder;
  writeFile(folder / "file", "x");
  // This handle is valid, but listing through it fails with an error other than
  // ERROR_NO_MORE_FILES, which listAll would take for the end of a folder.
  HANDLE file = CreateFileA((folder / "file").string().c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(findEntry(reinterpret_cast<FolderHandle>(file), "x").found, Found::kUnreadable);
  EXPECT_FALSE(listEntries(reinterpret_cast<FolderHandle>(file)));
  CloseHandle(file);
}

}  // namespace
}  // namespace dosname
