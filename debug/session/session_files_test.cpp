// n, l and w in a session, and how a session with the DOS attached runs:
// files live in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dos/dos.h"
#include "dos/host_files.h"
#include "session/session.h"
#include "temp_folder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hexweld::testing::readFile;
using hexweld::testing::writeFile;

class SessionFilesTest : public ::testing::Test {
 protected:
  // Runs `script` in a session with the DOS and this test's folder; `program`
  // is loaded first as from the command line.
  std::string run(const std::string& script, const char* program = nullptr, const char* tail = "") {
    std::istringstream in(script);
    std::ostringstream out;
    Session session(in, out);
    FolderFiles files(folder_.path().string());
    Dos dos(session.console(), files);
    session.attach(dos);
    if (program) session.loadProgram(program, tail);
    session.run();
    memory_.assign(session.memory().bytes().begin(), session.memory().bytes().end());
    return out.str();
  }
  fs::path path(const char* name) const { return folder_.path() / name; }

  hexweld::testing::TempFolder folder_{"dbg-session"};
  std::vector<uint8_t> memory_;
};

// n fills the tail and FCBs at DS:005C as the real DEBUG does, and leaves the
// results of parsing the two names in AX.
TEST_F(SessionFilesTest, NameWritesTheTailAndFcbsAndSetsAx) {
  const std::string out = run("r ax\n1234\nn foo.com Bar.txt /x\nr ax\n\nd 5c l 39\nq\n");
  EXPECT_NE(out.find("-r ax\r\nAX 0000\r\n:\r\n"), std::string::npos) << out;
  EXPECT_NE(
      out.find("0B3C:0080  13 20 46 4F 4F 2E 43 4F-4D 20 42 41 52 2E 54 58   . FOO.COM BAR.TX\r\n"
               "0B3C:0090  54 20 2F 58 0D"),
      std::string::npos)
      << out;
  EXPECT_NE(
      out.find("0B3C:0060  20 20 20 20 20 43 4F 4D-00 00 00 00 00 42 41 52        COM.....BAR"),
      std::string::npos)
      << out;
}

TEST_F(SessionFilesTest, WriteTakesBxCxBytesFromCs0100) {
  struct Case {
    const char* script;
    const char* message;
    const char* file;
    size_t size;
  };
  const Case cases[] = {
      {"e 100 41 42\nr cx\n2\nn two.bin\nw\nq\n", "Writing 0002 bytes\r\n", "two.bin", 2},
      {"r bx\n1\nr cx\n10\nn big.bin\nw\nq\n", "Writing 10010 bytes\r\n", "big.bin", 0x10010},
      // DEBUG takes a BX above F as zero.
      {"r bx\n10\nr cx\n4\nn four.bin\nw\nq\n", "Writing 0004 bytes\r\n", "four.bin", 4},
      {"r cx\n1\nn p.exe\nw\nq\n", "EXE and HEX files cannot be written\r\n", nullptr, 0},
      {"r cx\n1\nn p.hex\nw\nq\n", "EXE and HEX files cannot be written\r\n", nullptr, 0},
      {"r cx\n1\nw\nq\n", "File creation error\r\n", nullptr, 0},
      {"r cx\n1\nn ..\\up.bin\nw\nq\n", "Access denied\r\n", nullptr, 0},
      {"r cx\n1\nn nodir\\x.bin\nw\nq\n", "File creation error\r\n", nullptr, 0},
      {"r cx\n1\nn x.bin\nw 0 1 2 3\nq\n", "Writing disk sectors is not supported\r\n", nullptr, 0},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.script);
    EXPECT_NE(out.find(std::string("-w") +
                       (std::string(c.script).find("w 0") != std::string::npos ? " 0 1 2 3" : "") +
                       "\r\n" + c.message),
              std::string::npos)
        << c.script << out;
    if (c.file) {
      EXPECT_EQ(fs::file_size(path(c.file)), c.size) << c.script;
    }
  }
  EXPECT_EQ(readFile(path("two.bin")), "AB");
  EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "up.bin"));
}

TEST_F(SessionFilesTest, LoadReadsBinaryFilesAndStartsComPrograms) {
  writeFile(path("data.bin"), "xyz");
  std::string out = run("r ax\n7\nn data.bin\nl 200\nd 200 l3\nr\nq\n");
  EXPECT_NE(out.find("0B3C:0200  78 79 7A"), std::string::npos) << out;
  // BX:CX is the size; a binary file starts no program (AX, SP stay).
  EXPECT_NE(out.find("AX=0000  BX=0000  CX=0003  DX=0000  SP=FFEE"), std::string::npos) << out;

  writeFile(path("prog.com"), std::string("\xCD\x20", 2));
  out = run("r ax\n7\nn prog.com x.y\nl\nr\nd 0 l2\nd 80 l 6\nq\n");
  EXPECT_NE(out.find("AX=0000  BX=0000  CX=0002  DX=0000  SP=FFFE"), std::string::npos) << out;
  EXPECT_NE(out.find("0B3C:0000  CD 20"), std::string::npos) << out;
  EXPECT_NE(out.find("0B3C:0080  0D 20 50 52 4F 47"), std::string::npos) << out;

  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"n none.com\nl\nq\n", "File not found\r\n"},
      {"l\nq\n", "File not found\r\n"},
      {"n a.exe\nl\nq\n", "EXE files are not supported: debug loads .COM and binary files\r\n"},
      {"n a.hex\nl\nq\n", "HEX files are not supported: debug loads .COM and binary files\r\n"},
      {"n prog.com\nl 200\nq\n", "A .COM program loads at CS:0100 only\r\n"},
      {"n \\etc\\passwd\nl\nq\n", "Access denied\r\n"},
      {"n ..\\x.com\nl\nq\n", "Access denied\r\n"},
      // "/" is the switch character: no name.
      {"n /etc/passwd\nl\nq\n", "File not found\r\n"},
      {"n data.bin\nl 100 0 0 1\nq\n", "Reading disk sectors is not supported\r\n"},
  };
  for (const Case& c : cases) {
    out = run(c.script);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.script << out;
  }
}

// w and l on what DOS protects: device names, read-only files, files with
// other hard links, FIFOs; each answered with DEBUG's message, nothing lost.
TEST_F(SessionFilesTest, WriteAndLoadKeepToWhatDosAllows) {
  hexweld::testing::TempFolder outside{"dbg-session-outside"};
  writeFile(path("ro.bin"), "keep");
  fs::permissions(path("ro.bin"), fs::perms::owner_read);
  writeFile(outside.path() / "hard.bin", "outside");
  fs::create_hard_link(outside.path() / "hard.bin", path("hl.bin"));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
  struct Case {
    const char* script;
    const char* shows;
  };
  const Case cases[] = {
      {"e 100 41 42\nr cx\n2\nn nul\nw\nq\n", "-w\r\nWriting 0002 bytes\r\n-q"},
      {"e 100 41 42\nr cx\n2\nn Nul.Bin\nw\nq\n", "-w\r\nWriting 0002 bytes\r\n-q"},
      {"e 100 41 42\nr cx\n2\nn con\nw\nq\n", "-w\r\nWriting 0002 bytes\r\nAB-q"},
      {"r cx\n2\nn aux\nw\nq\n", "-w\r\nAccess denied\r\n-q"},
      {"r cx\n2\nn prn.txt\nw\nq\n", "-w\r\nAccess denied\r\n-q"},
      {"r cx\n2\nn com1\nw\nq\n", "-w\r\nAccess denied\r\n-q"},
      {"r cx\n2\nn ro.bin\nw\nq\n", "-w\r\nAccess denied\r\n-q"},
      {"r cx\n2\nn pipe\nw\nq\n", "-w\r\nAccess denied\r\n-q"},
      {"n pipe\nl\nq\n", "-l\r\nAccess denied\r\n-q"},
      {"n lpt2\nl\nq\n", "-l\r\nAccess denied\r\n-q"},
      {"r cx\n5\nn nul\nl\nr cx\nq\n", "-l\r\n-r cx\r\nCX 0000\r\n"},
      {"n ro.bin\nl 200\nd 200 l4\nq\n", "0B3C:0200  6B 65 65 70"},
      // CON reads the input up to a Ctrl-Z, line ends as CR LF.
      {"n con\nl 200\nhi\nyo\x1a\nr cx\n\nd 200 l6\nq\n",
       "CX 0006\r\n:\r\n-d 200 l6\r\n0B3C:0200  68 69 0D 0A 79 6F"},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.script);
    EXPECT_NE(out.find(c.shows), std::string::npos) << c.script << out;
  }
  // w replaces the name it is given: a file's other names keep the old one.
  const std::string out = run("e 100 41 42\nr cx\n2\nn HL.BIN\nw\nq\n");
  EXPECT_NE(out.find("Writing 0002 bytes"), std::string::npos) << out;
  EXPECT_EQ(readFile(path("hl.bin")), "AB");
  EXPECT_EQ(readFile(outside.path() / "hard.bin"), "outside");
  EXPECT_EQ(readFile(path("ro.bin")), "keep");
  for (const char* device : {"nul", "nul.bin", "con", "aux", "prn.txt", "com1", "lpt2"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(path(device)))) << device;
  }
}

// A device named on the command line is opened as a device: NUL loads nothing.
TEST_F(SessionFilesTest, AProgramNamedAsADeviceIsTheDevice) {
  const std::string out = run("r\nq\n", "NUL.COM");
  EXPECT_NE(out.find("AX=0000  BX=0000  CX=0000"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(path("nul.com")));
  EXPECT_NE(run("q\n", "AUX").find("Access denied\r\n"), std::string::npos);
}

// A program run to its end gets its start registers back; a second g runs it again.
TEST_F(SessionFilesTest, ProgramsRunAgainAfterTheyEnd) {
  // MOV AH,2 / MOV DL,41 / INT 21 / INT 20
  writeFile(path("a.com"), std::string("\xB4\x02\xB2\x41\xCD\x21\xCD\x20", 8));
  const std::string out = run("g\ng\nr ip\n\nq\n", "A.COM");
  EXPECT_EQ(out,
            "-g\r\nA\r\nProgram terminated normally\r\n-g\r\nA\r\nProgram terminated normally\r\n"
            "-r ip\r\nIP 0100\r\n:\r\n-q\r\n");
}

// Sessions that only assemble and list, as hexweld runs debug, leave every
// byte they did not assemble zero, also with the DOS attached.
TEST_F(SessionFilesTest, ASessionThatRunsNothingKeepsMemoryZero) {
  run("a0\nmov ax,1234\nint 21\n\nu0 l5\nq\n");
  ASSERT_EQ(memory_.size(), kMemorySize);
  const uint32_t base = uint32_t{kStartSegment} << 4;
  const uint8_t code[] = {0xB8, 0x34, 0x12, 0xCD, 0x21};
  for (uint32_t i = 0; i < kMemorySize; ++i) {
    const uint8_t want = i >= base && i < base + sizeof code ? code[i - base] : 0;
    ASSERT_EQ(memory_[i], want) << std::hex << i;
  }
}

TEST_F(SessionFilesTest, RunningInstallsTheDosVectorsAndKeepsTheRuleForTheOthers) {
  const std::string out =
      run("a\nmov ah,9\nmov dx,10a\nint 21\nint 60\nnop\ndb 'Hi$'\n\ng\nd 0:84 l4\nq\n");
  EXPECT_NE(out.find("-g\r\nHiINT 60 has no handler\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("0000:0084              08 01 70 00"), std::string::npos) << out;
  EXPECT_NE(run("a\nmov bl,0\ndiv bl\n\ng\nq\n").find("-g\r\n\r\nDivide overflow\r\n-q"),
            std::string::npos);
  EXPECT_NE(run("a\nmov ah,3a\nint 21\n\ng\nq\n")
                .find("-g\r\nINT 21 function 3A is not provided\r\n"
                      "AX=3A00"),
            std::string::npos);
}

// t and p run a DOS call as one step; the program's keys and lines come
// from the session's own input, echoed as DOS echoes redirected input.
TEST_F(SessionFilesTest, CallsRunAsOneStepAndReadTheSessionsInput) {
  std::string out = run("a\nmov ah,2\nmov dl,41\nint 21\nmov ah,4c\nint 21\n\nt 3\np 2\nq\n");
  EXPECT_NE(out.find("0B3C:0104 CD21          INT     21                                 \r\nA"
                     "AX=0241  BX=0000  CX=0000  DX=0041"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("0B3C:0108 CD21          INT     21                                 \r\n"
                     "\r\nProgram terminated normally (return code 41)\r\n-q"),
            std::string::npos)
      << out;

  // INT 21 function 0A reads "hi there" into DS:0200, function 09 prints it
  // back up to the "$" that e put after it.
  out =
      run("a\nmov ah,a\nmov dx,200\nint 21\nmov ah,9\nmov dx,202\nint 21\nint 20\n\n"
          "e 200 10\ne 20b '$'\ng\nhi there\nd 200 l c\nq\n");
  EXPECT_NE(out.find("-g\r\nhi there\rhi there\r\r\nProgram terminated normally\r\n"
                     "-d 200 l c\r\n0B3C:0200  10 08 68 69 20 74 68 65-72 65 0D 24"),
            std::string::npos)
      << out;
}

// The texts DEBUG and its DOS write when a program ends (recorded in
// testdata/realdebug_messages.txt), by name, with their escapes read.
std::map<std::string, std::string> realDebugMessages() {
  std::ifstream in(std::string(DEBUG_TESTDATA_DIR) + "/realdebug_messages.txt");
  EXPECT_TRUE(in) << "missing realdebug_messages.txt";
  std::map<std::string, std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t bar = line.find(" | ");
    std::string text;
    for (size_t i = bar + 3; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        text += line[++i] == 'r' ? '\r' : '\n';
      } else {
        text += line[i];
      }
    }
    texts[line.substr(0, bar)] = text;
  }
  return texts;
}

// However it ends, the program's last output and DEBUG's message stay apart:
// the message begins with CR LF, as DEBUG's and its DOS's texts do. A return
// to the start-up 0000 runs the INT 20 of the PSP the first run laid.
TEST_F(SessionFilesTest, ProgramsEndWithDebugsTexts) {
  const std::map<std::string, std::string> texts = realDebugMessages();
  ASSERT_EQ(texts.size(), 2u);
  const std::string terminated = texts.at("terminated");
  const std::string prints = "a\nmov ah,2\nmov dl,41\nint 21\n";
  struct Case {
    std::string ending;  // the lines after the output
    std::string shown;   // what "g" shows after the program's "A"
  };
  const Case cases[] = {
      {"int 20\n", terminated},
      {"ret\n", terminated},
      {"mov ah,0\nint 21\n", terminated},
      {"mov ax,4c07\nint 21\n",
       terminated.substr(0, terminated.size() - 2) + " (return code 07)\r\n"},
      {"mov bl,0\ndiv bl\n", texts.at("divide")},
  };
  for (const Case& c : cases) {
    const std::string out = run(prints + c.ending + "\ng\nq\n");
    EXPECT_NE(out.find("-g\r\nA" + c.shown + "-q\r\n"), std::string::npos) << c.ending << out;
  }
  // Code at 0 with a frame at FFF0 runs as it does without the DOS.
  EXPECT_NE(run("e 0 40\nr sp\nfff0\nr ip\n0\nt\nq\n")
                .find("-t\r\nAX=0001  BX=0000  CX=0000  DX=0000  SP=FFF0"),
            std::string::npos);
}

// Without the DOS, l and w reach no files and INT 21 has no handler.
TEST(SessionWithoutDosTest, FilesAreOffAndVectorsStayZero) {
  std::istringstream in("r cx\n1\nn x.bin\nw\nl\na\nmov ah,9\nint 21\n\ng\nq\n");
  std::ostringstream out;
  Session session(in, out);
  session.run();
  EXPECT_NE(out.str().find("-w\r\nAccess denied\r\n-l\r\nAccess denied\r\n"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("INT 21 has no handler"), std::string::npos) << out.str();
  EXPECT_FALSE(fs::exists("x.bin"));
}

}  // namespace
}  // namespace dbg
