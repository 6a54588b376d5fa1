// hexweld on a terminal: the last-resort report waits for a key there, and
// only there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "blackbox.h"
#include "terminal.h"

namespace {

using blackbox::TempDir;
using blackbox::Terminal;
using blackbox::writeFile;
namespace fs = std::filesystem;

TEST(DriverOnTerminal, TheLastResortReportWaitsForAKeyThenEnds) {
  TempDir dir;
  writeFile(dir / "z.asm", "\x1a");
  fs::create_directory(dir / "hey!.tmp");  // the clean-up cannot delete a folder
  Terminal t(HEXWELD_BIN, dir.path(), {"z", "out"}, {{"COMSPEC", std::nullopt}});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  const std::string prompt = "\r\nHit any key to return to system";
  std::string out = t.readUntil(prompt);
  ASSERT_NE(out.find(prompt), std::string::npos) << out;
  EXPECT_NE(out.find("Deleting temporary files...\r\n\r\nPath/File access error in line 0 of "
                     "module HEXWELD  at address "),
            std::string::npos)
      << out;
  EXPECT_EQ(out.substr(out.size() - prompt.size()), prompt);  // nothing more yet
  t.type("x");
  out = t.readUntil("\r\n" + std::string("\x01"));                         // reads to the end
  EXPECT_EQ(out.substr(out.size() - prompt.size() - 2), prompt + "\r\n");  // no echo of "x"
  EXPECT_EQ(t.wait(), 1);
}

}  // namespace
