// Two runs in the same folder at the same time (as `make -j` starts them when
// two loaders are built in one folder). The temporary files have fixed names,
// so the runs must not take each other's files: each run either writes its own
// loader or is refused; a loader holding the other run's code is never written.
#include <gtest/gtest.h>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

TEST(SimultaneousRuns, NeverWriteTheOtherRunsCode) {
  World w;
  // The same number of lines, so neither run can tell the other's listing by
  // its length.
  blackbox::writeFile(w.work() / "a.asm", "mov ax,1111\r\nretf\r\n");
  blackbox::writeFile(w.work() / "b.asm", "mov bx,2222\r\nretf\r\n");
  const std::map<std::string, std::string> loaders = {
      {"a.bas", fault::expectedLoader("B81111CB0000")},
      {"b.bas", fault::expectedLoader("BB2222CB0000")}};
  const std::string both = std::string("'") + HEXWELD_BIN + "' a a >a.log 2>&1 & '" + HEXWELD_BIN +
                           "' b b >b.log 2>&1 & wait";
  blackbox::RunOptions opt;
  opt.cwd = w.work();
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";

  int converted = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    fs::remove(w.work() / "a.bas");
    fs::remove(w.work() / "b.bas");
    blackbox::run("/bin/sh", {"-c", both}, opt);
    for (const auto& [name, loader] : loaders) {
      const auto written = blackbox::readFile(w.work() / name);
      if (!written) continue;  // refused: allowed
      ++converted;
      EXPECT_EQ(*written, loader) << name << " holds another run's code; its run printed:\n"
                                  << *blackbox::readFile(w.work() / (name.substr(0, 1) + ".log"));
    }
    // After both runs no temporary file is left.
    EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
  }
  // Refusing every time is no answer either: waiting for the other run, or
  // running apart, converts.
  EXPECT_GT(converted, 0);
}

// Two runs to one destination: the one that takes its turn second finds the
// loader the first wrote, whatever it learnt of the folder before its turn,
// and asks before it replaces it (here its input ends at the question, so it
// writes nothing). Both writing means one replaced a file without asking.
TEST(SimultaneousRuns, TheSecondToOneDestinationAsksBeforeReplacingIt) {
  World w;
  blackbox::writeFile(w.work() / "a.asm", "mov ax,1111\r\nretf\r\n");
  blackbox::writeFile(w.work() / "b.asm", "mov bx,2222\r\nretf\r\n");
  const std::string both = std::string("('") + HEXWELD_BIN +
                           "' a OUT </dev/null >a.log 2>&1; echo $? >a.status) & ('" + HEXWELD_BIN +
                           "' b OUT </dev/null >b.log 2>&1; echo $? >b.status) & wait";
  blackbox::RunOptions opt;
  opt.cwd = w.work();
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove(w.work() / "out.bas");
    blackbox::run("/bin/sh", {"-c", both}, opt);
    const std::string a = *blackbox::readFile(w.work() / "a.status");
    const std::string b = *blackbox::readFile(w.work() / "b.status");
    EXPECT_EQ((a == "0\n") + (b == "0\n"), 1)
        << "a: " << a << *blackbox::readFile(w.work() / "a.log") << "b: " << b
        << *blackbox::readFile(w.work() / "b.log");
    const std::string& asked = a == "0\n" ? "b.log" : "a.log";
    EXPECT_NE(blackbox::readFile(w.work() / asked)->find("File OUT.BAS exists! Overwrite (Y/N)? "),
              std::string::npos);
  }
}

}  // namespace
