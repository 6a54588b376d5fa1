// DEBUG scripts that build .COM programs (a, r cx, n, w, q) and the programs
// they build, run by debug from its command line under g: the file holds
// exactly the bytes the a block assembled, and the program prints, reads and
// writes what it should through the DOS debug provides.
#include <gtest/gtest.h>

#include "blackbox.h"
#include "terminal.h"

namespace {

namespace fs = std::filesystem;

blackbox::RunResult runDebug(const fs::path& cwd, const std::vector<std::string>& args,
                             const std::string& input) {
  blackbox::RunOptions opt;
  opt.cwd = cwd;
  opt.stdinBytes = input;
  std::vector<std::string> all{"20", DEBUG_BIN};
  all.insert(all.end(), args.begin(), args.end());
  return blackbox::run("/usr/bin/timeout", all, opt);
}

struct Program {
  const char* name;
  std::string source;  // the a block's lines
  std::string bytes;   // what they assemble to
  std::string input;   // commands (and keys) for the run
  std::string output;  // what the run shows from the "-g" echo on
  const char* file;    // a file the program writes, or nullptr
  std::string contents;
};

const Program kPrograms[] = {
    {"HELLO.COM", "mov ah,9\nmov dx,108\nint 21\nret\ndb \"Hello, world!$\"\n",
     std::string("\xB4\x09\xBA\x08\x01\xCD\x21\xC3", 8) + "Hello, world!$", "g\nq\n",
     "-g\r\nHello, world!\r\nProgram terminated normally\r\n-q\r\n", nullptr, ""},
    // Reads a key with echo, prints it again, ends with it as the return code.
    {"KEY.COM", "mov ah,1\nint 21\nmov dl,al\nmov ah,2\nint 21\nmov ah,4c\nint 21\n",
     std::string("\xB4\x01\xCD\x21\x88\xC2\xB4\x02\xCD\x21\xB4\x4C\xCD\x21", 14), "g\nx\nq\n",
     "-g\r\nxx\r\nProgram terminated normally (return code 78)\r\n-\r\n-q\r\n", nullptr, ""},
    // Creates OUT.TXT, writes five bytes into it, closes it.
    {"WRITER.COM",
     "mov ah,3c\nxor cx,cx\nmov dx,11b\nint 21\nmov bx,ax\nmov ah,40\nmov cx,5\nmov dx,123\n"
     "int 21\nmov ah,3e\nint 21\nint 20\ndb \"OUT.TXT\"\ndb 0\ndb \"Hi!\",d,a\n",
     std::string("\xB4\x3C\x31\xC9\xBA\x1B\x01\xCD\x21\x89\xC3\xB4\x40\xB9\x05\x00\xBA\x23\x01"
                 "\xCD\x21\xB4\x3E\xCD\x21\xCD\x20OUT.TXT\0Hi!\r\n",
                 40),
     "g\nq\n", "-g\r\n\r\nProgram terminated normally\r\n-q\r\n", "out.txt", "Hi!\r\n"},
};

class ScriptBuiltProgram : public ::testing::TestWithParam<Program> {};

TEST_P(ScriptBuiltProgram, IsWrittenByteForByteAndRunsUnderG) {
  const Program& p = GetParam();
  blackbox::TempDir dir;
  char length[8];
  std::snprintf(length, sizeof length, "%X", static_cast<unsigned>(p.bytes.size()));
  const std::string script =
      "a 100\n" + p.source + "\nr cx\n" + length + "\nn " + std::string(p.name) + "\nw\nq\n";
  const auto build = runDebug(dir.path(), {}, script);
  ASSERT_EQ(build.status, 0) << build.out;
  char writing[32];
  std::snprintf(writing, sizeof writing, "Writing %04X bytes\r\n",
                static_cast<unsigned>(p.bytes.size()));
  EXPECT_NE(build.out.find(writing), std::string::npos) << build.out;
  EXPECT_EQ(build.out.find("Error"), std::string::npos) << build.out;
  // A new file gets a lower-case name, as hexweld gives its destination.
  std::string host = p.name;
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_TRUE(fs::exists(dir.path() / host)) << build.out;
  EXPECT_EQ(blackbox::readFile(dir.path() / host), p.bytes);

  // The name is looked up without regard to case.
  const auto run = runDebug(dir.path(), {p.name}, p.input);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, p.output);
  if (p.file) {
    EXPECT_EQ(blackbox::readFile(dir.path() / p.file), p.contents);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ScriptBuiltProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

// The arguments after the file are the program's command tail, and its first
// two names fill the FCBs; the registers are those a .COM program starts with.
TEST(DebugCommandLine, GivesTheProgramItsTailAndStartRegisters) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir.path() / "p.com", std::string("\xC3", 1));
  const auto r = runDebug(dir.path(), {"P.COM", "one.txt", "Two"}, "r\nd 5c l 34\nq\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("AX=0000  BX=0000  CX=0001  DX=0000  SP=FFFE  BP=0000  SI=0000  DI=0000"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("0B3C:0100 C3            RET"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find(
          "0B3C:005C                                      00 4F 4E 45               .ONE\r\n"
          "0B3C:0060  20 20 20 20 20 54 58 54-00 00 00 00 00 54 57 4F        TXT.....TWO\r\n"
          "0B3C:0070  20 20 20 20 20 20 20 20-00 00 00 00 00 00 00 00           ........\r\n"
          "0B3C:0080  0C 20 6F 6E 65 2E 74 78-74 20 54 77 6F 0D 00 00   . one.txt Two...\r\n"),
      std::string::npos)
      << r.out;
}

// What cannot be loaded says why and leaves the session running.
TEST(DebugCommandLine, RefusesWhatItCannotLoad) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir.path() / "prog.exe", "MZ");
  fs::create_directory(dir.path() / "sub");
  struct Case {
    std::string name;
    const char* message;
  };
  const Case cases[] = {
      {"PROG.EXE", "EXE files are not supported: debug loads .COM and binary files\r\n"},
      {"NONE.COM", "File not found\r\n"},
      {"..\\X.COM", "Access denied\r\n"},
      {"/etc/passwd", "Access denied\r\n"},
  };
  for (const Case& c : cases) {
    const auto r = runDebug(dir.path(), {c.name}, "q\n");
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, std::string(c.message) + "-q\r\n") << c.name;
  }
}

// At a terminal the program reads its keys from the terminal, which shows
// them itself: INT 21 function 0A gets the line typed, function 09 prints it
// back, and debug's prompt works again after the program.
TEST(DebugProgramOnTerminal, ReadsALineTypedAtTheTerminal) {
  blackbox::TempDir dir;
  // MOV AH,0A / MOV DX,0200 / INT 21 / MOV AH,09 / MOV DX,0202 / INT 21 / INT 20,
  // and at 0200 the buffer: room for 10, then "$" signs to end the print.
  std::string com("\xB4\x0A\xBA\x00\x02\xCD\x21\xB4\x09\xBA\x02\x02\xCD\x21\xCD\x20", 16);
  com.resize(0x100, '\0');
  com += std::string("\x0A\x00", 2) + std::string(14, '$');
  blackbox::writeFile(dir.path() / "line.com", com);
  blackbox::Terminal t(DEBUG_BIN, dir.path(), {"LINE.COM"});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_NE(t.readUntil("-").find('-'), std::string::npos);
  ASSERT_TRUE(t.waitForNoEcho());
  t.type("g\r");
  // The program takes its keys as they are typed, its DOS echoing them.
  ASSERT_TRUE(t.waitForKeysAsTyped());
  t.type("hi\r");
  std::string out = t.readUntil("Program terminated normally");
  // DOS echoes the line and its Enter as CR, as with redirected input; the
  // terminal ends each line the session ends with CR LF as CR CR LF.
  EXPECT_NE(out.find("hi\rhi\r\r\r\nProgram terminated normally"), std::string::npos) << out;
  ASSERT_TRUE(t.waitForNoEcho());
  t.type("q\r");
  EXPECT_EQ(t.wait(), 0);
}

// Ctrl-C typed while a program runs at a terminal: at the calls that check
// for a break (INT 21 01, 08, 0A) it stops the program with the registers
// shown; at 06, 07 and INT 16 00 it is the key 03 the program reads; a second
// Ctrl-C with no other key read in between stops the program anyway, so that
// no loop, reading keys or not, traps the user.
struct CtrlCCase {
  const char* name;
  std::string com;
  std::string keys;
  bool stops;  // else the program reads the 03 and ends normally
};

class CtrlCAtTheTerminal : public ::testing::TestWithParam<CtrlCCase> {};

TEST_P(CtrlCAtTheTerminal, StopsAtABreakCallAndIsAKeyElsewhere) {
  const CtrlCCase& c = GetParam();
  blackbox::TempDir dir;
  blackbox::writeFile(dir.path() / "p.com", c.com);
  blackbox::Terminal t(DEBUG_BIN, dir.path(), {"P.COM"});
  if (!t.started()) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_NE(t.readUntil("-").find('-'), std::string::npos);
  ASSERT_TRUE(t.waitForNoEcho());
  t.type("g\r");
  ASSERT_TRUE(t.waitForKeysAsTyped());
  t.type(c.keys);
  const std::string out = t.readUntil(c.stops ? "AX=" : "Program terminated normally");
  const std::string run = out.substr(out.rfind("-g"));
  if (c.stops) {
    EXPECT_NE(run.find("^C\r\r\nAX="), std::string::npos) << run;
    EXPECT_EQ(run.find("^C"), run.rfind("^C")) << run;
  } else {
    EXPECT_NE(run.find("Program terminated normally"), std::string::npos) << run;
    EXPECT_EQ(run.find("AX="), std::string::npos) << run;
  }
  ASSERT_TRUE(t.waitForNoEcho());
  t.type("q\r");
  EXPECT_EQ(t.wait(), 0);
}

std::string lineBuffer(std::string com) {
  com.resize(0x100, '\0');
  return com + std::string("\x0A\x00", 2);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CtrlCAtTheTerminal,
    ::testing::Values(
        CtrlCCase{"Int21Function01", "\xB4\x01\xCD\x21\xCD\x20", "\x03", true},
        CtrlCCase{"Int21Function08", "\xB4\x08\xCD\x21\xCD\x20", "\x03", true},
        CtrlCCase{"Int21Function0A",
                  lineBuffer(std::string("\xB4\x0A\xBA\x00\x02\xCD\x21\xCD\x20", 9)), "\x03", true},
        CtrlCCase{"Int21Function07", "\xB4\x07\xCD\x21\x88\xC2\xB4\x02\xCD\x21\xCD\x20", "\x03",
                  false},
        // 06 polled until a key waits.
        CtrlCCase{"Int21Function06",
                  "\xB4\x06\xB2\xFF\xCD\x21\x74\xF8\x88\xC2\xB4\x02\xCD\x21\xCD\x20", "\x03",
                  false},
        CtrlCCase{"Int16Function00", std::string("\xB4\x00\xCD\x16\xCD\x20", 6), "\x03", false},
        // A loop that reads every key, and one that reads none.
        CtrlCCase{"KeyLoop", "\xB4\x07\xCD\x21\xEB\xFA", "\x03\x03", true},
        CtrlCCase{"BusyLoop", "\xEB\xFE", "\x03\x03", true}),
    [](const ::testing::TestParamInfo<CtrlCCase>& info) { return std::string(info.param.name); });

}  // namespace
