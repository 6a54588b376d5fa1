// A debugger that misbehaves: missing, ending at once, writing an empty
// listing, writing garbage, dying half-way. The stand-ins are small shell
// scripts put first on PATH; each run checks the error code and that nothing
// is lost: the source and an older destination untouched, no file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

struct DebuggerCase {
  const char* name;
  // The stand-in's shell script (after "#!/bin/sh"); empty: no debugger at all.
  std::string script;
  int code;
  // When not empty: the report the run may give instead of the trap, naming
  // what the debugger left undone.
  std::string otherReport = {};
};

// Bytes that are no listing: no "-u" line, control characters, a long line.
std::string garbageScript() {
  return "cat >/dev/null\n"
         "printf '\\001\\377\\376garbage\\r\\n\\033[2J\\000\\000\\032trailing'\n"
         "head -c 40000 /dev/zero | tr '\\000' 'G'\n";
}

class Debugger : public ::testing::TestWithParam<DebuggerCase> {};

TEST_P(Debugger, FailureIsReportedAndNothingIsLost) {
  const DebuggerCase c = GetParam();
  World w;
  // The program runs from a folder of its own, without debug beside it, so a
  // missing debugger is really missing.
  fs::copy_file(HEXWELD_BIN, w.bin() / "hexweld");
  if (c.script.empty())
    w.noDebugger();
  else
    w.fakeDebugger(c.script);
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());

  const auto r = w.hexweld({"prog", "out"}, "y", {}, (w.bin() / "hexweld").string());

  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("Running DEBUG...\r\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.find(fault::trapLine(c.code)) != std::string::npos ||
              (!c.otherReport.empty() && r.out.find(c.otherReport) != std::string::npos))
      << r.out;
  EXPECT_NE(r.out.find("Deleting temporary files...\r\nDone!\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Creating .BAS file"), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Debugger,
    ::testing::Values(
        // The interpreter's complaint lands in the listing; no instruction line.
        DebuggerCase{"Missing", "", 62},
        // Ends before reading its script: the listing is empty.
        DebuggerCase{"ExitsAtOnce", "exit 0\n", 62},
        DebuggerCase{"ExitsAtOnceWithFailure", "exit 3\n", 62},
        DebuggerCase{"WritesAnEmptyListing", "cat >/dev/null\n", 62},
        DebuggerCase{"WritesGarbage", garbageScript(), 62},
        // Dies by a signal after the assemble echo, before the unassembly.
        DebuggerCase{"DiesHalfWay",
                     "cat >/dev/null\nprintf -- '-a0\\r\\n0B3C:0000 mov ax,1234\\r\\n'\n"
                     "kill -SEGV $$\n",
                     62, "DEBUG's assembly took 1 line; its script has "},
        // A listing line past the 32,767-character limit cannot be read (5).
        DebuggerCase{"WritesAnEndlessLine",
                     "cat >/dev/null\nhead -c 100000 /dev/zero | tr '\\000' 'L'\n", 5},
        // Lists fewer instruction lines than the source has lines: the
        // "-q" after them has no bytes.
        DebuggerCase{"ListsTooFewLines",
                     "cat >/dev/null\nprintf -- '-u0\\r\\n0B3C:0000 B83412        MOV     "
                     "AX,1234\\r\\n-q\\r\\n'\n",
                     0, "DEBUG listed no machine code in: -q\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A debugger run that a signal ended gives no loader, even when the listing
// it left would convert: a listing may be cut anywhere, also inside a byte
// column where the piece left is still whole bytes. The file-size limit's
// signal is a full disk (61), any other a listing cut short (62). Through a
// command interpreter, its status 128 + n says signal n; any other status,
// the debugger's or the interpreter's, is not looked at.
TEST(DebuggerEndedBySignal, GivesNoLoader) {
  struct Case {
    const char* name;
    std::string debuggerEnd;  // shell lines after the listing
    int interpreterStatus;    // the COMSPEC stand-in's status; -1: no COMSPEC
    int code;                 // 0: the run converts
  };
  const Case cases[] = {
      {"file-size limit", "kill -XFSZ $$\n", -1, 61},
      {"segmentation fault", "kill -SEGV $$\n", -1, 62},
      {"killed", "kill -KILL $$\n", -1, 62},
      {"debugger fails", "exit 3\n", -1, 0},
      {"interpreter says file-size limit", "", 128 + SIGXFSZ, 61},
      {"interpreter says killed", "", 128 + SIGKILL, 62},
      {"interpreter fails", "", 3, 0},
      {"interpreter's own signal", "", 128 + 65, 0},  // no signal has that number
  };
  const std::string listing = fault::debugListing(fault::expectedScript(fault::kSourceLines));
  const fault::RunModel m = fault::modelFor(fault::kSourceLines, listing);
  ASSERT_EQ(m.hex, fault::kSourceHex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    blackbox::writeFile(w.root() / "listing.txt", listing);
    w.fakeDebugger("cat >/dev/null\ncat '" + (w.root() / "listing.txt").string() + "'\n" +
                   c.debuggerEnd);
    if (c.interpreterStatus >= 0) {
      const fs::path shell = w.root() / "shell";
      // Performs the line's two redirections, then ends with its status.
      blackbox::writeFile(shell,
                          "#!/bin/sh\nline=$2\nrest=${line#*< }\n"
                          "debug < \"${rest%% *}\" > \"${line##*> }\"\nexit " +
                              std::to_string(c.interpreterStatus) + "\n");
      fs::permissions(shell, fs::perms::owner_all);
      w.setEnv("COMSPEC", shell.string());
    }
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
    const fault::Snapshot before = fault::snapshot(w.work());

    const auto r = w.hexweld({"prog", "out"}, "y");

    if (c.code == 0) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), m.loader);
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(fault::trapLine(c.code)), std::string::npos) << r.out;
    // Reported at once: nothing of the listing is read.
    EXPECT_EQ(r.out.find("Getting HEX codes"), std::string::npos) << r.out;
    EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
  }
}

// The project's own debug under a file-size limit that its listing passes
// and hexweld's own files do not: debug's output is cut, debug ends by the
// limit's signal, and hexweld reports a full disk instead of a loader.
TEST(DebuggerEndedBySignal, AListingCutByTheFileSizeLimitGivesNoLoader) {
  if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is not installed";
  std::string source;
  std::vector<std::string> kept;
  // The comments make the assembly's echo, and so the listing, long.
  const std::string line = "mov ax,1234 ; " + std::string(45, 'c');
  for (int i = 0; i < 20; ++i) {
    source += line + "\r\n";
    kept.push_back(line);
  }
  const fault::RunModel m = fault::modelFor(kept, fault::debugListing(fault::expectedScript(kept)));
  const std::size_t limit = 2048;
  // The limit falls inside the listing and above every other file of the run.
  ASSERT_GT(m.listing.size(), limit);
  ASSERT_LT(std::max({m.script.size(), m.instructions.size(), m.loader.size()}), limit);
  World w;
  blackbox::writeFile(w.work() / "prog.asm", source);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());
  blackbox::RunOptions opt;
  opt.cwd = w.work();
  opt.stdinBytes = "y";
  opt.env["COMSPEC"] = std::nullopt;
  opt.env["PATH"] = w.bin().string() + ":/usr/bin:/bin";
  const auto run = blackbox::run(
      "/usr/bin/prlimit", {"--fsize=" + std::to_string(limit), HEXWELD_BIN, "prog", "out"}, opt);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find(fault::trapLine(61)), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Getting HEX codes"), std::string::npos) << run.out;
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
}

// COMSPEC names a command interpreter that does not exist: it cannot be
// started (5), and the run ends as every other failure does.
TEST(Interpreter, ThatCannotBeStartedIsReported) {
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());
  blackbox::RunOptions opt;
  opt.cwd = w.work();
  opt.stdinBytes = "y";
  opt.env["COMSPEC"] = (w.root() / "no-such-interpreter").string();

  const auto r = blackbox::run(HEXWELD_BIN, {"prog", "out"}, opt);

  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(fault::trapLine(5)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Deleting temporary files...\r\nDone!\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(w.work()), before) << fault::describe(fault::snapshot(w.work()));
}

// A listing with an unassembly whose byte column holds no hexadecimal digits
// (here a double quotation mark and letters): a loader built from it would
// not be the machine code, and the quotation mark would end the BASIC string
// early. The run must not report success with such a loader.
TEST(DebuggerGarbage, ByteColumnThatIsNotHexIsNotWrittenAsALoader) {
  World w;
  w.listingDebugger(
      "-a0\r\n0B3C:0000 mov ax,1234\r\n0B3C:0003 mov bx,ax\r\n0B3C:0005 retf\r\n0B3C:0006\r\n"
      "-u0\r\n"
      "0B3C:0000 B8\"412        MOV     AX,1234\r\n"
      "0B3C:0003 ZZ:C3         MOV     BX,AX\r\n"
      "0B3C:0005 CB            RETF\r\n"
      "0B3C:0006 0000          ADD     [BX+SI],AL\r\n"
      "-q\r\n");
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const fault::Snapshot before = fault::snapshot(w.work());

  const auto r = w.hexweld({"prog", "out"}, "y");

  EXPECT_EQ(r.status, 1) << r.out;
  // The message names the listing line that holds no machine code.
  EXPECT_NE(r.out.find("0B3C:0000 B8\"412"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Creating .BAS file"), std::string::npos) << r.out;
  EXPECT_EQ(fault::snapshot(w.work()), before) << "out.bas now:\n"
                                               << *blackbox::readFile(w.work() / "out.bas");
}

// The same conversion with a well-behaved stand-in converts: the cases above
// fail because of the debugger, not because of the set-up.
TEST(DebuggerGarbage, WellFormedListingConverts) {
  World w;
  w.listingDebugger(
      "-a0\r\n0B3C:0000 mov ax,1234\r\n0B3C:0003 mov bx,ax\r\n0B3C:0005 retf\r\n0B3C:0006\r\n"
      "-u0\r\n"
      "0B3C:0000 B83412        MOV     AX,1234\r\n"
      "0B3C:0003 89C3          MOV     BX,AX\r\n"
      "0B3C:0005 CB            RETF\r\n"
      "0B3C:0006 0000          ADD     [BX+SI],AL\r\n"
      "-q\r\n");
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);

  const auto r = w.hexweld({"prog", "out"});

  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::expectedLoader(fault::kSourceHex));
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

}  // namespace

namespace {

// Line ends: CR LF, CR alone and LF alone each end a source line, so a file
// converts as its editor shows it, whatever mix it has. A source read as fewer
// lines than it has would lose instructions (here the RETF) without a word.
struct LineEndCase {
  const char* name;
  std::string source;
  std::string code;  // the machine code of all the instructions
};

class SourceLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(SourceLineEnds, ConvertEveryInstruction) {
  const LineEndCase c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", c.source);

  const auto r = w.hexweld({"prog", "out"});

  EXPECT_EQ(r.status, 0) << r.out;
  // The code, then the item the debugger lists after it.
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::expectedLoader(c.code + "0000"));
  EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), c.source);
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLineEnds,
    ::testing::Values(
        LineEndCase{"LfOnly", "mov ax,1\nmov bx,2\nretf\n", "B80100BB0200CB"},
        LineEndCase{"LfOnlyAfterAComment", "; add one\nmov ax,1\nretf\n", "B80100CB"},
        LineEndCase{"CrOnly", "mov ax,1\rmov bx,2\rretf", "B80100BB0200CB"},
        LineEndCase{"Mixed", "mov ax,1\r\nmov bx,2\nretf\r\n", "B80100BB0200CB"},
        // A stray LF inside a DOS file is a line end of its own: the comment
        // it follows does not swallow the next instruction.
        LineEndCase{"StrayLfAfterAComment", "mov ax,1 \r\n; note\naaa\r\nretf\r\n", "B8010037CB"},
        LineEndCase{"LfBeforeALine", "mov ax,1\r\n\naaa\r\nretf\r\n", "B8010037CB"},
        LineEndCase{"CrCrLf", "mov ax,1\r\r\naaa\r\r\nretf\r\r\n", "B8010037CB"},
        LineEndCase{"ByteOrderMark", "\xEF\xBB\xBFmov ax,1\r\nretf\r\n", "B80100CB"},
        LineEndCase{"ByteOrderMarkAndLf", "\xEF\xBB\xBF; c\nmov ax,1\nretf\n", "B80100CB"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Source lines at and past the 32,767-character limit: a line past it cannot
// be read (5); one at the limit reaches the debugger, whose echo of it is
// longer than a listing line may be (5 again, or a conversion if the echo is
// shortened). Either way nothing is lost and no temporary file is left.
TEST(LongSourceLines, AreConvertedOrTrappedWithNothingLost) {
  for (std::size_t comment : {32757u, 32758u, 40000u}) {
    SCOPED_TRACE(comment);
    World w;
    const std::string source = "mov ax,1 ;" + std::string(comment, 'c') + "\r\nretf\r\n";
    blackbox::writeFile(w.work() / "prog.asm", source);
    blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);

    const auto r = w.hexweld({"prog", "out"}, "y");

    if (r.status == 0) {
      EXPECT_EQ(comment, 32757u) << "a line past the limit was read";
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::expectedLoader("B80100CB0000"));
    } else {
      EXPECT_EQ(fault::trappedCode(r.out), 5) << r.out.substr(0, 2000);
      EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
    }
    EXPECT_EQ(blackbox::readFile(w.work() / "prog.asm"), source);
    EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
  }
}

}  // namespace
