// debug --call: routines run as QuickBASIC 4.5's CALL ABSOLUTE runs them.
// Every example with its CALL line's arguments; a broken routine for each
// rule, with its message; a loader hexweld writes giving what its source
// gives; and the ROUTINE and ARG words that cannot be read.
#include <gtest/gtest.h>

#include <set>

#include "blackbox.h"

namespace {

namespace fs = std::filesystem;
using blackbox::crlf;
const fs::path kExamples = fs::path(SOURCE_DIR) / "examples";

// Runs debug --call under `locale`: the examples are UTF-8 files, called as
// on a UTF-8 desk.
blackbox::RunResult callDebug(const fs::path& cwd, const std::vector<std::string>& args,
                              const std::string& input = "",
                              const std::string& locale = "C.UTF-8") {
  blackbox::RunOptions opt;
  opt.cwd = cwd;
  opt.stdinBytes = input;
  opt.env["LC_ALL"] = locale;
  std::vector<std::string> all{"60", DEBUG_BIN, "--call"};
  all.insert(all.end(), args.begin(), args.end());
  return blackbox::run("/usr/bin/timeout", all, opt);
}

struct Example {
  const char* routine;
  std::vector<std::string> args;  // as examples/README.md gives them
  std::vector<std::string> lines;
};

// The values each example's comment promises for these arguments.
const Example kExamplesCalled[] = {
    {"sum.asm", {"n%=100", "total%"}, {"n% = 100", "total% = 5050"}},
    {"sum.asm", {"n%=255", "total%=-1"}, {"n% = 255", "total% = 32640"}},
    {"sum.asm", {"n%=0", "total%=7"}, {"n% = 0", "total% = 0"}},
    {"divide.asm", {"a%=-7", "b%=2", "q%", "r%"}, {"a% = -7", "b% = 2", "q% = -3", "r% = -1"}},
    {"divide.asm",
     {"a%=100", "b%=0", "q%=11", "r%=22"},
     {"a% = 100", "b% = 0", "q% = 11", "r% = 22"}},
    {"upper.asm", {"text$=\"Hello, World! az{`@[\""}, {"text$ = \"HELLO, WORLD! AZ{`@[\""}},
    {"upper.asm", {"text$"}, {"text$ = \"\""}},
    {"hexword.asm", {"n%=&HBEEF", "text$=\"????\""}, {"n% = -16657", "text$ = \"BEEF\""}},
    {"hexword.asm", {"n%=4660", "text$=\"ab\""}, {"n% = 4660", "text$ = \"ab\""}},
    {"frame.asm",
     {"box$=\"     .abc.     \""},
     {"box$ = \"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x97\xE2\x95\x91"
      "abc"
      "\xE2\x95\x91\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x9D\""}},
    {"frame.asm", {"box$=\"12345\""}, {"box$ = \"12345\""}},  // narrower than two: kept
    {"pixel.asm", {"x%=10", "y%=100", "offset%"}, {"x% = 10", "y% = 100", "offset% = 32010"}},
    {"pixel.asm", {"x%=319", "y%=199", "offset%=7"}, {"x% = 319", "y% = 199", "offset% = -1537"}},
};

TEST(DebugCall, EveryExampleGivesWhatItsCommentSays) {
  std::set<std::string> called;
  for (const Example& e : kExamplesCalled) {
    const auto r = callDebug(kExamples, [&] {
      std::vector<std::string> args{e.routine};
      args.insert(args.end(), e.args.begin(), e.args.end());
      return args;
    }());
    EXPECT_EQ(r.status, 0) << e.routine << "\n" << r.out;
    EXPECT_EQ(r.out, crlf(e.lines)) << e.routine;
    called.insert(e.routine);
  }
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".asm") continue;
    EXPECT_TRUE(called.contains(entry.path().filename().string()))
        << entry.path().filename() << " is not called here";
  }
}

// examples/README.md gives the command that calls each example, and it runs.
TEST(DebugCall, TheExamplesReadmeGivesEachExamplesCallLine) {
  const std::string readme = *blackbox::readFile(kExamples / "README.md");
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".asm") continue;
    const std::string mark = "debug --call " + entry.path().filename().string();
    const std::size_t at = readme.find(mark);
    ASSERT_NE(at, std::string::npos) << mark;
    const std::string command = readme.substr(at, readme.find_first_of("`\n", at) - at);
    blackbox::RunOptions opt;
    opt.cwd = kExamples;
    opt.env["PATH"] = fs::path(DEBUG_BIN).parent_path().string() + ":/usr/bin:/bin";
    opt.env["LC_ALL"] = "C.UTF-8";
    const auto r = blackbox::run("/bin/sh", {"-c", command}, opt);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out;
  }
}

// A loader hexweld writes carries the bytes its source gives: called with
// the same arguments, it gives the same lines.
TEST(DebugCall, ALoaderFromHexweldGivesWhatItsSourceGives) {
  for (const char* name : {"sum", "divide", "upper", "hexword", "frame"}) {
    blackbox::TempDir dir;
    fs::copy_file(kExamples / (std::string(name) + ".asm"), dir / "prog.asm");
    const auto made = blackbox::run(HEXWELD_BIN, {"prog", "prog"},
                                    {dir.path(), "", {{"LC_ALL", "C.UTF-8"}}, false});
    ASSERT_EQ(made.status, 0) << made.out;
    // An edited CALL line is no part of the routine; the name is looked up
    // without regard to case.
    std::string loader = *blackbox::readFile(dir / "prog.bas");
    const std::string call = "CALL ABSOLUTE(SADD(asm$))";
    loader.replace(loader.find(call), call.size(), "CALL ABSOLUTE(a%, b%, SADD(asm$))");
    blackbox::writeFile(dir / "prog.bas", loader);
    for (const Example& e : kExamplesCalled) {
      if (std::string(e.routine) != std::string(name) + ".asm") continue;
      std::vector<std::string> fromSource{"prog.asm"}, fromLoader{"PROG.BAS"};
      fromSource.insert(fromSource.end(), e.args.begin(), e.args.end());
      fromLoader.insert(fromLoader.end(), e.args.begin(), e.args.end());
      const auto source = callDebug(dir.path(), fromSource);
      const auto bas = callDebug(dir.path(), fromLoader);
      EXPECT_EQ(bas.out, source.out) << name;
      EXPECT_EQ(bas.status, source.status) << name;
      EXPECT_EQ(bas.out, crlf(e.lines)) << name;
    }
  }
}

struct Broken {
  const char* rule;
  std::string source;
  std::vector<std::string> args;
  std::vector<std::string> lines;  // the whole output
};

const Broken kBroken[] = {
    {"the RETF the arguments need",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\nmov word [bx],7\npop bp\nretf 2\n",
     {"a%", "b%", "c%"},
     {"a% = 0", "b% = 0", "c% = 7", "returned with RETF 2; the call pushed 3 arguments: RETF 6"}},
    {"no arguments, RETF 2",
     "retf 2\n",
     {},
     {"returned with RETF 2; the call pushed no arguments: RETF"}},
    {"BP kept",
     "mov bp,1234\nretf 2\n",
     {"x%"},
     {"x% = 0", "BP not kept: FE1A at the call, 1234 after the return"}},
    {"SI kept", "mov si,0\nretf\n", {}, {"SI not kept: 0C36 at the call, 0000 after the return"}},
    {"DI kept", "mov di,0\nretf\n", {}, {"DI not kept: 0C58 at the call, 0000 after the return"}},
    {"DS kept",
     "push cs\npop ax\ninc ax\nmov ds,ax\nretf\n",
     {},
     {"DS not kept: 2000 at the call, 2001 after the return"}},
    {"SS kept",
     "mov ax,ss\ndec ax\nmov ss,ax\nmov sp,fe00\nmov ax,1000\npush ax\nmov ax,0a3c\npush "
     "ax\nretf\n",
     {},
     {"SS not kept: 2000 at the call, 1FFF after the return"}},
    {"DF clear", "std\nretf\n", {}, {"DF left set: clear it (CLD) before the return"}},
    {"writes inside the arguments",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\nmov word [bx+2],1\npop bp\nretf 2\n",
     {"n%=5"},
     {"n% = 5", "wrote DS:0E02-0E03, which belongs to no argument"}},
    {"writes to a fixed offset",
     "mov word [0100],1\nretf\n",
     {},
     {"wrote DS:0100-0101, which belongs to no argument"}},
    {"a string's characters only within its length",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\nmov bx,[bx+2]\nmov byte [bx+3],21\npop bp\nretf 2\n",
     {"s$=abc"},
     {"s$ = \"abc\"", "wrote DS:0E07, which belongs to no argument"}},
    {"a table read by its offset from 0",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\nmov al,[000f]\ncbw\nmov [bx],ax\npop bp\nretf 2\ndb 2a\n",
     {"n%"},
     {"n% = 0",
      "read DS:000F, which belongs to no argument: an address that is right only at offset 0?"}},
    {"the routine's place taken as 0",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\ncall 9\npop ax\nmov [bx],ax\npop bp\nretf 2\n",
     {"p%"},
     {"p% = 4123",
      "with asm$ at DS:1346 (not DS:1012): p% = 4943; the routine depends on where it sits"}},
    {"a near RET",
     "push bp\nmov bp,sp\npop bp\nret\n",
     {"n%=1"},
     {"n% = 1", "returned with a near RET; the call is far: RETF 2"}},
    {"an IRET", "iret\n", {}, {"returned with IRET; the call is far: RETF"}},
    {"a run-away loop",
     "jmp 0\n",
     {"--limit", "5000"},
     {"no far return within 5000 instructions (--limit N sets the bound)"}},
    {"a divide error",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\nmov ax,[bx]\ncwd\nxor cx,cx\nidiv cx\npop bp\nretf 2\n",
     {"n%=9"},
     {"n% = 9",
      "divide error at routine offset 000B: DIV or IDIV by 0, or a quotient too large for its "
      "register"}},
    {"HLT", "nop\nhlt\nretf\n", {}, {"HLT at routine offset 0001: the machine stops there"}},
    {"an interrupt without a handler",
     "int 60\nretf\n",
     {},
     {"INT 60 at routine offset 0000 has no handler"}},
    {"the end of the program",
     "mov ax,4c00\nint 21\n",
     {},
     {"INT 21 at routine offset 0003 ended the program: BASIC would end with it"}},
    {"a string descriptor unchanged",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\ndec word [bx]\npop bp\nretf 2\n",
     {"s$=\"abc\""},
     {"s$ = \"abc\"",
      "s$'s descriptor changed: 3 characters at DS:0E04 at the call, 2 at DS:0E04 after the "
      "return"}},
    {"a one-character string's descriptor unchanged",
     "push bp\nmov bp,sp\nmov bx,[bp+6]\ninc word [bx]\npop bp\nretf 2\n",
     {"c$=\"a\""},
     {"c$ = \"a\"",
      "c$'s descriptor changed: 1 character at DS:0E04 at the call, 2 at DS:0E04 after the "
      "return"}},
};

TEST(DebugCall, EachBrokenRuleHasItsLine) {
  for (const Broken& b : kBroken) {
    blackbox::TempDir dir;
    blackbox::writeFile(dir / "r.asm", b.source);
    std::vector<std::string> args{"r.asm"};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const auto r = callDebug(dir.path(), args);
    EXPECT_EQ(r.status, 1) << b.rule << "\n" << r.out;
    EXPECT_EQ(r.out, crlf(b.lines)) << b.rule;
  }
}

// Memory outside DGROUP and ports may be used: one line lists them, and the
// exit status stays 0. What the routine prints, it prints.
TEST(DebugCall, OutsideDgroupAndPortsAreListedNotCounted) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "r.asm",
                      "mov ah,2\nmov dl,41\nint 21\nmov ax,b800\nmov es,ax\nmov word es:[0],0741\n"
                      "push ds\nxor ax,ax\nmov ds,ax\nmov al,[046c]\npop ds\nin al,60\nout 61,al\n"
                      "push ds\npop es\nretf\n");
  const auto r = callDebug(dir.path(), {"r.asm"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "A\r\n" + crlf({"used outside DGROUP: wrote B800:0000-0001; read 0000:046C; IN 0060; "
                            "OUT 0061"}));
}

// A routine that reads keys reads the same ones in both runs, through the
// DOS or the BIOS, and what it prints is printed once.
TEST(DebugCall, KeysReachBothRunsAndPrintingPrintsOnce) {
  struct Case {
    const char* name;
    std::string source;
    std::string output;
  };
  const std::string store = "push bp\nmov bp,sp\nmov bx,[bp+6]\n";
  const std::string end = "mov [bx],al\npop bp\nretf 2\n";
  const Case cases[] = {
      {"INT 21 function 01 echoes the key", store + "mov ah,1\nint 21\n" + end,
       "x\r\n" + crlf({"k% = 120"})},
      {"INT 16 function 00, then INT 10 function 0E prints it",
       store + "mov ah,0\nint 16\npush ax\nmov ah,e\nint 10\npop ax\n" + end,
       "x\r\n" + crlf({"k% = 120"})},
      {"INT 16 function 01 sees the key waiting",
       store + "mov ah,1\nint 16\nlahf\nmov al,ah\n" + end, crlf({"k% = 2"})},
  };
  for (const Case& c : cases) {
    blackbox::TempDir dir;
    blackbox::writeFile(dir / "r.asm", c.source);
    const auto r = callDebug(dir.path(), {"r.asm", "k%"}, "x");
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out, c.output) << c.name;
  }
}

// Under a UTF-8 locale a string argument's UTF-8 becomes CP437 and a value's
// characters 80-FF show as their glyphs; under another locale bytes pass.
TEST(DebugCall, StringTextIsCp437WrittenAsUtf8UnderAUtf8Locale) {
  blackbox::TempDir dir;
  // c% = the first character of s$.
  blackbox::writeFile(dir / "first.asm",
                      "push bp\nmov bp,sp\nmov bx,[bp+8]\nmov bx,[bx+2]\nmov al,[bx]\nxor ah,ah\n"
                      "mov bx,[bp+6]\nmov [bx],ax\npop bp\nretf 4\n");
  struct Case {
    std::string locale, text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"C.UTF-8", "\xC3\xA9t\xC3\xA9", {"s$ = \"\xC3\xA9t\xC3\xA9\"", "c% = 130"}},
      {"C.UTF-8", "\xE2\x95\x94\x01", {"s$ = \"\xE2\x95\x94\" + CHR$(1)", "c% = 201"}},
      {"C.UTF-8",
       "\x82"
       "a",
       {"s$ = \"\xC3\xA9"
        "a\"",
        "c% = 130"}},  // not UTF-8: bytes
      {"C", "\xC3\xA9", {"s$ = CHR$(195) + CHR$(169)", "c% = 195"}},
  };
  for (const Case& c : cases) {
    const auto r =
        callDebug(dir.path(), {"first.asm", "s$=\"" + c.text + "\"", "c%"}, "", c.locale);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, crlf(c.lines)) << c.locale << " " << c.text;
  }
  const auto euro = callDebug(dir.path(), {"first.asm", "s$=\"a\xE2\x82\xAC\"", "c%"});
  EXPECT_EQ(euro.status, 2);
  EXPECT_EQ(euro.out,
            "debug --call: 's$=\"a\xE2\x82\xAC\"': \"\xE2\x82\xAC\" (U+20AC) has no CP437 code\n");
}

struct Unreadable {
  std::vector<std::string> args;
  std::string message;
};

TEST(DebugCall, WhatCannotBeReadEndsWithStatus2AndTheReason) {
  const Unreadable cases[] = {
      {{}, "--call needs a ROUTINE: NAME.asm or NAME.bas"},
      {{"none.asm"}, "none.asm: cannot be read"},
      {{"empty.asm"}, "empty.asm holds no line to assemble"},
      // The caret stands under the first character DEBUG could not take.
      {{"bad.asm"},
       "bad.asm line 2 rejected: inc [bx]\n" + std::string(43, ' ') + "^\n" + std::string(14, ' ') +
           "Hint: say the size of the memory operand: BYTE PTR [BX] or WORD PTR [BX]"},
      {{"long.asm"},
       "long.asm line 1 takes 8 bytes; split it into items of at most 7 bytes: db 1,2,3,4,5,6,7,8"},
      {{"plain.bas"}, "plain.bas holds no asm$ lines: it is not a loader that hexweld wrote"},
      {{"ok.asm", "n%=99999"}, "'n%=99999': overflow: 99999"},
      {{"ok.asm", "n%=12a"}, "'n%=12a': not a number: 12a"},
      {{"ok.asm", "n"},
       "'n': an argument is NAME% NAME& NAME! NAME# or NAME$ (with =VALUE), NAME%(K)=N,N,... or "
       "BYVAL N"},
      {{"ok.asm", "BYVAL"}, "'BYVAL': BYVAL needs a number"},
      {{"ok.asm", "n%=1", "n%=2"}, "'n%=2': the variable has its value already: give it once"},
      {{"ok.asm", "--limit", "x"}, "--limit takes a number of instructions"},
      {{"ok.asm", "n%", "--cpu", "186"},
       "--cpu goes before --call: debug --cpu LEVEL --call ROUTINE ..."},
  };
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "empty.asm", "; nothing\r\n");
  blackbox::writeFile(dir / "bad.asm", "nop\r\ninc [bx]\r\n");
  blackbox::writeFile(dir / "long.asm", "db 1,2,3,4,5,6,7,8\r\n");
  blackbox::writeFile(dir / "plain.bas", "PRINT 1\r\n");
  blackbox::writeFile(dir / "ok.asm", "retf 2\r\n");
  for (const Unreadable& c : cases) {
    const auto r = callDebug(dir.path(), c.args);
    EXPECT_EQ(r.status, 2) << c.message << "\n" << r.out;
    EXPECT_EQ(r.out, "debug --call: " + c.message + "\n");
  }
}

// At level 8086 the first instruction the routine runs whose bytes an 80186
// or 80286 runs otherwise is named after the rules (80186 code run without
// --cpu 186); at level 186 the same bytes run as the 80186 runs them.
TEST(DebugCall, AtLevel8086BytesALaterProcessorRunsOtherwiseAreNamed) {
  struct Case {
    std::string source;
    std::vector<std::string> lines;
  };
  const std::string kNeeds186 = ": 80186 code needs debug --cpu 186";
  const Case cases[] = {
      // ENTER 0,0 runs as RETF 0: the arguments stay on the stack.
      {"db c8,00,00,00\r\nretf 2\r\n",
       {"n% = 0", "returned with RETF; the call pushed 1 argument: RETF 2",
        "the routine ran C8 at its offset 0000 as the 8086 runs it (RETF 0000); an 80186 runs "
        "it as ENTER 0000,00" +
            kNeeds186}},
      // SHL AX,4 runs as RET: a near return.
      {"db c1,e0,04\r\nretf 2\r\n",
       {"n% = 0", "returned with a near RET; the call is far: RETF 2",
        "the routine ran C1 at its offset 0000 as the 8086 runs it (RET); an 80186 runs it as "
        "SHL AX,04" +
            kNeeds186}},
      // PUSHA runs as a JO that is not taken; the routine goes on and keeps
      // the rules.
      {"db 60\r\nnop\r\nretf 2\r\n",
       {"n% = 0",
        "the routine ran 60 at its offset 0000 as the 8086 runs it (JO FF92); an 80186 runs it "
        "as PUSHA" +
            kNeeds186}},
      // Only an instruction that runs is named, and only the first.
      {"jmp 3\r\ndb c1\r\nmov ax,1\r\ndb 61,00\r\ndb 60,00\r\nretf 2\r\n",
       {"n% = 0",
        "the routine ran 61 at its offset 0006 as the 8086 runs it (JNO 0008); an 80186 runs it "
        "as POPA" +
            kNeeds186}},
  };
  blackbox::TempDir dir;
  for (const Case& c : cases) {
    blackbox::writeFile(dir / "r.asm", c.source);
    const auto r = callDebug(dir.path(), {"r.asm", "n%"});
    EXPECT_EQ(r.out, crlf(c.lines)) << c.source;
  }
  // Run as the 80186 runs them, the same bytes give no such line.
  blackbox::writeFile(dir / "r.asm", "db c1,e0,04\r\nretf 2\r\n");
  blackbox::RunOptions opt;
  opt.cwd = dir.path();
  const auto r = blackbox::run(DEBUG_BIN, {"--cpu", "186", "--call", "r.asm", "n%"}, opt);
  EXPECT_EQ(r.out, crlf({"n% = 0"}));
  EXPECT_EQ(r.status, 0);
}

// A rejected source line gets the hint hexweld's report and debug at a
// terminal give it: from the routine's labels, its line numbers and the
// line's processor level; under a UTF-8 locale a quoted character CP437 lacks
// is named.
TEST(DebugCall, ARejectedSourceLineGetsItsHint) {
  struct Case {
    std::string source;
    std::string rejected;  // the message's first line after "debug --call: "
    std::string hint;
  };
  std::string far = "jcxz done\r\n";
  for (int i = 0; i < 20; ++i) far += "db 0,0,0,0,0,0,0\r\n";
  far += "done: retf\r\n";
  const Case cases[] = {
      {"nop\r\njnz nowhere\r\nretf\r\n", "r.asm line 2 rejected: jnz nowhere",
       "Hint: NOWHERE is no label defined in the routine; the real DEBUG takes no labels"},
      {far, "r.asm line 1 rejected: jcxz done",
       "Hint: DONE is too far, 140 bytes on: JCXZ reaches 128 bytes back or 127 on from the "
       "next instruction"},
      {"top: nop\r\ntop: retf\r\n", "r.asm line 2 rejected: top: retf",
       "Hint: TOP cannot be a label here: it is defined already on line 1"},
      {"shl ax,4\r\nretf\r\n", "r.asm line 1 rejected: shl ax,4",
       "Hint: SHL AX,4 needs .186 (a line .186 before it lets debug take it); on the 8086: MOV "
       "CL,4 then SHL AX,CL"},
      {".186\r\nimul ax,bx\r\nretf\r\n", "r.asm line 2 rejected: imul ax,bx",
       "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, or three "
       "with a number last (IMUL AX,BX,3)"},
      {"db 'a\xE2\x82\xAC'\r\nretf\r\n", "r.asm line 1 rejected: db 'a\xE2\x82\xAC'",
       "Hint: \"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 converts with "
       "LC_ALL=C"},
  };
  blackbox::TempDir dir;
  for (const Case& c : cases) {
    blackbox::writeFile(dir / "r.asm", c.source);
    const auto r = callDebug(dir.path(), {"r.asm"});
    EXPECT_EQ(r.status, 2) << r.out;
    const std::string prefix = "debug --call: ";
    ASSERT_TRUE(r.out.starts_with(prefix + c.rejected + "\n")) << r.out;
    const std::size_t last = r.out.rfind('\n', r.out.size() - 2) + 1;
    EXPECT_EQ(r.out.substr(last), std::string(prefix.size(), ' ') + c.hint + "\n") << c.source;
  }
  // Under a locale that is not UTF-8 a UTF-8 character is its bytes, too
  // many where one byte stands: the hint names the locale.
  blackbox::writeFile(dir / "r.asm", "mov al,'\xE2\x95\x94'\r\nretf\r\n");
  const auto r = callDebug(dir.path(), {"r.asm"}, "", "C");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "debug --call: r.asm line 1 rejected: mov al,'\xE2\x95\x94'\n" +
                       std::string(46, ' ') + "^\n" + std::string(14, ' ') +
                       "Hint: under this locale, which is not UTF-8, the UTF-8 character U+2554 is "
                       "3 bytes (E2 95 94), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it is "
                       "its CP437 byte C9\n");
}

}  // namespace

namespace {

// Each argument form as the README, the man page and debug --help quote it
// for the shell, and what a routine that changes nothing prints for it.
TEST(DebugCall, EachArgumentFormIsDocumentedQuotedAndRuns) {
  const std::pair<std::string, std::string> forms[] = {
      {"n%=100", "n% = 100"}, {"x&=5", "x& = 5"},           {"x!=1.5", "x! = 1.5"},
      {"x#=1.5", "x# = 1.5"}, {"s$=\"Hi\"", "s$ = \"Hi\""}, {"a%(2)=1,2,3", "a%() = 1, 2, 3"},
      {"BYVAL 5", ""},
  };
  const std::string readme = *blackbox::readFile(fs::path(SOURCE_DIR) / "README.md");
  std::string man = *blackbox::readFile(fs::path(SOURCE_DIR) / "doc/debug.1");
  for (std::size_t at = man.find("\\(dq"); at != std::string::npos; at = man.find("\\(dq"))
    man.replace(at, 4, "\"");
  const auto help = blackbox::run(DEBUG_BIN, {"--help"}, {});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(
      help.out.starts_with("Usage: debug [FILE [arguments]]\n"
                           "       debug --call ROUTINE [ARG ...] [--trace] [--limit N]\n"))
      << help.out;
  std::vector<std::string> args{"r.asm"};
  std::vector<std::string> lines;
  for (const auto& [form, line] : forms) {
    const std::string quoted = "'" + form + "'";
    EXPECT_NE(readme.find(quoted), std::string::npos) << quoted << " in README.md";
    EXPECT_NE(man.find(quoted), std::string::npos) << quoted << " in doc/debug.1";
    EXPECT_NE(help.out.find(quoted), std::string::npos) << quoted << " in debug --help";
    args.push_back(form);
    if (!line.empty()) lines.push_back(line);
  }
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "r.asm", "retf e\n");
  const auto r = callDebug(dir.path(), args);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, crlf(lines));
}

}  // namespace

namespace {

// --trace: the prompt at the routine's first instruction with the call in
// place; d reads memory without counting as the routine's read; at the far
// return the variables are printed, then the registers, and the prompt goes
// on. The status is the call's, 1 when the session ends before the return.
TEST(DebugCallTrace, FollowsTheRoutineToItsFarReturn) {
  struct Case {
    const char* name;
    std::string source;
    std::vector<std::string> args;
    std::string commands;
    std::string output;
    int status;
  };
  const std::string sumHead =
      "CALL ABSOLUTE(n%, total%, SADD(asm$)): asm$ at 2000:1012, the far return to 1000:0A3C\r\n"
      "n% at DS:0E00, total% at DS:0E02\r\n";
  const Case cases[] = {
      {"sum to its return under g",
       *blackbox::readFile(kExamples / "sum.asm"),
       {"n%=3", "total%"},
       "d ds:0 l2\nt\ng\nq\n",
       sumHead +
           crlf({"-d ds:0 l2", "2000:0000  00 00                                             ..",
                 "-t", "AX=0000  BX=0000  CX=0000  DX=0000  SP=FDF6  BP=FE1A  SI=0C36  DI=0C58  ",
                 "DS=2000  ES=2000  SS=2000  CS=2000  IP=1013   NV UP EI PL NZ NA PO NC ",
                 "2000:1013 89E5          MOV     BP,SP                              ", "-g",
                 "n% = 3", "total% = 6",
                 "AX=0006  BX=0E02  CX=0000  DX=0000  SP=FE00  BP=FE1A  SI=0C36  DI=0C58  ",
                 "DS=2000  ES=2000  SS=2000  CS=1000  IP=0A3C   NV UP EI PL NZ NA PE NC ",
                 "1000:0A3C 0000          ADD     [BX+SI],AL                         DS:1A38=00",
                 "-q"}),
       0},
      {"a RETF traced is the return",
       "retf\n",
       {"BYVAL 7"},
       "t\nq\n",
       crlf({"CALL ABSOLUTE(BYVAL 7, SADD(asm$)): asm$ at 2000:0F12, the far return to 1000:0A3C",
             "-t", "returned with RETF; the call pushed 1 argument: RETF 2",
             "AX=0000  BX=0000  CX=0000  DX=0000  SP=FDFE  BP=FE1A  SI=0C36  DI=0C58  ",
             "DS=2000  ES=2000  SS=2000  CS=1000  IP=0A3C   NV UP EI PL NZ NA PO NC ",
             "1000:0A3C 0000          ADD     [BX+SI],AL                         DS:0C36=00",
             "-q"}),
       1},
      {"a near RET stops before it runs",
       "ret\n",
       {},
       "g\nq\n",
       crlf({"CALL ABSOLUTE(SADD(asm$)): asm$ at 2000:0F12, the far return to 1000:0A3C", "-g",
             "returned with a near RET; the call is far: RETF",
             "AX=0000  BX=0000  CX=0000  DX=0000  SP=FDFC  BP=FE1A  SI=0C36  DI=0C58  ",
             "DS=2000  ES=2000  SS=2000  CS=2000  IP=0F12   NV UP EI PL NZ NA PO NC ",
             "2000:0F12 C3            RET                                        ", "-q"}),
       1},
      {"the session ends before the return",
       "retf\n",
       {},
       "q\n",
       crlf({"CALL ABSOLUTE(SADD(asm$)): asm$ at 2000:0F12, the far return to 1000:0A3C", "-q"}),
       1},
  };
  for (const Case& c : cases) {
    blackbox::TempDir dir;
    blackbox::writeFile(dir / "r.asm", c.source);
    std::vector<std::string> args{"r.asm", "--trace"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = callDebug(dir.path(), args, c.commands);
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
    EXPECT_EQ(r.out, c.output) << c.name;
  }
}

}  // namespace
