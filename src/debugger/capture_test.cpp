#include "debugger/capture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/channel_test_support.h"
#include "runtime/errors.h"
#include "runtime/files.h"

namespace hexweld {
namespace {

using testing::fileBytes;
using testing::ScratchFolder;
using testing::writeFile;

// A scratch folder with a command interpreter (named by COMSPEC while the
// object lives) that records its arguments and "runs the debugger" by copying
// a prepared listing to the listing file.
class FakeInterpreter {
 public:
  explicit FakeInterpreter(const std::string& listing) {
    writeFile("prepared-listing", listing);
    const std::string shell = (folder_.path() / "interpreter").string();
    writeFile(shell,
              "#!/bin/sh\n"
              "printf '%s|' \"$@\" > interpreter-args\n"
              "cp prepared-listing '!$temp$!.a2h'\n");
    chmod(shell.c_str(), 0755);
    if (const char* old = std::getenv("COMSPEC")) saved_ = old;
    setenv("COMSPEC", shell.c_str(), 1);
  }
  ~FakeInterpreter() {
    if (saved_) {
      setenv("COMSPEC", saved_->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
  }

 private:
  ScratchFolder folder_;
  std::optional<std::string> saved_;
};

TEST(RunDebugger, RunsTheFixedCommandLine) {
  FakeInterpreter interpreter("-u0\r\n0B3E:0000 CB  RETF\r\n");
  runDebugger();
  EXPECT_EQ(fileBytes("interpreter-args"), "/C|debug < $!temp!$.a2h   > !$temp$!.a2h|");
}

TEST(RunDebugger, CopiesTheTrimmedUnassemblyLines) {
  struct Case {
    const char* what;
    std::string listing;
    std::string instructions;
    std::vector<long> rejected;
  };
  const Case cases[] = {
      {"trailing and leading blanks go",
       "-a0\r\n0B3E:0000 nop\r\n0B3E:0001\r\n -u0  \r\n  0B3E:0000 90   NOP   \r\n-q  \r\n",
       "0B3E:0000 90   NOP\r\n-q\r\n",
       {}},
      {"last line without a line end", "-u0\r\nA\r\nB", "A\r\nB\r\n", {}},
      {"exact q ends it", "-u0\r\nA\r\nq\r\nB\r\n", "A\r\n", {}},
      {"no -u line", "Bad command or file name\r\n", "", {}},
      {"rejected second line",
       "-a0\r\n0B3E:0000 nop\r\n0B3E:0001 bad\r\n   ^ Error\r\n0B3E:0001 retf\r\n0B3E:0002\r\n"
       "-u0\r\nA\r\n",
       "A\r\n",
       {2}},
  };
  for (const Case& c : cases) {
    FakeInterpreter interpreter(c.listing);
    EXPECT_EQ(runDebugger().rejectedPrompts, c.rejected) << c.what;
    EXPECT_EQ(fileBytes("hey!.tmp"), c.instructions) << c.what;
  }
}

TEST(RunDebugger, ListingStaysOpenWhereTheScanStopped) {
  FakeInterpreter interpreter("-u0\r\nA\r\nq\r\nafter\r\n");
  runDebugger();
  EXPECT_EQ(readLine(4), "after");
}

TEST(RunDebugger, EmptyListingFailsWith62) {
  FakeInterpreter interpreter("");
  try {
    runDebugger();
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code, kInputPastEndOfFile);
  }
}

}  // namespace
}  // namespace hexweld
