// A full disk while each file of a run is written. The run's current folder is
// a small tmpfs mounted inside the test's own folder, sized so that every file
// before the one under test fits and that one does not. Needs root (mount);
// elsewhere each test says it was skipped and why.
#include <gtest/gtest.h>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

enum class Phase { kScript, kListing, kInstructions, kHex, kLoader, kNone };

struct DiskCase {
  const char* name;
  Phase full;  // the file that does not fit; kNone: everything fits
  int code;    // what the trap reports; 0: the run converts
};

class FullDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(FullDisk, ReportsTheErrorAndLosesNothing) {
  const DiskCase c = GetParam();
  const std::string script = fault::expectedScript(fault::kSourceLines);
  const fault::RunModel m = fault::modelFor(fault::kSourceLines, fault::debugListing(script));
  ASSERT_EQ(m.hex, fault::kSourceHex) << "the model of the run no longer fits debug";

  // The files already there: a filler page (so the tmpfs is never sized 0,
  // which means unlimited), the source and an older destination.
  const std::string filler(getpagesize(), 'f');
  long pages = fault::pagesFor(filler.size()) + fault::pagesFor(fault::kSource.size()) +
               fault::pagesFor(fault::kOldDest.size());
  const std::string* files[] = {&m.script, &m.listing, &m.instructions, &m.hex, &m.loader};
  for (int i = 0; i < 5; ++i) {
    if (static_cast<int>(c.full) == i) {
      pages += fault::pagesFor(files[i]->size()) - 1;
      break;
    }
    pages += fault::pagesFor(files[i]->size());
  }

  World w;
  const fs::path disk = w.root() / "disk";
  if (std::string why = w.mountSmallDisk(disk, pages); !why.empty()) GTEST_SKIP() << why;
  blackbox::writeFile(disk / "filler", filler);
  blackbox::writeFile(disk / "prog.asm", fault::kSource);
  blackbox::writeFile(disk / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(disk);

  // "y" answers the question about the older destination when it is reached.
  const auto r = w.hexweld({"prog", "out"}, "y", disk);

  if (c.code == 0) {
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Done!"), std::string::npos) << r.out;
    EXPECT_EQ(blackbox::readFile(disk / "out.bas"), m.loader);
    EXPECT_EQ(blackbox::readFile(disk / "prog.asm"), fault::kSource);
    EXPECT_TRUE(fault::tempFilesIn(disk).empty());
    return;
  }
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(fault::trapLine(c.code)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Deleting temporary files...\r\nDone!\r\n"), std::string::npos) << r.out;
  // Nothing lost, nothing left: the folder holds what it held before.
  EXPECT_EQ(fault::snapshot(disk), before) << "now:\n" << fault::describe(fault::snapshot(disk));
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, FullDisk,
    ::testing::Values(DiskCase{"Script", Phase::kScript, 61},
                      // The debugger cannot write its listing: an empty listing.
                      DiskCase{"Listing", Phase::kListing, 62},
                      DiskCase{"InstructionFile", Phase::kInstructions, 61},
                      DiskCase{"HexFile", Phase::kHex, 61}, DiskCase{"Loader", Phase::kLoader, 61},
                      DiskCase{"EverythingFits", Phase::kNone, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A listing cut by the full disk in the middle of an instruction's byte column:
// the cut line is no machine code (or the instruction lines run out before
// lineCount + 1 of them are read), so no loader with part of an instruction
// is written.
// The stand-in debugger writes a listing longer than the room left, then
// frees a reserve file, so the files after it have room again.
TEST(FullDiskListing, CutInsideAnInstructionLineIsNotConverted) {
  const std::size_t page = getpagesize();
  const std::string tail =
      "-u0\r\n"
      "0B3C:0000 B83412        MOV     AX,1234\r\n"
      "0B3C:0003 89C3          MOV     BX,AX\r\n"
      "0B3C:0005 C";
  // Echo lines before the first "-u" line are never looked at: they move the
  // page boundary into the line of the third instruction ("CB" of RETF).
  std::string head = "-a0\r\n";
  while (page - tail.size() - head.size() > 100) head += std::string(98, 'x') + "\r\n";
  head += std::string(page - tail.size() - head.size() - 2, 'x') + "\r\n";
  ASSERT_EQ(head.size() + tail.size(), page);
  const std::string listing =
      head + tail + "B            RETF\r\n0B3C:0006 0000 ADD [BX+SI],AL\r\n-q\r\n";

  World w;
  const fs::path disk = w.root() / "disk";
  // Filler, source, script, one page of listing and a reserve of two pages.
  const long pages = 1 + fault::pagesFor(fault::kSource.size()) +
                     fault::pagesFor(fault::expectedScript(fault::kSourceLines).size()) + 1 + 2;
  if (std::string why = w.mountSmallDisk(disk, pages); !why.empty()) GTEST_SKIP() << why;
  blackbox::writeFile(disk / "filler", std::string(page, 'f'));
  blackbox::writeFile(disk / "prog.asm", fault::kSource);
  fault::Snapshot before = fault::snapshot(disk);
  blackbox::writeFile(disk / "reserve", std::string(2 * page, 'r'));
  blackbox::writeFile(w.root() / "listing.txt", listing);
  w.fakeDebugger("cat >/dev/null\ncat '" + (w.root() / "listing.txt").string() +
                 "'\nrm -f reserve\n");

  const auto r = w.hexweld({"prog", "out"}, "", disk);
  EXPECT_EQ(r.status, 1) << r.out;
  // Either the cut line is reported as no machine code, or the lines run out.
  EXPECT_TRUE(r.out.find("DEBUG listed no machine code in: 0B3C:0005 C\r\n") != std::string::npos ||
              r.out.find(fault::trapLine(62)) != std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Creating .BAS file"), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(disk), before) << "now:\n" << fault::describe(fault::snapshot(disk));
}

// A read-only file system: the first file of the run cannot be created.
TEST(ReadOnlyFileSystem, RefusesTheFirstFileAndLosesNothing) {
  World w;
  const fs::path disk = w.root() / "disk";
  if (std::string why = w.mountSmallDisk(disk, 16); !why.empty()) GTEST_SKIP() << why;
  blackbox::writeFile(disk / "prog.asm", fault::kSource);
  blackbox::writeFile(disk / "out.bas", fault::kOldDest);
  if (std::string why = w.remountReadOnly(disk); !why.empty()) GTEST_SKIP() << why;
  const fault::Snapshot before = fault::snapshot(disk);

  const auto r = w.hexweld({"prog", "out"}, "y", disk);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(fault::trapLine(70)), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(disk), before);
}

// debug's w where the new file does not fit: the old file stays whole, nothing
// is left beside it, and the session says so with DEBUG's message and goes on.
// The script writes 3000h bytes over a 500-byte prog.bin.
const char kWriteScript[] = "f 100 l 3000 41\nr cx\n3000\nn prog.bin\nw\nq\n";
const char kWriteFails[] = "-w\r\nWriting 3000 bytes\r\nInsufficient space on disk\r\n-q\r\n";

blackbox::RunResult runDebugIn(const fs::path& cwd, std::vector<std::string> args,
                               const std::string& input) {
  blackbox::RunOptions opt;
  opt.cwd = cwd;
  opt.stdinBytes = input;
  args.insert(args.begin(), "20");
  return blackbox::run("/usr/bin/timeout", args, opt);
}

TEST(DebugWrite, AFileSizeLimitFailsTheWriteAndLeavesTheOldFile) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  World w;
  blackbox::writeFile(w.work() / "prog.bin", std::string(500, 'o'));
  const fault::Snapshot before = fault::snapshot(w.work());
  const auto r =
      runDebugIn(w.work(), {"/usr/bin/prlimit", "--fsize=1024", DEBUG_BIN}, kWriteScript);
  EXPECT_EQ(r.status, 0) << r.out;  // not ended by SIGXFSZ
  EXPECT_NE(r.out.find(kWriteFails), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
}

TEST(DebugWrite, AFullDiskFailsTheWriteAndLeavesTheOldFile) {
  World w;
  const fs::path disk = w.root() / "disk";
  if (std::string why = w.mountSmallDisk(disk, 2); !why.empty()) GTEST_SKIP() << why;
  blackbox::writeFile(disk / "prog.bin", std::string(500, 'o'));
  const fault::Snapshot before = fault::snapshot(disk);
  const auto r = runDebugIn(disk, {DEBUG_BIN}, kWriteScript);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(kWriteFails), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(disk), before) << fault::describe(fault::snapshot(disk));
}

// In a folder that takes no new file, w writes the old file in place, but
// never one that has other hard links. Run as an ordinary user, whom the
// folder's permissions stop (as root, through setpriv).
TEST(DebugWrite, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyForASingleLink) {
  World w;
  std::vector<std::string> debug{DEBUG_BIN};
  if (geteuid() == 0) {
    if (!w.runUnprivileged()) GTEST_SKIP() << "setpriv is not installed";
    debug = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", DEBUG_BIN};
  }
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                       fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  blackbox::writeFile(w.work() / "prog.bin", std::string(500, 'o'));
  blackbox::writeFile(w.root() / "other.bin", "other");
  fs::create_hard_link(w.root() / "other.bin", w.work() / "hl.bin");
  fs::permissions(w.work() / "prog.bin", rw);
  fs::permissions(w.root() / "other.bin", rw);
  fs::permissions(w.work(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const auto r =
      runDebugIn(w.work(), debug, "e 100 'new'\nr cx\n3\nn prog.bin\nw\nn hl.bin\nw\nq\n");
  fs::permissions(w.work(), fs::perms::owner_all);
  EXPECT_NE(r.out.find("-n prog.bin\r\n-w\r\nWriting 0003 bytes\r\n-n hl.bin\r\n-w\r\n"
                       "Access denied\r\n-q\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.bin"), "new");
  EXPECT_EQ(blackbox::readFile(w.root() / "other.bin"), "other");
}

// Output that cannot be written is a failed run: debug's status says so.
TEST(DebugOutput, AnUnwritableOutputEndsWithStatus1) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  World w;
  for (const char* input : {"a\nnop\n\nu100 l1\nq\n", "d 0 l 8000\nq\n"}) {
    const auto r =
        runDebugIn(w.work(), {"/bin/sh", "-c", "exec \"$0\" >/dev/full", DEBUG_BIN}, input);
    EXPECT_EQ(r.status, 1) << input;
  }
  const auto fine = runDebugIn(w.work(), {"/bin/sh", "-c", "exec \"$0\" >/dev/null", DEBUG_BIN},
                               "d 0 l 8000\nq\n");
  EXPECT_EQ(fine.status, 0);
  // The help, and --call's values of a routine that breaks no rule.
  blackbox::writeFile(w.work() / "r.asm", "push bp\nmov bp,sp\npop bp\nretf 2\n");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"--help"}, {"--call", "r.asm", "n%=5"}}) {
    std::vector<std::string> args{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", DEBUG_BIN};
    args.insert(args.end(), words.begin(), words.end());
    EXPECT_EQ(runDebugIn(w.work(), args, "").status, 1) << words[0];
    args[2] = "exec \"$0\" \"$@\" >/dev/null";
    EXPECT_EQ(runDebugIn(w.work(), args, "").status, 0) << words[0];
  }
}

}  // namespace
