// debug --cpu and the lines .8086, .186 and .286 from outside: the option's
// values, a session at level 186, and hexweld's loader of a .186 routine.
#include <gtest/gtest.h>

#include "blackbox.h"

namespace {

namespace fs = std::filesystem;
using blackbox::crlf;

TEST(DebugLevels, CpuTakesTheThreeLevelsAndRefusesAnyOther) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--cpu"}, {"--cpu", "386"}, {"--cpu", "8088"}, {"--cpu", ""}}) {
    const auto r = blackbox::run(DEBUG_BIN, args, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "debug: --cpu takes 8086, 186 or 286\n");
  }
  const std::string script = "a\npush 1234\n\nq\n";
  const auto at8086 = blackbox::run(DEBUG_BIN, {"--cpu", "8086"}, {{}, script, {}, false});
  EXPECT_EQ(at8086.out,
            crlf({"-a", "0B3C:0100 push 1234", "               ^ Error", "0B3C:0100 ", "-q"}));
  for (const char* level : {"186", "286"}) {
    const auto r = blackbox::run(DEBUG_BIN, {"--cpu", level}, {{}, script, {}, false});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, crlf({"-a", "0B3C:0100 push 1234", "0B3C:0103 ", "-q"})) << level;
  }
}

TEST(DebugLevels, HexweldsLoaderOfA186RoutineHoldsIts186Bytes) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "r.asm", ".186\r\npush 1234\r\nshl ax,4\r\nretf\r\n");
  const auto made = blackbox::run(HEXWELD_BIN, {"r", "r"}, {dir.path(), "", {}, false});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string loader = *blackbox::readFile(dir / "r.bas");
  EXPECT_NE(loader.find("asm$ = \"683412C1E004CB"), std::string::npos) << loader;
}

}  // namespace
