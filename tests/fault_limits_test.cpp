// A source too long to convert: more than 16,383 kept lines can only end in a
// hex string past the 32,767 characters of a string, so the run stops reading
// at the next kept line with error 5, before the debugger runs, with nothing
// lost. Comment lines do not count.
#include <gtest/gtest.h>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

TEST(KeptLines, PastTheLimitStopBeforeTheDebuggerRuns) {
  struct Case {
    long nops;
    long comments;  // between the nops
    bool debuggerRuns;
  };
  for (const Case c : {Case{16383, 0, true}, Case{16383, 20000, true}, Case{16384, 0, false},
                       Case{200000, 0, false}, Case{16384, 16384, false}}) {
    SCOPED_TRACE(testing::Message() << c.nops << " nops, " << c.comments << " comments");
    World w;
    std::string source;
    for (long i = 0; i < c.nops; ++i) {
      source += "nop\r\n";
      if (i < c.comments) source += "; a comment\r\n";
    }
    blackbox::writeFile(w.work() / "prog.asm", source);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    const fs::path ran = w.root() / "debugger-ran";
    w.fakeDebugger("cat >/dev/null\n: > '" + ran.string() + "'\n");

    const auto r = w.hexweld({"prog", "out"}, "y");

    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(fs::exists(ran), c.debuggerRuns);
    if (!c.debuggerRuns) {
      EXPECT_EQ(fault::trappedCode(r.out), 5) << r.out;
      EXPECT_EQ(r.out.find("Running DEBUG"), std::string::npos) << r.out;
    }
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
    EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), source);
    EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

}  // namespace
