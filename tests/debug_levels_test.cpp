// debug --cpu and the lines .8086, .186 and .286 from outside: the option's
// values, a session at level 186, and hexweld's loader of a .186 routine.
#include <gtest/gtest.h>

#include "blackbox.h"

namespace {

namespace fs = std::filesystem;
using blackbox::crlf;

TEST(DebugLevels, CpuTakesTheThreeLevelsAndRefusesAnyOther) {
  // The four cases are --cpu with no value after it, a level outside the three, the name 8088, and
  // an empty value; each must give status 2 and the same message.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--cpu"}, {"--cpu", "386"}, {"--cpu", "8088"}, {"--cpu", ""}}) {
    const auto r = blackbox::run(DEBUG_BIN, args, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "debug: --cpu takes 8086, 186 or 286\n");
  }
  // The empty line ends the a block, so q reaches the command prompt instead of the assembler.
  const std::string script = "a\npush 1234\n\nq\n";
  const auto at8086 = blackbox::run(DEBUG_BIN, {"--cpu", "8086"}, {{}, script, {}, false});
  // PUSH with an immediate operand first came with the 80186, so at 8086 the line is refused and
  // the prompt stays at 0100.
  EXPECT_EQ(at8086.out,
            crlf({"-a", "0B3C:0100 push 1234", "               ^ Error", "0B3C:0100 ", "-q"}));
  for (const char* level : {"186", "286"}) {
    const auto r = blackbox::run(DEBUG_BIN, {"--cpu", level}, {{}, script, {}, false});
    EXPECT_EQ(r.status, 0);
    // The instruction takes three bytes, 68 34 12, which moves the prompt from 0100 to 0103.
    EXPECT_EQ(r.out, crlf({"-a", "0B3C:0100 push 1234", "0B3C:0103 ", "-q"})) << level;
  }
}

TEST(DebugLevels, HexweldsLoaderOfA186RoutineHoldsIts186Bytes) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "r.asm", ".186\r\npush 1234\r\nshl ax,4\r\nretf\r\n");
  const auto made = blackbox::run(HEXWELD_BIN, {"r", "r"}, {dir.path(), "", {}, false});
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string loader = *blackbox::readFile(dir / "r.bas");
  // 68 34 12 is the push, low byte first, C1 E0 04 the shift by an immediate count, and CB the
  // RETF.
  EXPECT_NE(loader.find("asm$ = \"683412C1E004CB"), std::string::npos) << loader;
}

// The loader of examples/pixel.asm carries no .186 line: it runs as the 80186
// runs it under --cpu 186, and as the 8086 runs its bytes without (C8, ENTER,
// is the 8086's RETF there).
TEST(DebugLevels, CallRunsALoaderAtTheLevelCpuNames) {
  blackbox::TempDir dir;
  fs::copy_file(fs::path(SOURCE_DIR) / "examples" / "pixel.asm", dir / "pixel.asm");
  const auto made = blackbox::run(HEXWELD_BIN, {"pixel", "pixel"}, {dir.path(), "", {}, false});
  ASSERT_EQ(made.status, 0) << made.out;
  std::string loader = *blackbox::readFile(dir / "pixel.bas");
  const std::string call = "CALL ABSOLUTE(SADD(asm$))";
  // The generated call passes no variables, so they are put in here. If the text were not found,
  // replace would throw std::out_of_range.
  loader.replace(loader.find(call), call.size(), "CALL ABSOLUTE(x%, y%, offset%, SADD(asm$))");
  blackbox::writeFile(dir / "pixel.bas", loader);
  const std::vector<std::string> args = {"--call", "pixel.bas", "x%=10", "y%=100", "offset%"};
  // Both runs share args, so --cpu 186 is their only difference.
  std::vector<std::string> at186 = {"--cpu", "186"};
  at186.insert(at186.end(), args.begin(), args.end());
  const auto r186 = blackbox::run(DEBUG_BIN, at186, {dir.path(), "", {}, false});
  EXPECT_EQ(r186.status, 0) << r186.out;
  // 32010 is 100 * 320 + 10, the offset of the pixel in a row-by-row screen 320 bytes wide.
  EXPECT_EQ(r186.out, crlf({"x% = 10", "y% = 100", "offset% = 32010"}));
  const auto r8086 = blackbox::run(DEBUG_BIN, args, {dir.path(), "", {}, false});
  EXPECT_EQ(r8086.status, 1) << r8086.out;
  EXPECT_EQ(r8086.out.find("offset% = 32010"), std::string::npos) << r8086.out;
}

}  // namespace
