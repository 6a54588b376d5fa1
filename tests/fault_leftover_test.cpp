// What earlier or other runs left in a folder: a listing from a run that
// ended at the question, the temporary files of a run converting right now,
// a replacement left by a run that was killed. None of it is ever taken for
// this run's, and none of it that belongs to a live run is deleted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kLoader = fault::expectedLoader(fault::kSourceHex);

// The listing a run of other code leaves when it ends at the question.
std::string otherListing() {
  return fault::debugListing(fault::expectedScript({"mov cx,5555", "int 3", "retf"}));
}

// An interpreter that runs nothing (or cannot run "/C") writes no listing:
// the old one is gone before it runs, so the run fails with 53 and writes
// no loader, however well the old listing would fit.
TEST(StaleListing, IsNeverReadAsThisRunsOwn) {
  for (const char* interpreter : {"/bin/true", "/bin/false", "/bin/sh"}) {
    SCOPED_TRACE(interpreter);
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    blackbox::writeFile(w.work() / "!$temp$!.a2h", otherListing());
    w.setEnv("COMSPEC", interpreter);

    const auto r = w.hexweld({"prog", "out"}, "y");

    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(fault::trappedCode(r.out), 53) << r.out;
    EXPECT_EQ(r.out.find("Done!\r\n\r\n") + 9, r.out.size()) << r.out;
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
    EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

// The same listing left behind, with a debugger that writes a listing of its
// own: this run's code is converted.
TEST(StaleListing, IsReplacedByTheDebuggersListing) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "!$temp$!.a2h", otherListing());
  const auto r = w.hexweld({"prog", "out"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

// A run that ends before it takes the folder (a source that is a folder, a
// bad name, a missing folder) deletes nothing: the files there are those of
// the run converting in the folder, which then converts its own code.
TEST(EarlyFailure, LeavesTheTemporaryFilesOfTheRunInTheFolder) {
  struct Case {
    std::vector<std::string> args;
    int code;
  };
  const Case cases[] = {
      {{"folder", "x"}, 75},
      {{"bad+name", "x"}, 64},
      {{"missing\\prog", "x"}, 76},
  };
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  fs::create_directory(w.work() / "folder.asm");
  fault::Event started(w.root() / "started");
  fault::Gate go(w.root() / "go");
  w.fakeDebugger("echo > '" + started.path().string() + "'\ncat '" + go.path().string() +
                 "' >/dev/null\nexec '" + DEBUG_BIN + "'\n");
  fault::Running converting(w, {"prog", "out"}, "");
  ASSERT_TRUE(started.wait()) << "the converting run never started its debugger";
  const fault::Snapshot during = fault::snapshot(w.work());
  ASSERT_EQ(fault::tempFilesIn(w.work()).size(), 3u) << fault::describe(during);

  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto r = w.hexweld(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(fault::trappedCode(r.out), c.code) << r.out;
    EXPECT_EQ(fault::snapshot(w.work()), during) << r.out;
  }
  go.open();
  EXPECT_EQ(converting.wait(), 0) << converting.output();
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

// A folder that cannot be read (write and search permission only) is locked
// through a hidden lock file in it, which stays: runs there still take turns
// and each converts its own code. (Names there are found only as spelled: the
// command line is upper-cased, so the files are "A.asm" and "A.bas".)
TEST(UnreadableFolder, IsLockedThroughALockFile) {
  World w;
  if (!w.runUnprivileged()) GTEST_SKIP() << "cannot run hexweld as an unprivileged user here";
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  blackbox::writeFile(w.work() / "A.asm", "mov ax,1111\r\nretf\r\n");
  blackbox::writeFile(w.work() / "B.asm", "mov bx,2222\r\nretf\r\n");
  ASSERT_EQ(chown(w.work().c_str(), 65534, 65534), 0);
  fs::permissions(w.work(), fs::perms::owner_write | fs::perms::owner_exec |
                                fs::perms::group_write | fs::perms::group_exec |
                                fs::perms::others_write | fs::perms::others_exec);
  const std::map<std::string, std::string> loaders = {
      {"a.bas", fault::expectedLoader("B81111CB0000")},
      {"b.bas", fault::expectedLoader("BB2222CB0000")}};
  const std::string as = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                         std::string(HEXWELD_BIN) + "'";
  const std::string both = as + " a a >/dev/null 2>&1 & " + as + " b b >/dev/null 2>&1 & wait";
  blackbox::RunOptions opt;
  opt.cwd = w.work();
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    blackbox::run("/bin/sh", {"-c", both}, opt);
    for (const auto& [name, loader] : loaders) {
      EXPECT_EQ(blackbox::readFile(w.work() / name), loader) << name;
      fs::remove(w.work() / name);
    }
    for (const auto& temp : fault::kTempFiles) EXPECT_FALSE(fs::exists(w.work() / temp)) << temp;
  }
  EXPECT_TRUE(fs::is_regular_file(w.work() / ".hexweld-lock"));
}

// A replacement that a killed run left beside the destination is removed by
// the next run to that destination; one that a live run holds, and names of
// another pattern, stay.
TEST(LeftOverReplacement, IsRemovedByTheNextRunToThatDestination) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const std::vector<std::string> leftOvers = {".out.bas.hexweld-Ab3xYz", ".out.bas.hexweld-000000"};
  const std::vector<std::string> others = {".out.bas.hexweld-short", ".other.bas.hexweld-Ab3xYz",
                                           "out.bas.hexweld-Ab3xYz", ".out.bas.hexweld-Held00"};
  for (const auto& name : leftOvers) blackbox::writeFile(w.work() / name, "half a loader");
  for (const auto& name : others) blackbox::writeFile(w.work() / name, "not a left-over");
  // The replacement of a run that still writes it: locked by that run.
  int held = open((w.work() / ".out.bas.hexweld-Held00").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  const auto r = w.hexweld({"prog", "out"}, "y");
  close(held);

  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
  for (const auto& name : leftOvers) EXPECT_FALSE(fs::exists(w.work() / name)) << name;
  for (const auto& name : others)
    EXPECT_EQ(blackbox::readFile(w.work() / name), "not a left-over") << name;
}

}  // namespace
