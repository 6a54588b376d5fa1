// Whole runs of hexweld from the command line to the loader, with the fake
// debugger standing in for DEBUG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "blackbox.h"
#include "fake_debug/conversion_run.h"

namespace {

using blackbox::crlf;
using conversion::cleanUpMessages;
using conversion::consoleThrough;
using conversion::loaderFor;
using conversion::repeat;
using conversion::successfulRun;
using conversion::trapMessages;
using conversion::Workspace;

const std::string kOld = "10 PRINT \"old\"\r\n";

std::string scriptFor(const std::vector<std::string>& kept, int extraU) {
  std::vector<std::string> lines{"a0"};
  lines.insert(lines.end(), kept.begin(), kept.end());
  lines.push_back("");
  lines.push_back("u0");
  for (int i = 0; i < extraU; ++i) lines.push_back("u");
  lines.push_back("q");
  return crlf(lines);
}

TEST(Conversion, SourceToLoaderThroughDebugOnPath) {
  Workspace ws;
  ws.put("prog.asm",
         "; prints nothing, returns far\r\n"
         "\r\n"
         "  mov ax,1234  \r\n"
         "\tint 21\r\n"
         "   \r\n"
         "nop ; pause\r\n"
         "retf");
  const blackbox::RunResult r = ws.run();
  EXPECT_EQ(r.out, successfulRun());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ws.scriptReceived(), scriptFor({"mov ax,1234", "\tint 21", "nop ; pause", "retf"}, 0));
  // Four instructions and the one listed after them.
  EXPECT_EQ(ws.get("out.bas"), loaderFor("B83412CD2190CB0000"));
  EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

TEST(Conversion, UnassemblyCommandsAndCodeLinesFollowTheLineCount) {
  struct Case {
    int nops;
    int extraU;
  };
  // 33 nops and the extra line give exactly 70 digits; 34 give 72.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{30, 0}, Case{31, 1}, Case{33, 1}, Case{34, 1},
                        Case{62, 2}, Case{70, 2}}) {
    Workspace ws;
    ws.put("prog.asm", "; nops only\r\n" + repeat("nop\r\n", c.nops));
    const blackbox::RunResult r = ws.run();
    EXPECT_EQ(r.out, successfulRun()) << c.nops << " nops";
    EXPECT_EQ(
        ws.scriptReceived(),
        scriptFor(std::vector<std::string>(static_cast<std::size_t>(c.nops), "nop"), c.extraU))
        << c.nops << " nops";
    EXPECT_EQ(ws.get("out.bas"), loaderFor(repeat("90", c.nops) + "0000")) << c.nops << " nops";
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"})) << c.nops;
  }
}

TEST(Conversion, OnlyTheUnassemblyPartOfTheListingIsUsed) {
  Workspace ws;
  ws.put("prog.asm", "push ax\r\npop ax\r\nretf\r\n");
  ws.replayListing(
      "-a0\r\n"
      "0B3E:0000 push ax\r\n"
      "0B3E:0001 pop ax\r\n"
      "0B3E:0002 retf\r\n"
      "0B3E:0003 \r\n"
      "-u0\r\n"
      "0B3E:0000 50            PUSH    AX   \r\n"
      "   0B3E:0001 58            POP     AX\r\n"  // trimmed before the columns are cut
      "-u\r\n"
      "0B3E:0002 CB            RETF\r\n"
      "0B3E:0003 0000          ADD     [BX+SI],AL\r\n"
      "-q\r\n"
      "0B3E:0005 0123456789ABCDEF\r\n"
      "q\r\n"
      "0B3E:0006 FFFF          ???\r\n");
  const blackbox::RunResult r = ws.run();
  EXPECT_EQ(r.out, successfulRun());
  EXPECT_EQ(ws.get("out.bas"), loaderFor("5058CB0000"));
}

// A listing line the loader needs that has no byte column (here "-q", where
// the debugger listed one instruction too few) is refused as any other line
// without machine code: no loader short of its last bytes is written.
TEST(Conversion, ANeededLineWithoutBytesIsRefused) {
  for (const std::string last : {"-q", "0B3E:0003", "0B3E:0003      "}) {
    Workspace ws;
    ws.put("prog.asm", "push ax\r\npop ax\r\nretf\r\n");
    ws.put("out.bas", kOld);
    ws.replayListing(
        "-u0\r\n0B3E:0000 50            PUSH    AX\r\n"
        "0B3E:0001 58            POP     AX\r\n0B3E:0002 CB            RETF\r\n" +
        last + "\r\n");
    const blackbox::RunResult r = ws.run({"prog", "out"}, "");
    EXPECT_EQ(r.out, consoleThrough(3) + "DEBUG listed no machine code in: " +
                         last.substr(0, last.find_last_not_of(' ') + 1) + "\r\n" +
                         cleanUpMessages())
        << last;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ws.get("out.bas"), kOld);
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

TEST(Conversion, LeftoverTemporaryFilesAreReplacedAndRemoved) {
  Workspace ws;
  ws.put("prog.asm", "retf\r\n");
  for (const char* name : {"whoops.tmp", "$!temp!$.a2h", "!$temp$!.a2h", "hey!.tmp"}) {
    ws.put(name, "left from an earlier run\r\n0B3E:0000 EEEE\r\n");
  }
  const blackbox::RunResult r = ws.run();
  EXPECT_EQ(r.out, successfulRun());
  EXPECT_EQ(ws.get("out.bas"), loaderFor("CB0000"));
  EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

TEST(Conversion, RunsDebugThroughComspec) {
  Workspace ws;
  const std::string log = (ws.root() / "interpreter-args").string();
  // A tiny interpreter that records its arguments and performs the two
  // redirections of the line it is given.
  const std::string shell = (ws.root() / "shell").string();
  blackbox::writeFile(shell,
                      "#!/bin/sh\n"
                      "printf '%s\\n' \"$#\" \"$1\" \"$2\" > '" +
                          log +
                          "'\n"
                          "line=$2\n"
                          "prog=${line%% *}\n"
                          "rest=${line#*< }\n"
                          "in=${rest%% *}\n"
                          "out=${line##*> }\n"
                          "exec \"$prog\" < \"$in\" > \"$out\"\n");
  ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
  ws.env()["COMSPEC"] = shell;
  ws.put("prog.asm", "cld\r\nretf\r\n");
  const blackbox::RunResult r = ws.run();
  EXPECT_EQ(r.out, successfulRun());
  EXPECT_EQ(blackbox::readFile(log), "2\n/C\ndebug < $!temp!$.a2h   > !$temp$!.a2h\n");
  EXPECT_EQ(ws.get("out.bas"), loaderFor("FCCB0000"));
  EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

TEST(Conversion, RejectedLinesAreNamedAndNoLoaderIsWritten) {
  struct Case {
    std::string source;
    std::vector<std::string> report;
  };
  const Case cases[] = {
      // The fake's marker stands at a fixed column: 6 of the text.
      {"nop\r\n; the next line is wrong\r\n  mov ax,bx,cx  \r\nretf\r\n",
       {"Line 3 rejected by DEBUG: mov ax,bx,cx", std::string(32, ' ') + "^"}},
      {"bogus\r\n\r\nnop\r\n\tfrob 1 ; two\r\nretf\r\nalso wrong",
       {"Line 1 rejected by DEBUG: bogus", std::string(31, ' ') + "^",
        "Hint: DEBUG knows no instruction BOGUS", "Line 4 rejected by DEBUG: <09>frob 1 ; two",
        std::string(35, ' ') + "^", "Line 6 rejected by DEBUG: also wrong",
        std::string(32, ' ') + "^"}},
  };
  for (const Case& c : cases) {
    for (bool destExists : {false, true}) {
      Workspace ws;
      ws.put("prog.asm", c.source);
      if (destExists) ws.put("out.bas", kOld);
      const blackbox::RunResult r = ws.run();
      EXPECT_EQ(r.out, consoleThrough(3) + crlf(c.report) + cleanUpMessages()) << c.source;
      EXPECT_EQ(r.status, 1);
      if (destExists) {
        EXPECT_EQ(ws.get("out.bas"), kOld);
        EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"}));
      } else {
        EXPECT_EQ(ws.files(), (std::vector<std::string>{"prog.asm"}));
      }
    }
  }
}

// A debugger that takes a DB item of 16 bytes lists it on more than one line;
// its prompts tell, so the run stops before the listing is cut.
TEST(Conversion, ItemsLongerThanOneListingLineAreRefused) {
  for (bool destExists : {false, true}) {
    Workspace ws;
    ws.put("prog.asm", "mov ax,1\r\n; greeting\r\ndb \"Hello, world!\",0d,0a,\"$\"\r\nretf\r\n");
    if (destExists) ws.put("out.bas", kOld);
    ws.replayListing(
        "-a0\r\n"
        "0B3E:0000 mov ax,1\r\n"
        "0B3E:0003 db \"Hello, world!\",0d,0a,\"$\"\r\n"
        "0B3E:0013 retf\r\n"
        "0B3E:0014 \r\n"
        "-u0\r\n"
        "0B3E:0000 B80100        MOV     AX,0001\r\n"
        "0B3E:0003 48656C6C6F2C20 DB     48,65,6C,6C,6F,2C,20\r\n"
        "0B3E:000A 776F726C64210D DB     77,6F,72,6C,64,21,0D\r\n"
        "0B3E:0011 0A24          DB      0A,24\r\n"
        "0B3E:0013 CB            RETF\r\n"
        "-q\r\n");
    const blackbox::RunResult r = ws.run();
    EXPECT_EQ(r.out, consoleThrough(3) +
                         crlf({"Line 3 takes 16 bytes; split it into items of at most 7 bytes: "
                               "db \"Hello, world!\",0d,0a,\"$\""}) +
                         cleanUpMessages());
    EXPECT_EQ(r.status, 1);
    if (destExists) {
      EXPECT_EQ(ws.get("out.bas"), kOld);
    } else {
      EXPECT_EQ(ws.files(), (std::vector<std::string>{"prog.asm"}));
    }
  }
}

// Every failure after the source check is reported by the trap, removes the
// temporary files and leaves an existing destination as it was.
TEST(Conversion, FailuresNeverTouchTheDestination) {
  struct Case {
    const char* what;
    std::string source;
    std::string mode;     // of the fake, or empty
    std::string listing;  // replayed by the fake, or empty
    std::string keys;
    std::string console;
    std::string dest = "out";
  };
  const std::string line14 = "0B3E:0000 0123456789ABCD  DB\r\n";
  const Case cases[] = {
      {"debugger writes nothing", "retf\r\n", "silent", "", "",
       consoleThrough(3) + trapMessages(62) + cleanUpMessages()},
      {"debugger ends at once", "retf\r\n", "exit", "", "",
       consoleThrough(3) + trapMessages(62) + cleanUpMessages()},
      {"debugger writes garbage", "retf\r\n", "garbage", "", "",
       consoleThrough(3) + trapMessages(62) + cleanUpMessages()},
      // The listing's last line, "-q", is no instruction line: it has no bytes.
      {"u0 does not reach far enough", repeat("mov ax,1\r\n", 12), "", "", "",
       consoleThrough(3) + "DEBUG listed no machine code in: -q\r\n" + cleanUpMessages()},
      {"source starting with Ctrl-Z", "\x1aretf\r\n", "", "", "",
       consoleThrough(1) + trapMessages(62) + cleanUpMessages()},
      {"hex string over 32767 digits", repeat("nop\r\n", 2340), "",
       "-u0\r\n" + repeat(line14, 2341), "Y",
       consoleThrough(4) + "File OUT.BAS exists! Overwrite (Y/N)? Y\r\n" + trapMessages(5) +
           cleanUpMessages()},
      {"destination name refused", "retf\r\n", "", "", "",
       consoleThrough(4) + trapMessages(64) + cleanUpMessages(), "o|t"},
      {"destination folder missing", "retf\r\n", "", "", "",
       consoleThrough(4) + trapMessages(76) + cleanUpMessages(), "nowhere\\out"},
  };
  for (const Case& c : cases) {
    Workspace ws;
    ws.put("prog.asm", c.source);
    ws.put("out.bas", kOld);
    if (!c.mode.empty()) ws.fakeMode(c.mode);
    if (!c.listing.empty()) ws.replayListing(c.listing);
    const blackbox::RunResult r = ws.run({"prog", c.dest}, c.keys);
    EXPECT_EQ(r.out, c.console) << c.what;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(ws.get("out.bas"), kOld) << c.what;
    EXPECT_EQ(ws.files(), (std::vector<std::string>{"out.bas", "prog.asm"})) << c.what;
  }
}

TEST(Conversion, TemporaryFilesAreNeverWrittenThroughALink) {
  for (const char* name : {"whoops.tmp", "$!temp!$.a2h", "!$temp$!.a2h", "hey!.tmp"}) {
    Workspace ws;
    ws.put("prog.asm", "retf\r\n");
    const auto target = ws.root() / "precious";
    blackbox::writeFile(target, "keep me");
    std::filesystem::create_symlink(target, ws.work() / name);
    const blackbox::RunResult r = ws.run();
    EXPECT_NE(r.out.find("a QB error #"), std::string::npos) << name << ":\n" << r.out;
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(blackbox::readFile(target), "keep me") << name;
    EXPECT_FALSE(ws.get("out.bas")) << name;
  }
}

}  // namespace
