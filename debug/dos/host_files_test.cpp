/*
 * Checks folder-bound file access against real files, links, hard links and a FIFO in temporary
 * folders. The fixture builds a work folder and a second folder outside it, and the tests reach
 * the first through files_. Results are judged twice: by the DOS code, which openCode and codeOf
 * give as a number with 0 for success, and by looking at the disk directly with readFile and
 * entriesOf, so a call that is refused but still changes something is caught. HostFilesTest cases
 * run once for each Resolver, while the device-name table and NoHostFiles need no folder and run
 * once.
 */
#include "dos/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "temp_folder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::readFile;
using hexweld::testing::TempFolder;
using hexweld::testing::writeFile;

// Each test runs with the kernel's check of the folder and with the walk that
// takes its place where the kernel has none.
class HostFilesTest : public ::testing::TestWithParam<FolderFiles::Resolver> {
 protected:
  // files_ is given the path before the folder exists. That works because FolderFiles only stores
  // the path and opens the root anew in each operation.
  HostFilesTest() : outside_("dbg-outside"), files_((root_.path() / "work").string(), GetParam()) {
    fs::create_directory(work());
    writeFile(work() / "Mixed.TXT", "mixed");
    // A neighbour that begins with the same letters: a lookup that compared only the start of a
    // name could return "bak" instead of "mixed".
    writeFile(work() / "mixed.txt.bak", "bak");
    fs::create_directory(work() / "Sub");
    writeFile(work() / "Sub" / "inner.bin", "inner");
    writeFile(outside_.path() / "secret", "secret");
    fs::create_symlink(outside_.path() / "secret", work() / "leak");
    fs::create_symlink(outside_.path(), work() / "away");
    // The target is relative because a link whose target starts with "/" is refused even when it
    // points inside.
    fs::create_symlink("Mixed.TXT", work() / "alias");
  }
  fs::path work() const { return root_.path() / "work"; }
  // The DOS error an open raises, or 0 with the file's contents in `text`.
  uint16_t openCode(const char* name, HostFiles::Reach reach, std::string& text) {
    try {
      std::vector<uint8_t> bytes;
      auto file = files_.open(name, HostFiles::Access::kRead, reach);
      uint8_t buffer[64];
      // One read of 64 bytes holds the short texts used here; a longer file would be compared by
      // its first 64 bytes only.
      const size_t n = file->read(buffer);
      text.assign(buffer, buffer + n);
      return 0;
    } catch (const FileError& e) {
      // text is left as the caller passed it, which is why the refused rows of the tables expect
      // an empty string.
      return e.code;
    }
  }

  // root_ must stay declared before files_, whose initialiser uses root_.path().
  TempFolder root_;
  TempFolder outside_;
  FolderFiles files_;
};

TEST_P(HostFilesTest, NamesAreLookedUpWithoutCaseAndKeptInsideTheFolder) {
  using R = HostFiles::Reach;
  struct Case {
    const char* name;
    R reach;
    uint16_t code;
    const char* text;
  };
  // The code tells where a name failed. A missing leaf is file not found, a missing folder path
  // not found. ".." is refused even where it would lead back inside, as in "..\work\Mixed.TXT",
  // because splitDosName rejects it before any lookup. The same "SUB\INNER.BIN" passes with kBelow
  // and is refused with kFolder.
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

TEST_P(HostFilesTest, CreateMakesLowerCaseNamesAndReplacesAMatch) {
  // The returned file is a temporary, closed at the end of the statement, so the read below sees a
  // finished file.
  files_.create("NEW.COM", HostFiles::Reach::kFolder)->write(std::vector<uint8_t>{1, 2});
  EXPECT_EQ(readFile(work() / "new.com"), std::string("\x01\x02", 2));
  // The lookup finds the existing spelling first, so Mixed.TXT is emptied and no second file
  // "mixed.txt" appears; lower case is for new names only.
  files_.create("MIXED.TXT", HostFiles::Reach::kFolder);
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "");
  EXPECT_THROW(files_.create("away\\x", HostFiles::Reach::kBelow), FileError);
  // An exception alone would not show that the file was not made first, so the outside folder is
  // looked at too.
  EXPECT_FALSE(fs::exists(outside_.path() / "x"));
  // The link out is not written through.
  EXPECT_THROW(files_.create("leak", HostFiles::Reach::kFolder), FileError);
  EXPECT_EQ(readFile(outside_.path() / "secret"), "secret");
  files_.remove("new.com", HostFiles::Reach::kFolder);
  EXPECT_FALSE(fs::exists(work() / "new.com"));
  // Removing a link removes the link, never what it points at.
  files_.remove("leak", HostFiles::Reach::kFolder);
  EXPECT_FALSE(fs::is_symlink(work() / "leak"));
  EXPECT_EQ(readFile(outside_.path() / "secret"), "secret");
}

// The DOS error `f` raises, or 0 when it raises none.
template <typename F>
uint16_t codeOf(F&& f) {
  // Only FileError becomes a number; another exception passes through and fails the test.
  try {
    f();
  } catch (const FileError& e) {
    return e.code;
  }
  return 0;
}

using R = HostFiles::Reach;
using A = HostFiles::Access;

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted before lists are compared. Subfolders
  // are listed by name but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(HostFilesTest, LinksThatStayInsideWorkAndNoneLeadsOut) {
  fs::create_directory(work() / "Sub" / "Deep");
  writeFile(work() / "Sub" / "Deep" / "d.txt", "deep");
  fs::create_directory_symlink("Sub", work() / "inlink");
  fs::create_symlink("../Mixed.TXT", work() / "Sub" / "up");
  // Climbs twice but stays inside: from Sub into Deep, back to Sub, back to work, then Mixed.TXT.
  // The walk has two folders entered when the two ".." arrive, so it never steps above the root.
  fs::create_symlink("Deep/../../Mixed.TXT", work() / "Sub" / "round");
  // Takes two links to resolve: chain leads to Sub/up, and that one to ../Mixed.TXT, read from Sub
  // and not from work.
  fs::create_symlink("Sub/up", work() / "chain");
  const std::string out = "../../" + outside_.path().filename().string();
  fs::create_symlink(out + "/secret", work() / "Sub" / "out");
  fs::create_directory_symlink(out, work() / "Sub" / "outdir");
  // A link may use ".." where a typed name may not: "SUB\PARENT\MIXED.TXT" comes back to work and
  // opens, while "SUB\PARENT\..\work\MIXED.TXT" is refused for its own "..".
  fs::create_directory_symlink("..", work() / "Sub" / "parent");
  fs::create_symlink(work() / "Mixed.TXT", work() / "absolute");
  // Points at itself. place() follows 40 links and refuses at the next one, so the open ends with
  // access denied instead of running on.
  fs::create_symlink("loop", work() / "loop");
  // The same loop as a folder of the name: it ends in ELOOP from the kernel or from the walk's own
  // count, and folderCodeOf turns that into access denied.
  fs::create_directory_symlink("loopdir", work() / "loopdir");
  // The link itself is followed without trouble; it is refused because what it reaches is a folder
  // and not an ordinary file.
  fs::create_symlink("Sub", work() / "folderlink");
  struct Case {
    const char* name;
    uint16_t code;
    const char* text;
  };
  const Case cases[] = {
      {"INLINK\\INNER.BIN", 0, "inner"},
      {"inlink\\deep\\d.txt", 0, "deep"},
      {"SUB\\UP", 0, "mixed"},
      {"sub\\round", 0, "mixed"},
      {"CHAIN", 0, "mixed"},
      {"SUB\\PARENT\\MIXED.TXT", 0, "mixed"},
      {"SUB\\PARENT\\SUB\\PARENT\\MIXED.TXT", 0, "mixed"},
      {"SUB\\OUT", kDosAccessDenied, ""},
      {"SUB\\OUTDIR\\SECRET", kDosAccessDenied, ""},
      {"SUB\\PARENT\\..\\work\\MIXED.TXT", kDosAccessDenied, ""},
      // A link that names its target from the root is refused, even inside.
      {"ABSOLUTE", kDosAccessDenied, ""},
      {"LOOP", kDosAccessDenied, ""},
      {"LOOPDIR\\X", kDosAccessDenied, ""},
      {"FOLDERLINK", kDosAccessDenied, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(openCode(c.name, R::kBelow, text), c.code) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  for (const char* name : {"SUB\\OUT", "SUB\\OUTDIR\\NEW.BIN", "SUB\\PARENT\\..\\NEW.BIN"}) {
    EXPECT_EQ(codeOf([&] { files_.create(name, R::kBelow); }), kDosAccessDenied) << name;
    EXPECT_EQ(codeOf([&] { files_.replace(name, R::kBelow)->commit(); }), kDosAccessDenied) << name;
  }
  EXPECT_EQ(entriesOf(outside_.path()), std::vector<std::string>{"secret"});
  EXPECT_EQ(readFile(outside_.path() / "secret"), "secret");
}

// A folder of the name is swapped again and again with a link to a folder
// outside while names through it are opened, made, replaced and removed:
// whatever the moment, nothing outside is read, made or changed.
TEST_P(HostFilesTest, AFolderSwappedForALinkOutNeverLeadsOut) {
  fs::create_directory(work() / "Race");
  writeFile(work() / "Race" / "file.txt", "inside");
  writeFile(outside_.path() / "file.txt", "outside");
  // The link exists before the race starts, since exchanging two names needs both to be there.
  fs::create_directory_symlink(outside_.path(), work() / "swap");
  const std::string race = (work() / "Race").string(), swap = (work() / "swap").string();
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!stop.load()) {
      // RENAME_EXCHANGE swaps the two names in one step, so "Race" is at any moment either the
      // real folder or the link out, and never missing. A plain rename would leave gaps in which
      // names merely fail to be found.
      if (renameat2(AT_FDCWD, race.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
    }
  });
  int insideReads = 0, outsideReads = 0;
  const std::vector<uint8_t> bytes{'n', 'e', 'w'};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    // An open refused while the link is in place counts as neither kind of read; only a successful
    // one is sorted by its text.
    if (openCode("RACE\\FILE.TXT", R::kBelow, text) == 0)
      ++(text == "inside" ? insideReads : outsideReads);
    try {
      // Either call may be refused when the link is in place, so FileError is expected here. If
      // the removal is the one refused, MADE.BIN stays in the real folder and a later round
      // empties and reuses it.
      files_.create("RACE\\MADE.BIN", R::kBelow)->write(bytes);
      files_.remove("RACE\\MADE.BIN", R::kBelow);
    } catch (const FileError&) {
    }
    try {
      auto w = files_.replace("RACE\\FILE.TXT", R::kBelow);
      // The same text as the old file, so a read in a later round gives "inside" whether or not
      // this replacement was committed.
      w->write(std::vector<uint8_t>{'i', 'n', 's', 'i', 'd', 'e'});
      // The replacement holds the folder's descriptor, so the rename happens in the folder where
      // the new file was made, even if "Race" has been swapped since.
      w->commit();
    } catch (const FileError&) {
    }
  }
  // Must come before join(), or the swapping thread would never end.
  stop = true;
  swapper.join();
  // These two counts keep the test from passing idly: without a swap there was no race, and
  // without an inside read every open may simply have failed.
  EXPECT_GT(swaps.load(), 0);
  EXPECT_GT(insideReads, 0);
  EXPECT_EQ(outsideReads, 0);
  EXPECT_EQ(entriesOf(outside_.path()), (std::vector<std::string>{"file.txt", "secret"}));
  EXPECT_EQ(readFile(outside_.path() / "file.txt"), "outside");
}

TEST_P(HostFilesTest, AFileWithOtherHardLinksIsNeverWrittenInPlace) {
  writeFile(outside_.path() / "hard.txt", "outside");
  // The file now has two names and a link count of 2, which checkWritable refuses. Hard links
  // cannot cross file systems, so both temporary folders must lie on the same one.
  fs::create_hard_link(outside_.path() / "hard.txt", work() / "hl.txt");
  std::string text;
  // Reading does not look at the link count, so it still works.
  EXPECT_EQ(openCode("HL.TXT", R::kFolder, text), 0);
  EXPECT_EQ(text, "outside");
  EXPECT_EQ(codeOf([&] { files_.open("HL.TXT", A::kWrite, R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(codeOf([&] { files_.open("HL.TXT", A::kReadWrite, R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(codeOf([&] { files_.create("HL.TXT", R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(readFile(outside_.path() / "hard.txt"), "outside");
  // w replaces the name: the file's other name keeps the old contents.
  auto w = files_.replace("HL.TXT", R::kFolder);
  w->write(std::vector<uint8_t>{'n', 'e', 'w'});
  w->commit();
  EXPECT_EQ(readFile(work() / "hl.txt"), "new");
  EXPECT_EQ(readFile(outside_.path() / "hard.txt"), "outside");
}

// A file without write permission is read-only to DOS: not written, emptied
// or deleted, also when this process could (as root it could).
TEST_P(HostFilesTest, AReadOnlyFileIsRefusedForWritingAndDeleting) {
  writeFile(work() / "ro.txt", "keep");
  // The owner's write bit decides, not whether this process could open the file, so the result is
  // the same for root.
  fs::permissions(work() / "ro.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string text;
  EXPECT_EQ(openCode("RO.TXT", R::kFolder, text), 0);
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(codeOf([&] { files_.open("RO.TXT", A::kWrite, R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(codeOf([&] { files_.open("RO.TXT", A::kReadWrite, R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(codeOf([&] { files_.create("RO.TXT", R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(codeOf([&] { files_.replace("RO.TXT", R::kFolder); }), kDosAccessDenied);
  // POSIX itself would allow this, since deleting a name depends on the permissions of the folder;
  // the refusal comes from remove()'s own check.
  EXPECT_EQ(codeOf([&] { files_.remove("RO.TXT", R::kFolder); }), kDosAccessDenied);
  EXPECT_EQ(readFile(work() / "ro.txt"), "keep");
}

TEST_P(HostFilesTest, RemovingALinkRemovesTheLinkNotItsTarget) {
  // The target is relative to Sub, so inner.bin there is the file that must survive.
  fs::create_symlink("inner.bin", work() / "Sub" / "tolink");
  files_.remove("SUB\\TOLINK", R::kBelow);
  EXPECT_FALSE(fs::is_symlink(work() / "Sub" / "tolink"));
  EXPECT_EQ(readFile(work() / "Sub" / "inner.bin"), "inner");
  files_.remove("ALIAS", R::kFolder);
  EXPECT_FALSE(fs::is_symlink(work() / "alias"));
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "mixed");
}

TEST_P(HostFilesTest, DeviceNamesStandForDevicesInEveryFolder) {
  // Taken before any device is opened, so that a file made by mistake, such as "nul.txt", shows up
  // in the comparison at the end.
  const std::vector<std::string> before = entriesOf(work()), inSub = entriesOf(work() / "Sub");
  const std::vector<uint8_t> bytes{'x'};
  struct Case {
    const char* name;
    DosDevice device;
  };
  const Case cases[] = {
      {"NUL", DosDevice::kNul},
      {"nul", DosDevice::kNul},
      {"Nul.Txt", DosDevice::kNul},
      {"SUB\\NUL.DAT", DosDevice::kNul},
      {"CON", DosDevice::kConsole},
      {"con.bas", DosDevice::kConsole},
      {"sub/Con", DosDevice::kConsole},
      {"AUX", DosDevice::kRefused},
      {"prn.txt", DosDevice::kRefused},
      {"COM1", DosDevice::kRefused},
      {"com4.x", DosDevice::kRefused},
      {"LPT1", DosDevice::kRefused},
      {"SUB\\Lpt3.dat", DosDevice::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool refused = c.device == DosDevice::kRefused;
    const bool console = c.device == DosDevice::kConsole;
    for (A access : {A::kRead, A::kWrite, A::kReadWrite}) {
      std::unique_ptr<HostFile> f;
      EXPECT_EQ(codeOf([&] { f = files_.open(c.name, access, R::kBelow); }),
                refused ? kDosAccessDenied : 0);
      // A refused device leaves f null, and there is nothing more to ask of it.
      if (!f) continue;
      EXPECT_EQ(f->isConsole(), console);
      uint8_t buffer[4];
      EXPECT_EQ(f->read(buffer), 0u);  // NUL reads as empty
      // The full count comes back though nothing is kept; a smaller one would look like a full
      // disk. CON's object answers in the same way.
      EXPECT_EQ(f->write(bytes), 1u);
    }
    std::unique_ptr<HostFile> made;
    EXPECT_EQ(codeOf([&] { made = files_.create(c.name, R::kBelow); }),
              refused ? kDosAccessDenied : 0);
    if (made) {
      EXPECT_EQ(made->isConsole(), console);
    }
    std::unique_ptr<HostReplacement> w;
    EXPECT_EQ(codeOf([&] { w = files_.replace(c.name, R::kBelow); }),
              refused ? kDosAccessDenied : 0);
    if (w) {
      EXPECT_EQ(w->isConsole(), console);
      EXPECT_EQ(w->write(bytes), 1u);
      w->commit();
    }
    // Deleting is refused for NUL and CON as well, though both can be opened and created.
    EXPECT_EQ(codeOf([&] { files_.remove(c.name, R::kBelow); }), kDosAccessDenied);
  }
  // A device is named in a folder that exists only.
  EXPECT_EQ(codeOf([&] { files_.open("NOSUCH\\NUL", A::kRead, R::kBelow); }), kDosPathNotFound);
  EXPECT_EQ(entriesOf(work()), before);
  EXPECT_EQ(entriesOf(work() / "Sub"), inSub);
}

TEST(DosDeviceTest, OnlyTheDeviceNamesAreDevices) {
  // Rows near the edges of the rule: "nul." has an empty extension and is still NUL, "COM0" and
  // "COM5" lie just outside 1 to 4, "LPT4" just past 3, and "COM11" has a base of five characters
  // where a port has four. "NULL" and "XNUL" show that the whole base has to match.
  const std::pair<const char*, DosDevice> cases[] = {
      {"NUL", DosDevice::kNul},         {"nul.", DosDevice::kNul},
      {"CON.A.B", DosDevice::kConsole}, {"COM2", DosDevice::kRefused},
      {"com3", DosDevice::kRefused},    {"LPT2.X", DosDevice::kRefused},
      {"COM5", DosDevice::kNone},       {"COM0", DosDevice::kNone},
      {"LPT4", DosDevice::kNone},       {"LPT0", DosDevice::kNone},
      {"COM", DosDevice::kNone},        {"NULL", DosDevice::kNone},
      {"CONS.TXT", DosDevice::kNone},   {"XNUL", DosDevice::kNone},
      {"COM11", DosDevice::kNone},      {"AUX1", DosDevice::kNone},
      {"PRN", DosDevice::kRefused},     {"", DosDevice::kNone},
  };
  for (auto [name, device] : cases) EXPECT_EQ(deviceOf(name), device) << name;
}

// A FIFO (or any file that is no ordinary file) is refused at once: an open
// that waited for a writer would hang the session for good.
TEST_P(HostFilesTest, SpecialFilesAreRefusedWithoutWaiting) {
  // Asserted, because without the FIFO the checks below would get file not found and say nothing
  // about special files.
  ASSERT_EQ(mkfifo((work() / "pipe").c_str(), 0666), 0);
  fs::create_symlink("pipe", work() / "topipe");
  for (const char* name : {"PIPE", "TOPIPE"}) {
    for (A access : {A::kRead, A::kWrite, A::kReadWrite}) {
      // The refusal comes from the status read in place(), before the FIFO is opened, so no open
      // can block. Through "TOPIPE" the link is followed first and the status is the FIFO's.
      EXPECT_EQ(codeOf([&] { files_.open(name, access, R::kFolder); }), kDosAccessDenied) << name;
    }
    EXPECT_EQ(codeOf([&] { files_.create(name, R::kFolder); }), kDosAccessDenied) << name;
    EXPECT_EQ(codeOf([&] { files_.replace(name, R::kFolder); }), kDosAccessDenied) << name;
  }
  // Only "PIPE" is tried: remove() does not follow links, so "TOPIPE" would succeed and delete the
  // link.
  EXPECT_EQ(codeOf([&] { files_.remove("PIPE", R::kFolder); }), kDosAccessDenied);
  EXPECT_TRUE(fs::is_fifo(work() / "pipe"));
}

TEST_P(HostFilesTest, AReplacementTakesTheOldFilesPlaceOnlyWhenCommitted) {
  writeFile(work() / "prog.bin", "old");
  // Mode 0640 is unlike the 0666 asked for a new file, so the check after the commit shows that
  // the old permissions were carried over.
  fs::permissions(work() / "prog.bin",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::vector<std::string> before = entriesOf(work());
  const std::vector<uint8_t> bytes{'n', 'e', 'w'};
  {
    // Lives only to the end of this block; its destructor runs there without a commit and must
    // delete the file it wrote beside the old one.
    auto dropped = files_.replace("PROG.BIN", R::kFolder);
    EXPECT_EQ(dropped->write(bytes), 3u);
    // The bytes went to the other file, so the old one still reads as before while the replacement
    // is open.
    EXPECT_EQ(readFile(work() / "prog.bin"), "old");
  }
  EXPECT_EQ(readFile(work() / "prog.bin"), "old");
  EXPECT_EQ(entriesOf(work()), before);  // nothing left beside it
  auto w = files_.replace("PROG.BIN", R::kFolder);
  w->write(bytes);
  w->commit();
  EXPECT_EQ(readFile(work() / "prog.bin"), "new");
  EXPECT_EQ(fs::status(work() / "prog.bin").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entriesOf(work()), before);
  // Through a link inside the folder the file it points at is replaced, and
  // the link stays.
  w = files_.replace("ALIAS", R::kFolder);
  // Assigning to w destroyed the earlier replacement; since it was committed, its destructor
  // deletes nothing.
  w->write(bytes);
  w->commit();
  EXPECT_TRUE(fs::is_symlink(work() / "alias"));
  EXPECT_EQ(readFile(work() / "Mixed.TXT"), "new");
  w = files_.replace("SUB\\NEW.BIN", R::kBelow);
  // Committed without a write, for a name that did not exist: the result is an empty file, spelled
  // in lower case like one made by create().
  w->commit();
  EXPECT_EQ(readFile(work() / "Sub" / "new.bin"), "");
}

// The two resolvers must give the same results throughout. Where the kernel has no openat2,
// kKernel falls back to the walk, so both runs then test the same code.
INSTANTIATE_TEST_SUITE_P(Resolvers, HostFilesTest,
                         ::testing::Values(FolderFiles::Resolver::kKernel,
                                           FolderFiles::Resolver::kWalk),
                         [](const ::testing::TestParamInfo<FolderFiles::Resolver>& info) {
                           // Becomes the end of the test's name, so a failure shows which resolver
                           // it belongs to.
                           return info.param == FolderFiles::Resolver::kKernel ? "Kernel" : "Walk";
                         });

TEST(NoHostFilesTest, RefusesEveryName) {
  NoHostFiles none;
  // "x" is a well-formed DOS name, so the refusal cannot come from the rules for names.
  EXPECT_THROW(none.open("x", HostFiles::Access::kRead, HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(none.create("x", HostFiles::Reach::kFolder), FileError);
  EXPECT_THROW(none.remove("x", HostFiles::Reach::kFolder), FileError);
}

}  // namespace
}  // namespace dbg
