// Faults in the names and folders of a run: read-only and missing folders, a
// destination that is a folder, an unreadable source, names that are the
// temporary files', and symbolic links planted under the temporary names.
// Each run is in a fresh folder; each test checks the message or error code
// and that nothing is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "case_name.h"
#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kLoader = fault::expectedLoader(fault::kSourceHex);

// The run ended by the trap with `code` and went through the clean-up.
void expectTrapped(const blackbox::RunResult& r, int code) {
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(fault::trappedCode(r.out), code) << r.out;
  EXPECT_NE(r.out.find("Deleting temporary files...\r\nDone!\r\n"), std::string::npos) << r.out;
}

// ---- folders and permissions ----

struct FolderCase {
  const char* name;
  std::vector<std::string> args;
  // Prepares the work folder (source prog.asm is there already).
  void (*prepare)(const fs::path& work);
  int code;
  bool unprivileged;  // the case needs permissions that bite
};

class Folders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(Folders, ReportTheErrorAndLoseNothing) {
  const FolderCase c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  c.prepare(w.work());
  if (c.unprivileged && !w.runUnprivileged())
    GTEST_SKIP() << "cannot run hexweld as an unprivileged user here";
  const fault::Snapshot before = fault::snapshot(w.work());
  std::map<std::string, fault::Snapshot> inner;
  for (const auto& e : fs::directory_iterator(w.work()))
    if (e.is_directory() && !e.is_symlink()) inner[e.path().filename()] = fault::snapshot(e.path());

  const auto r = w.hexweld(c.args, "y");

  expectTrapped(r, c.code);
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
  for (const auto& [name, snap] : inner)
    EXPECT_EQ(fault::snapshot(w.work() / name), snap) << "inside " << name;
}

void nothing(const fs::path&) {}
void readOnlyFolder(const fs::path& work) {
  fs::create_directory(work / "ro");
  blackbox::writeFile(work / "ro" / "keep.txt", "kept\r\n");
  fs::permissions(work / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
}
void destinationFolder(const fs::path& work) {
  fs::create_directory(work / "out.bas");
  blackbox::writeFile(work / "out.bas" / "inside.txt", "kept\r\n");
}
void unreadableSource(const fs::path& work) { fs::permissions(work / "prog.asm", fs::perms::none); }
void sourceFolder(const fs::path& work) { fs::create_directory(work / "src.asm"); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Folders,
    ::testing::Values(
        // The destination's folder does not exist: the loader cannot be written.
        FolderCase{"MissingDestinationFolder", {"prog", "nodir/out"}, nothing, 76, false},
        // The source's folder does not exist: the source check cannot look.
        FolderCase{"MissingSourceFolder", {"nodir/prog", "out"}, nothing, 76, false},
        FolderCase{"MissingFolderBackslash", {"prog", "nodir\\out"}, nothing, 76, false},
        FolderCase{"DestinationIsAFolder", {"prog", "out"}, destinationFolder, 75, false},
        FolderCase{"SourceIsAFolder", {"src", "out"}, sourceFolder, 75, false},
        FolderCase{"ReadOnlyDestinationFolder", {"prog", "ro/out"}, readOnlyFolder, 75, true},
        FolderCase{"UnreadableSource", {"prog", "out"}, unreadableSource, 75, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The current folder is read-only: the first temporary file cannot be made.
TEST(ReadOnlyCurrentFolder, RefusesTheFirstFileAndLosesNothing) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  if (!w.runUnprivileged()) GTEST_SKIP() << "cannot run hexweld as an unprivileged user here";
  fs::permissions(w.work(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  const fault::Snapshot before = fault::snapshot(w.work());

  const auto r = w.hexweld({"prog", "out"}, "y");

  expectTrapped(r, 75);
  EXPECT_EQ(fault::snapshot(w.work()), before);
}

// ---- names that are the temporary files' ----

struct TempNameCase {
  std::vector<std::string> args;
  const char* onDisk;  // a file of this spelling exists in the work folder
  const char* named;   // the temporary file the message names
};

class TemporaryNames : public ::testing::TestWithParam<TempNameCase> {};

TEST_P(TemporaryNames, AreRefusedBeforeAnythingIsWritten) {
  const TempNameCase c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / c.onDisk, fault::kSource);
  const fault::Snapshot before = fault::snapshot(w.work());

  const auto r = w.hexweld(c.args, "y");

  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Cannot use " + std::string(c.named) +
                       ": it is one of HEXWELD's temporary files!\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Deleting temporary files"), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(w.work()), before);
}

INSTANTIATE_TEST_SUITE_P(
    AnyLetterCase, TemporaryNames,
    ::testing::Values(TempNameCase{{"whoops.tmp", "out"}, "whoops.tmp", "whoops.tmp"},
                      TempNameCase{{"WHOOPS.TMP", "out"}, "Whoops.Tmp", "whoops.tmp"},
                      TempNameCase{{"prog", "Hey!.TMP"}, "hey!.tmp", "hey!.tmp"},
                      TempNameCase{{"prog", "hey!.tmp"}, "HEY!.TMP", "hey!.tmp"},
                      TempNameCase{{"$!TEMP!$.A2H", "out"}, "$!temp!$.a2h", "$!temp!$.a2h"},
                      TempNameCase{{"prog", "!$Temp$!.A2h"}, "!$TEMP$!.A2H", "!$temp$!.a2h"},
                      // The same file named through the current folder.
                      TempNameCase{{"./whoops.tmp", "out"}, "whoops.tmp", "whoops.tmp"},
                      TempNameCase{{"prog", ".\\HEY!.tmp"}, "hey!.tmp", "hey!.tmp"},
                      // A destination that does not exist yet is refused too.
                      TempNameCase{{"prog", "$!temp!$.a2h"}, "unrelated.txt", "$!temp!$.a2h"}),
    [](const auto& info) {
      return testtext::caseName(info.param.args[0] + " " + info.param.args[1], info.index);
    });

// A temporary name in another folder is refused as well: a run converting
// in that folder has its own files under that name, whatever the current
// folder of this run is. Nothing is made or deleted anywhere.
TEST(TemporaryNames, InAnotherFolderAreRefusedToo) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  World w;
  fs::create_directory(w.work() / "sub");
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "sub" / "whoops.tmp", fault::kSource);
  const std::string absolute = (w.work() / "sub" / "HEY!.TMP").string();
  const Case cases[] = {
      {{"sub/whoops.tmp", "sub/out"}, "whoops.tmp"},
      {{"prog", "sub/hey!.tmp"}, "hey!.tmp"},
      {{"prog", "sub\\$!TEMP!$.A2H"}, "$!temp!$.a2h"},
      {{"prog", "sub\\missing\\!$temp$!.a2h"}, "!$temp$!.a2h"},
      {{"prog", absolute}, "hey!.tmp"},
  };
  const fault::Snapshot work = fault::snapshot(w.work());
  const fault::Snapshot sub = fault::snapshot(w.work() / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = w.hexweld(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Cannot use " + std::string(c.named) +
                         ": it is one of HEXWELD's temporary files!\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(fault::snapshot(w.work()), work);
    EXPECT_EQ(fault::snapshot(w.work() / "sub"), sub);
  }
}

// The run that made a temporary name elsewhere into its destination wrote
// "CLS" into another run's hex file: that run converts its own code now.
TEST(TemporaryNames, InAFolderWhereARunConvertsAreLeftToThatRun) {
  World w;
  const fs::path other = w.root() / "other";
  fs::create_directory(other);
  blackbox::writeFile(other / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "mine.asm", "retf\r\n");
  fault::Event started(w.root() / "started");
  fault::Gate go(w.root() / "go");
  // The stand-in lists the real debugger's output, after the other run has
  // had its go.
  w.fakeDebugger("echo > '" + started.path().string() + "'\ncat '" + go.path().string() +
                 "' >/dev/null\nexec '" + DEBUG_BIN + "'\n");
  blackbox::RunOptions opt;
  opt.cwd = other;
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";
  pid_t converting = fork();
  ASSERT_GE(converting, 0);
  if (converting == 0) {
    const auto r = blackbox::run(HEXWELD_BIN, {"prog", "out"}, opt);
    _exit(r.status);
  }
  ASSERT_TRUE(started.wait()) << "the other run never started its debugger";
  const auto r = w.hexweld({"mine", (other / "whoops.tmp").string()});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Cannot use whoops.tmp"), std::string::npos) << r.out;
  go.open();
  int status = 0;
  ASSERT_EQ(waitpid(converting, &status, 0), converting);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(blackbox::readFile(other / "out.bas"), kLoader);
  EXPECT_TRUE(fault::tempFilesIn(other).empty());
}

// ---- symbolic links under the temporary names ----

// The temporary files in the order of fault::kTempFiles, by their role.
const char* const kTempRoles[] = {"HexFile", "ScriptFile", "ListingFile", "InstructionFile"};

class PlantedLink : public ::testing::TestWithParam<std::string> {};

// A link under a temporary name, pointing at a file that must stay intact,
// is never written through: the run fails with an error from the table.
TEST_P(PlantedLink, IsNeverWrittenThrough) {
  const std::string temp = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.root() / "victim.txt", "must stay intact\r\n");
  fs::create_symlink(w.root() / "victim.txt", w.work() / temp);

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(blackbox::readFile(w.root() / "victim.txt"), "must stay intact\r\n") << r.out;
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(fault::trappedCode(r.out), 75) << r.out;
  EXPECT_FALSE(fs::exists(w.work() / "out.bas")) << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), fault::kSource);
  // No temporary file of the run is left (the planted link may be).
  for (const auto& name : fault::tempFilesIn(w.work()))
    EXPECT_TRUE(fs::is_symlink(w.work() / name)) << name << " left behind";
}

// A dangling link: following it would create a file elsewhere.
TEST_P(PlantedLink, DanglingCreatesNothingElsewhere) {
  const std::string temp = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  fs::create_symlink(w.root() / "created-through-link", w.work() / temp);

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_FALSE(fs::exists(w.root() / "created-through-link")) << r.out;
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(fs::exists(w.work() / "out.bas")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(EachTemporaryFile, PlantedLink, ::testing::ValuesIn(fault::kTempFiles),
                         [](const auto& info) { return std::string(kTempRoles[info.index]); });

// A hard link under a temporary name (another name of a file that must stay
// intact): the left-over name is replaced, the file's other name keeps its
// bytes. The run may convert, but never through the shared file.
TEST_P(PlantedLink, HardLinkedFileKeepsItsBytes) {
  const std::string temp = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.root() / "victim.txt", "must stay intact\r\n");
  fs::create_hard_link(w.root() / "victim.txt", w.work() / temp);

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(blackbox::readFile(w.root() / "victim.txt"), "must stay intact\r\n") << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), fault::kSource);
  if (r.status == 0) {
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
  } else {
    EXPECT_GT(fault::trappedCode(r.out), 0) << r.out;
    EXPECT_FALSE(fs::exists(w.work() / "out.bas")) << r.out;
  }
}

// A link under the temporary name in other letters is found by the
// case-insensitive lookup and must not be written through either.
TEST(PlantedLink, InOtherLettersIsNeverWrittenThrough) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.root() / "victim.txt", "must stay intact\r\n");
  fs::create_symlink(w.root() / "victim.txt", w.work() / "WHOOPS.TMP");

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(blackbox::readFile(w.root() / "victim.txt"), "must stay intact\r\n") << r.out;
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(fs::exists(w.work() / "out.bas")) << r.out;
}

// The destination itself may be a link: replacing it writes a complete loader
// in its place and never a part of one into the file it pointed at.
TEST(DestinationLink, IsReplacedWholeOrNotAtAll) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.root() / "old.bas", fault::kOldDest);
  fs::create_symlink(w.root() / "old.bas", w.work() / "out.bas");

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(r.status, 0) << r.out;
  const auto now = blackbox::readFile(w.work() / "out.bas");
  const auto old = blackbox::readFile(w.root() / "old.bas");
  EXPECT_EQ(now, kLoader);
  EXPECT_TRUE(old == fault::kOldDest || old == kLoader) << *old;
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

}  // namespace

// ---- the destination ----

// A read-only destination is refused with 75 and keeps its contents, also
// when the folder would allow replacing it (and also for root, who could).
TEST(ReadOnlyDestination, IsRefusedAndKept) {
  for (const bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "unprivileged" : "as started");
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    fs::permissions(w.work() / "out.bas",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (unprivileged && !w.runUnprivileged())
      GTEST_SKIP() << "cannot run hexweld as an unprivileged user here";
    const fault::Snapshot before = fault::snapshot(w.work());

    const auto r = w.hexweld({"prog", "out"}, "y");

    expectTrapped(r, 75);
    EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
    EXPECT_EQ(fs::status(w.work() / "out.bas").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

// A hex string past the 32,767-character limit cannot be read back (error 5):
// the older destination stays as it was and no part of a loader is left.
TEST(HexStringPastTheLimit, KeepsTheDestination) {
  World w;
  // Six bytes (twelve digits) per line: 2,740 lines make 32,880 digits.
  std::string source;
  for (int i = 0; i < 2740; ++i) source += "mov word [1234],5678\r\n";
  blackbox::writeFile(w.work() / "prog.asm", source);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());

  const auto r = w.hexweld({"prog", "out"}, "y");

  expectTrapped(r, 5);
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
}

// The current folder turns read-only while the debugger runs (the stand-in
// takes the write permission away): the instruction file cannot be made (75),
// and the clean-up cannot delete the temporary files either, a failure inside
// the trap, which ends in the last-resort report. No destination appears and
// the source is untouched.
TEST(FolderTurnsReadOnly, EndsInTheLastResortReport) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  if (!w.runUnprivileged()) GTEST_SKIP() << "cannot run hexweld as an unprivileged user here";
  if (geteuid() == 0) {
    ASSERT_EQ(chown(w.work().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((w.work() / "prog.asm").c_str(), 65534, 65534), 0);
  }
  w.fakeDebugger(
      "cat >/dev/null\n"
      "printf -- '-u0\\r\\n0B3C:0000 B83412        MOV     AX,1234\\r\\n-q\\r\\n'\n"
      "chmod 555 .\n");

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(r.status, 1) << r.out;
  const std::string report =
      "Deleting temporary files...\r\n\r\n"
      "Path/File access error in line 0 of module HEXWELD  at address ";
  const std::size_t at = r.out.find(report);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(fault::trappedCode(r.out), 75) << r.out;
  // Then the location, four and four upper-case hexadecimal digits, and CR LF.
  const std::string location = r.out.substr(at + report.size());
  ASSERT_EQ(location.size(), 11u) << location;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(location[i])) &&
                !std::islower(static_cast<unsigned char>(location[i])))
        << location;
  EXPECT_EQ(location.substr(4, 1) + location.substr(9), ":\r\n");
  EXPECT_FALSE(fs::exists(w.work() / "out.bas"));
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), fault::kSource);
}

// Too few file descriptors for the run's files: the open that fails is
// reported (67 for a file to write, 53 for one to read) and nothing is lost.
// The limits are tried upwards from where the program can start at all (the
// descriptors it inherits and its libraries need some); each run either
// converts completely or is trapped with one of those codes.
TEST(TooManyOpenFiles, IsReportedAndNothingIsLost) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  int trapped = 0;
  for (int limit = 3; limit <= 16; ++limit) {
    SCOPED_TRACE(limit);
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    const fault::Snapshot before = fault::snapshot(w.work());
    blackbox::RunOptions opt;
    opt.cwd = w.work();
    opt.stdinBytes = "y";
    opt.env["COMSPEC"] = std::nullopt;
    opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";
    // In a sanitizer build the leak check at exit needs descriptors of its
    // own and waits for ever without them; it is not what this test is about.
    const char* asan = std::getenv("ASAN_OPTIONS");
    opt.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";

    // Under a time limit, so that a hang shows as a failure (status 124).
    const auto r = blackbox::run(
        "/usr/bin/timeout",
        {"60", "/usr/bin/prlimit", "--nofile=" + std::to_string(limit), HEXWELD_BIN, "prog", "out"},
        opt);

    if (r.status == 127 && r.out.find("error while loading shared libraries") != std::string::npos)
      continue;  // too few to start the program at all
    if (r.status == 0) {
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
      EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
      break;  // enough from here on
    }
    ++trapped;
    EXPECT_EQ(r.status, 1) << r.out;
    const int code = fault::trappedCode(r.out);
    EXPECT_TRUE(code == 67 || code == 53) << r.out;
    EXPECT_NE(r.out.find("Deleting temporary files...\r\nDone!\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
  }
  EXPECT_GT(trapped, 0) << "no limit made an open fail";
}
