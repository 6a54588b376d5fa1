#include "runtime/names.h"

#include <string>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/names_host.h"

namespace hexweld {
namespace {

using testing::codeOf;
namespace fs = std::filesystem;

class Names : public testing::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    put("prog.asm", "");
    put("Mixed.Txt", "");
    put("Dup.x", "");
    put("dUP.x", "");
    put("$!temp!$.a2h", "");
    fs::create_directories("Sub/deeper");
    put("Sub/Inner.asm", "");
  }
};

TEST_F(Names, ComponentsAreFoundExactlyElseWithoutRegardToCase) {
  struct Case {
    std::string name;
    bool forCreate;
    std::string want;
  };
  const Case cases[] = {
      {"PROG.ASM", false, "prog.asm"},
      {"prog.asm", true, "prog.asm"},
      {"MIXED.TXT", true, "Mixed.Txt"},
      {"DUP.X", false, "Dup.x"},  // the first of several in byte order
      {"dUP.x", false, "dUP.x"},  // an exact match wins
      {"$!TEMP!$.A2H", false, "$!temp!$.a2h"},
      {"SUB\\INNER.ASM", false, "Sub/Inner.asm"},
      {"sub/inner.asm", false, "Sub/Inner.asm"},
      {"SUB\\DEEPER\\NEW.BAS", true, "Sub/deeper/new.bas"},
      {"SUB\\DEEPER\\NEW.BAS", false, "Sub/deeper/NEW.BAS"},
      {"OUT.bas", true, "out.bas"},
      {"OUT.bas", false, "OUT.bas"},
      {"NODIR\\X.BAS", true, "NODIR/x.bas"},
      {".\\PROG.ASM", false, "./prog.asm"},
      {"SUB\\..\\PROG.ASM", false, "Sub/../prog.asm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveName(c.name, c.forCreate), c.want);
  }
}

TEST_F(Names, AbsoluteNamesStartAtTheRoot) {
  EXPECT_EQ(resolveName("\\DEV\\NULL", false), "/dev/null");
  std::string here = fs::current_path().string();
  EXPECT_EQ(resolveName(here + "/PROG.ASM", false), here + "/prog.asm");
}

TEST_F(Names, BadNamesAreRefusedBeforeAnyLookup) {
  for (std::string bad :
       {"a+b", "a,b", "a:b",    "a;b",   "a<b",   "a=b",    "a>b",  "a[b",   "a]b", "a|b", "a\"b",
        "a*b", "a?b", "\tprog", "a\x01", "a\x7f", "a\\\\b", "a//b", "sub\\", "a/",  "\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(codeOf([&] { resolveName(bad, false); }), kBadFileName);
    EXPECT_EQ(codeOf([&] { resolveName(bad, true); }), kBadFileName);
  }
  EXPECT_EQ(codeOf([] { resolveName("", false); }), kBadFileNameOrNumber);
  for (std::string fine : {"$!temp!$.a2h", "!$temp$!.a2h", "hey!.tmp", "a b", "x~1.{}", "\xe4.asm"})
    EXPECT_EQ(codeOf([&] { resolveName(fine, true); }), 0) << fine;
}

TEST_F(Names, SameFileNameComparesTheFileNotTheSpelling) {
  put("whoops.tmp", "");
  fs::create_symlink("whoops.tmp", "link.asm");
  fs::create_symlink("hey!.tmp", "dangling.bas");
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"WHOOPS.TMP", "whoops.tmp", true},
      {".\\WHOOPS.TMP", "whoops.tmp", true},
      {"SUB\\..\\WHOOPS.TMP", "whoops.tmp", true},
      {"LINK.ASM", "whoops.tmp", true},          // a link to it
      {"DANGLING.BAS", "hey!.tmp", true},        // a link to where it will be
      {"HEY!.TMP", "hey!.tmp", true},            // not there yet
      {"SUB\\WHOOPS.TMP", "whoops.tmp", false},  // another folder
      {"WHOOPS.TMP.asm", "whoops.tmp", false},
      {"\tWHOOPS.TMP", "whoops.tmp", false},  // refused names are nobody's
  };
  for (const auto& c : cases) EXPECT_EQ(sameFileName(c.a, c.b), c.same) << c.a;
}

// A run lists a folder once, the first time a name in it is not spelled as
// found, and from then on answers from what it knows, which follows the files
// the run itself makes and removes, through any path to the folder.
TEST_F(Names, AFolderIsListedOnceAndFollowsTheRunsOwnFiles) {
  const long start = host::folderListings();
  EXPECT_EQ(resolveName("prog.asm", false), "prog.asm");  // found as spelled
  EXPECT_EQ(host::folderListings(), start);
  EXPECT_EQ(resolveName("PROG.ASM", false), "prog.asm");
  EXPECT_EQ(resolveName("MIXED.TXT", false), "Mixed.Txt");
  EXPECT_EQ(resolveName("DUP.X", false), "Dup.x");
  EXPECT_EQ(resolveName("dUP.x", false), "dUP.x");
  EXPECT_EQ(resolveName("NEW.TXT", true), "new.txt");
  for (const char* temp : {"whoops.tmp", "$!temp!$.a2h", "!$temp$!.a2h", "hey!.tmp"})
    EXPECT_FALSE(sameFileName("PROG.ASM", temp)) << temp;
  EXPECT_EQ(host::folderListings(), start + 1);

  // Made and removed by the run: known at once, in any letter case.
  openOutput(1, "NEW.TXT", Links::kRefuse);
  closeChannel(1);
  EXPECT_EQ(resolveName("New.Txt", false), "new.txt");
  EXPECT_EQ(existingLength("NEW.TXT"), 0);
  deleteFile("NEW.TXT");
  EXPECT_EQ(existingLength("NEW.TXT"), std::nullopt);
  EXPECT_EQ(resolveName("New.Txt", false), "New.Txt");
  openReplacement(2, "RESULT.BAS");
  writeLine(2, "x");
  commitReplacement(2);
  closeChannel(2);
  EXPECT_EQ(resolveName("Result.Bas", false), "result.bas");
  EXPECT_EQ(host::folderListings(), start + 1);

  // The same folder by its absolute path is listed once more, and a file
  // made through either path is known under both.
  const std::string here = fs::current_path().string();
  EXPECT_EQ(resolveName(here + "/DUP.X", false), here + "/Dup.x");
  openOutput(3, here + "/OTHER.TXT", Links::kRefuse);
  closeChannel(3);
  EXPECT_EQ(resolveName("OTHER.TXT", false), "other.txt");
  deleteFile("other.txt");
  EXPECT_EQ(resolveName(here + "/OTHER.TXT", false), here + "/OTHER.TXT");
  EXPECT_EQ(host::folderListings(), start + 2);

  // Once forgotten (another program ran), what changed meanwhile is seen.
  put("Behind.Txt", "");
  host::forgetFolders();
  EXPECT_EQ(resolveName("BEHIND.TXT", false), "Behind.Txt");
  EXPECT_EQ(host::folderListings(), start + 3);
}

}  // namespace
}  // namespace hexweld
