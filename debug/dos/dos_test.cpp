// The DOS layer driven through a Cpu: each call is an INT at 1000:0100 run
// with step(), as a program would make it.
#include "dos/dos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dos/psp.h"
#include "temp_folder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;

class FakeConsole : public ProgramConsole {
 public:
  void put(uint8_t c) override { out += static_cast<char>(c); }
  int get() override {
    if (interrupt) return kInterrupted;
    return at < in.size() ? static_cast<uint8_t>(in[at++]) : kEnded;
  }
  int peek() override { return at < in.size() ? static_cast<uint8_t>(in[at]) : -1; }
  bool ready() override { return at < in.size(); }
  bool echoes() const override { return terminal; }
  std::string in, out;
  size_t at = 0;
  bool terminal = false;
  bool interrupt = false;  // Ctrl-C breaks every wait
};

constexpr uint16_t kSeg = 0x1000;

class DosTest : public ::testing::Test {
 protected:
  DosTest() : files_(folder_.path().string()), dos_(console_, files_) {
    for (uint16_t& s : cpu_.regs().s) s = kSeg;
    cpu_.regs().r[kRegSP] = 0xFFFE;
    cpu_.setInterruptHook([this](Cpu& cpu, uint8_t n) { return dos_.interrupt(cpu, n); });
    dos_.install(memory_);
    dos_.startProgram(kSeg);
    dos_.setClock([] { return DosClock{1987, 6, 15, 1, 13, 45, 30, 25}; });
  }
  // Runs INT n with AH=ah (and the registers already set); the reason step() gives.
  StopReason call(uint8_t n, uint8_t ah) {
    memory_.write8(kSeg, 0x100, 0xCD);
    memory_.write8(kSeg, 0x101, n);
    cpu_.regs().ip = 0x100;
    cpu_.regs().setReg8(4, ah);
    return cpu_.step();
  }
  Registers& r() { return cpu_.regs(); }
  bool carry() { return r().flag(kFlagCF); }
  void putString(uint16_t at, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) memory_.write8(kSeg, static_cast<uint16_t>(at + i), s[i]);
  }
  std::string getString(uint16_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
      s += static_cast<char>(memory_.read8(kSeg, static_cast<uint16_t>(at + i)));
    return s;
  }

  hexweld::testing::TempFolder folder_{"dbg-dos"};
  FakeConsole console_;
  FolderFiles files_;
  Memory memory_;
  Cpu cpu_{memory_};
  Dos dos_;
};

TEST_F(DosTest, ConsoleCallsReadAndWriteAsDosDoes) {
  struct Case {
    uint8_t ah;
    uint8_t dl;
    const char* input;
    const char* output;  // echo and output
    uint8_t al;
    int zf;  // -1: not looked at
  };
  const Case cases[] = {
      {0x01, 0, "a", "a", 'a', -1},    {0x07, 0, "b", "", 'b', -1},   {0x08, 0, "c", "", 'c', -1},
      {0x02, 'Z', "", "Z", 'Z', -1},   {0x06, 'Q', "", "Q", 'Q', -1}, {0x06, 0xFF, "k", "", 'k', 0},
      {0x06, 0xFF, "", "", 0x00, 1},   {0x0B, 0, "x", "", 0xFF, -1},  {0x0B, 0, "", "", 0x00, -1},
      {0x01, 0, "\r", "\r", 0x0D, -1},
  };
  for (const Case& c : cases) {
    console_.in = c.input;
    console_.at = 0;
    console_.out.clear();
    r().r[kRegAX] = 0x0055;
    r().r[kRegDX] = c.dl;
    ASSERT_EQ(call(0x21, c.ah), StopReason::kStepped) << int{c.ah};
    EXPECT_EQ(console_.out, c.output) << int{c.ah};
    EXPECT_EQ(r().r[kRegAX] & 0xFF, c.al) << int{c.ah};
    if (c.zf >= 0) {
      EXPECT_EQ(r().flag(kFlagZF), c.zf == 1) << int{c.ah};
    }
    EXPECT_EQ(r().ip, 0x102);
  }
}

TEST_F(DosTest, StringOutputAndBufferedInput) {
  putString(0x200, "Hi there$rest");
  r().r[kRegDX] = 0x200;
  call(0x21, 0x09);
  EXPECT_EQ(console_.out, "Hi there");

  // Room for three characters and the CR: a backspace takes one back, the
  // rest ring the bell, CR ends the line and is echoed alone.
  console_.out.clear();
  console_.in = "ab\bcdef\rnext";
  memory_.write8(kSeg, 0x300, 4);
  r().r[kRegDX] = 0x300;
  call(0x21, 0x0A);
  EXPECT_EQ(getString(0x300, 6), std::string("\x04\x03"
                                             "acd\r",
                                             6));
  EXPECT_EQ(console_.out, "ab\b \bcd\a\a\r");
  EXPECT_EQ(console_.in.substr(console_.at), "next");

  // On a terminal that shows the keys itself nothing is echoed.
  console_.terminal = true;
  console_.out.clear();
  console_.in = "xy\r";
  console_.at = 0;
  memory_.write8(kSeg, 0x300, 10);
  call(0x21, 0x0A);
  EXPECT_EQ(getString(0x301, 4), "\x02xy\r");
  EXPECT_EQ(console_.out, "");
}

TEST_F(DosTest, VectorsClockVersionAndDrive) {
  r().s[kSregDS] = 0x1234;
  r().r[kRegDX] = 0x5678;
  r().r[kRegAX] = 0x0060;
  call(0x21, 0x25);
  EXPECT_EQ(memory_.read16(0, 0x180), 0x5678);
  EXPECT_EQ(memory_.read16(0, 0x182), 0x1234);
  r().r[kRegAX] = 0x0021;
  call(0x21, 0x35);
  EXPECT_EQ(r().s[kSregES], Dos::kSegment);
  EXPECT_EQ(r().r[kRegBX], 0x21 * Dos::kEntrySize);

  call(0x21, 0x2A);
  EXPECT_EQ(r().r[kRegCX], 1987);
  EXPECT_EQ(r().r[kRegDX], 0x060F);
  EXPECT_EQ(r().r[kRegAX] & 0xFF, 1);
  call(0x21, 0x2C);
  EXPECT_EQ(r().r[kRegCX], 0x0D2D);
  EXPECT_EQ(r().r[kRegDX], 0x1E19);
  call(0x21, 0x30);
  EXPECT_EQ(r().r[kRegAX], 0x0A02);
  call(0x21, 0x19);
  EXPECT_EQ(r().r[kRegAX] & 0xFF, kCurrentDrive);
  r().r[kRegDX] = 0;
  call(0x21, 0x0E);
  EXPECT_EQ(r().r[kRegAX] & 0xFF, kDriveCount);
  call(0x21, 0x19);
  EXPECT_EQ(r().r[kRegAX] & 0xFF, 0);
}

TEST_F(DosTest, HandlesCreateWriteSeekReadAndDelete) {
  putString(0x200, std::string("OUT.DAT\0", 8));
  r().r[kRegDX] = 0x200;
  r().r[kRegCX] = 0;
  call(0x21, 0x3C);
  ASSERT_FALSE(carry()) << r().r[kRegAX];
  const uint16_t handle = r().r[kRegAX];
  EXPECT_EQ(handle, 5);
  putString(0x300, "abcdef");
  r().r[kRegBX] = handle;
  r().r[kRegCX] = 6;
  r().r[kRegDX] = 0x300;
  call(0x21, 0x40);
  EXPECT_EQ(r().r[kRegAX], 6);
  r().r[kRegCX] = 0;
  r().r[kRegDX] = 2;
  r().r[kRegAX] = 0x0000;
  call(0x21, 0x42);  // to offset 2
  EXPECT_EQ(r().r[kRegAX], 2);
  r().r[kRegCX] = 3;
  r().r[kRegDX] = 0x400;
  call(0x21, 0x3F);
  EXPECT_EQ(r().r[kRegAX], 3);
  EXPECT_EQ(getString(0x400, 3), "cde");
  r().r[kRegCX] = 0xFFFF;
  r().r[kRegDX] = 0xFFFF;
  r().r[kRegAX] = 0x0002;
  call(0x21, 0x42);  // one before the end
  EXPECT_EQ(r().r[kRegAX], 5);
  EXPECT_EQ(r().r[kRegDX], 0);
  r().r[kRegCX] = 0;
  call(0x21, 0x40);  // CX=0 cuts the file there
  call(0x21, 0x3E);
  EXPECT_FALSE(carry());
  EXPECT_EQ(hexweld::testing::readFile(folder_.path() / "out.dat"), "abcde");
  call(0x21, 0x3E);  // closed already
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegAX], kDosInvalidHandle);

  r().r[kRegDX] = 0x200;
  r().r[kRegAX] = 0x0000;
  call(0x21, 0x3D);
  EXPECT_FALSE(carry());
  r().r[kRegBX] = r().r[kRegAX];
  call(0x21, 0x3E);
  r().r[kRegDX] = 0x200;
  call(0x21, 0x41);
  EXPECT_FALSE(carry());
  EXPECT_FALSE(fs::exists(folder_.path() / "out.dat"));

  // Writing to handle 1 is console output.
  console_.out.clear();
  r().r[kRegBX] = 1;
  r().r[kRegCX] = 3;
  r().r[kRegDX] = 0x300;
  call(0x21, 0x40);
  EXPECT_EQ(console_.out, "abc");
}

TEST_F(DosTest, FileCallsFailWithDosErrorCodes) {
  fs::create_directory(folder_.path() / "sub");
  hexweld::testing::writeFile(folder_.path() / "sub" / "x", "x");
  struct Case {
    uint8_t ah, al;
    const char* name;
    uint16_t code;
  };
  const Case cases[] = {
      {0x3D, 0, "MISSING", kDosFileNotFound}, {0x3D, 0, "SUB\\X", kDosAccessDenied},
      {0x3D, 0, "..\\X", kDosAccessDenied},   {0x3D, 3, "SUB", kDosInvalidAccess},
      {0x41, 0, "MISSING", kDosFileNotFound}, {0x3C, 0, "A:X", kDosAccessDenied},
  };
  for (const Case& c : cases) {
    putString(0x200, std::string(c.name) + '\0');
    r().r[kRegDX] = 0x200;
    r().r[kRegCX] = 0;
    r().r[kRegAX] = c.al;
    call(0x21, c.ah);
    EXPECT_TRUE(carry()) << c.name;
    EXPECT_EQ(r().r[kRegAX], c.code) << c.name;
  }
  // Fifteen files at most besides the five standard handles.
  hexweld::testing::writeFile(folder_.path() / "f", "f");
  putString(0x200, std::string("F\0", 2));
  for (int i = 0; i < 15; ++i) {
    r().r[kRegAX] = 0;
    call(0x21, 0x3D);
    ASSERT_FALSE(carry()) << i;
  }
  r().r[kRegAX] = 0;
  call(0x21, 0x3D);
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegAX], kDosTooManyFiles);
}

// A read from the console handle takes one line of at most 127 characters:
// the keys past that ring the bell and are dropped, however many come.
TEST_F(DosTest, AConsoleReadHoldsALineOf127Characters) {
  console_.in = std::string(100000, 'k') + "\r";
  r().r[kRegBX] = 0;
  r().r[kRegCX] = 0x200;
  r().r[kRegDX] = 0x400;
  call(0x21, 0x3F);
  ASSERT_FALSE(carry());
  EXPECT_EQ(r().r[kRegAX], 129);
  EXPECT_EQ(getString(0x400, 129), std::string(127, 'k') + "\r\n");
  EXPECT_EQ(console_.out, std::string(127, 'k') + std::string(100000 - 127, '\x07') + "\r\n");
}

// The calls that take a name keep to what DOS allows: device names are
// devices, read-only files and files with other hard links are not written,
// a link is deleted itself, and a FIFO is refused without waiting.
TEST_F(DosTest, NamedCallsRefuseWhatDosRefuses) {
  const fs::path dir = folder_.path();
  hexweld::testing::TempFolder outside{"dbg-dos-outside"};
  hexweld::testing::writeFile(dir / "ro.txt", "keep");
  fs::permissions(dir / "ro.txt", fs::perms::owner_read);
  hexweld::testing::writeFile(outside.path() / "hard.txt", "outside");
  fs::create_hard_link(outside.path() / "hard.txt", dir / "hl.txt");
  hexweld::testing::writeFile(dir / "target.txt", "target");
  fs::create_symlink("target.txt", dir / "link.txt");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  struct Case {
    uint8_t ah, al;
    const char* name;
    uint16_t code;  // 0: the call succeeds
  };
  const Case cases[] = {
      {0x3C, 0, "RO.TXT", kDosAccessDenied},
      {0x3D, 1, "RO.TXT", kDosAccessDenied},
      {0x3D, 2, "ro.txt", kDosAccessDenied},
      {0x41, 0, "RO.TXT", kDosAccessDenied},
      {0x3D, 0, "RO.TXT", 0},
      {0x3C, 0, "HL.TXT", kDosAccessDenied},
      {0x3D, 1, "HL.TXT", kDosAccessDenied},
      {0x3D, 2, "HL.TXT", kDosAccessDenied},
      {0x3D, 0, "PIPE", kDosAccessDenied},
      {0x3D, 1, "PIPE", kDosAccessDenied},
      {0x3C, 0, "PIPE", kDosAccessDenied},
      {0x41, 0, "PIPE", kDosAccessDenied},
      {0x3C, 0, "AUX", kDosAccessDenied},
      {0x3D, 0, "prn.txt", kDosAccessDenied},
      {0x3C, 0, "LPT1.TXT", kDosAccessDenied},
      {0x3D, 2, "Com2", kDosAccessDenied},
      {0x41, 0, "NUL", kDosAccessDenied},
      {0x41, 0, "CON", kDosAccessDenied},
      {0x3C, 0, "NUL.BIN", 0},
      {0x3D, 2, "nul", 0},
  };
  for (const Case& c : cases) {
    putString(0x200, std::string(c.name) + '\0');
    r().r[kRegDX] = 0x200;
    r().r[kRegCX] = 0;
    r().r[kRegAX] = c.al;
    call(0x21, c.ah);
    EXPECT_EQ(carry(), c.code != 0) << int{c.ah} << " " << c.name;
    if (c.code) {
      EXPECT_EQ(r().r[kRegAX], c.code) << int{c.ah} << " " << c.name;
    }
    if (!c.code && c.ah != 0x41) {
      r().r[kRegBX] = r().r[kRegAX];
      call(0x21, 0x3E);
    }
  }
  EXPECT_EQ(hexweld::testing::readFile(dir / "ro.txt"), "keep");
  EXPECT_EQ(hexweld::testing::readFile(outside.path() / "hard.txt"), "outside");
  // Deleting a link deletes the link.
  putString(0x200, std::string("LINK.TXT\0", 9));
  r().r[kRegDX] = 0x200;
  call(0x21, 0x41);
  EXPECT_FALSE(carry());
  EXPECT_FALSE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(hexweld::testing::readFile(dir / "target.txt"), "target");
  // CON made or opened is the console; no device name leaves a file.
  for (uint8_t ah : {uint8_t{0x3C}, uint8_t{0x3D}}) {
    putString(0x200, std::string("Con.Txt\0", 8));
    r().r[kRegDX] = 0x200;
    r().r[kRegAX] = 0x0001;
    call(0x21, ah);
    ASSERT_FALSE(carry());
    console_.out.clear();
    putString(0x300, "abc");
    r().r[kRegBX] = r().r[kRegAX];
    r().r[kRegCX] = 3;
    r().r[kRegDX] = 0x300;
    call(0x21, 0x40);
    EXPECT_EQ(r().r[kRegAX], 3);
    EXPECT_EQ(console_.out, "abc");
    call(0x21, 0x3E);
  }
  for (const char* device : {"con", "con.txt", "nul", "nul.bin", "aux", "prn.txt", "lpt1.txt"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / device))) << device;
  }
}

TEST_F(DosTest, MemoryBlocksComeFromWhatTheProgramGivesBack) {
  r().r[kRegBX] = 0x10;
  call(0x21, 0x48);  // the program owns everything
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegAX], kDosNoMemory);
  EXPECT_EQ(r().r[kRegBX], 0);
  r().s[kSregES] = kSeg;
  r().r[kRegBX] = 0x1000;
  call(0x21, 0x4A);  // keep 64 KiB
  EXPECT_FALSE(carry());
  r().r[kRegBX] = 0x100;
  call(0x21, 0x48);
  EXPECT_FALSE(carry());
  EXPECT_EQ(r().r[kRegAX], 0x2000);
  r().r[kRegBX] = 0xFFFF;
  call(0x21, 0x48);
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegBX], kMemoryTop - 0x2100);
  r().s[kSregES] = kSeg;
  r().r[kRegBX] = 0x2000;
  call(0x21, 0x4A);  // the block after it is in the way
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegBX], 0x1000);
  r().s[kSregES] = 0x2000;
  call(0x21, 0x49);
  EXPECT_FALSE(carry());
  call(0x21, 0x49);
  EXPECT_TRUE(carry());
  EXPECT_EQ(r().r[kRegAX], kDosBadBlock);
}

TEST_F(DosTest, BiosVideoAndKeyboard) {
  r().r[kRegAX] = 0x0041;
  call(0x10, 0x0E);
  EXPECT_EQ(console_.out, "A");
  console_.in = "q\r";
  call(0x16, 0x01);
  EXPECT_FALSE(r().flag(kFlagZF));
  EXPECT_EQ(r().r[kRegAX], 0x1071);
  EXPECT_EQ(console_.at, 0u);  // the key stays
  call(0x16, 0x00);
  EXPECT_EQ(r().r[kRegAX], 0x1071);
  call(0x16, 0x00);
  EXPECT_EQ(r().r[kRegAX], 0x1C0D);
  call(0x16, 0x01);
  EXPECT_TRUE(r().flag(kFlagZF));
}

TEST_F(DosTest, StopsNameWhatEndsOrIsNotProvided) {
  struct Case {
    uint8_t n, ah, al;
    const char* message;
    bool ended;
  };
  const Case cases[] = {
      {0x21, 0x3A, 0, "INT 21 function 3A is not provided", false},
      {0x10, 0x02, 0, "INT 10 function 02 is not provided", false},
      {0x16, 0x10, 0, "INT 16 function 10 is not provided", false},
      {0x20, 0x00, 0, "\r\nProgram terminated normally", true},
      {0x21, 0x00, 0, "\r\nProgram terminated normally", true},
      {0x21, 0x4C, 5, "\r\nProgram terminated normally (return code 05)", true},
      {0x21, 0x01, 0, "INT 21 function 01: the input has ended", false},
      {0x21, 0x0A, 0, "INT 21 function 0A: the input has ended", false},
  };
  memory_.write8(kSeg, 0x300, 10);
  for (const Case& c : cases) {
    r().r[kRegAX] = c.al;
    r().r[kRegDX] = 0x300;
    EXPECT_EQ(call(c.n, c.ah), StopReason::kInterrupt) << c.message;
    EXPECT_EQ(r().ip, 0x100);  // before the INT
    std::optional<Dos::Stop> stop = dos_.takeStop();
    ASSERT_TRUE(stop) << c.message;
    EXPECT_EQ(stop->message, c.message);
    EXPECT_EQ(stop->ended, c.ended) << c.message;
  }
  // A vector still zero stops with no word from the DOS; one a program set runs.
  EXPECT_EQ(call(0x60, 0), StopReason::kInterrupt);
  EXPECT_FALSE(dos_.takeStop());
  memory_.write16(0, 0x180, 0x0400);
  memory_.write16(0, 0x182, kSeg);
  EXPECT_EQ(call(0x60, 0), StopReason::kStepped);
  EXPECT_EQ(r().ip, 0x400);
}

// Ctrl-C while a call waits for a key stops the run; a terminal has shown the ^C.
TEST_F(DosTest, CtrlCStopsAWaitingCall) {
  console_.interrupt = true;
  for (const bool terminal : {false, true}) {
    console_.terminal = terminal;
    for (const uint8_t ah : {0x01, 0x08, 0x0A, 0x3F}) {
      memory_.write8(kSeg, 0x300, 10);
      r().r[kRegDX] = 0x300;
      r().r[kRegBX] = 0;
      r().r[kRegCX] = 5;
      EXPECT_EQ(call(0x21, ah), StopReason::kInterrupt) << int{ah};
      std::optional<Dos::Stop> stop = dos_.takeStop();
      ASSERT_TRUE(stop) << int{ah};
      EXPECT_EQ(stop->message, terminal ? "" : "^C") << int{ah};
      EXPECT_FALSE(stop->ended);
    }
  }
  // The next end of input is told as such again.
  console_.interrupt = false;
  call(0x21, 0x01);
  EXPECT_EQ(dos_.takeStop()->message, "INT 21 function 01: the input has ended");
}

TEST_F(DosTest, DivideErrorEndsTheProgramWithDosMessage) {
  memory_.write8(kSeg, 0x100, 0xF6);  // DIV BL
  memory_.write8(kSeg, 0x101, 0xF3);
  r().ip = 0x100;
  r().r[kRegBX] = 0;
  EXPECT_EQ(cpu_.step(), StopReason::kInterrupt);
  std::optional<Dos::Stop> stop = dos_.takeStop();
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->message, "\r\nDivide overflow");
  EXPECT_TRUE(stop->ended);
}

// A program that hooks INT 21 and passes calls on to the old vector reaches
// the DOS through its entry; the DOS's vectors do not replace one a program set first.
TEST_F(DosTest, AHandlerChainsToTheDosThroughItsVector) {
  // 1000:0400: PUSHF; CALL FAR [0410]; IRET, with the old vector at 0410.
  putString(0x400, "\x9C\xFF\x1E\x10\x04\xCF");
  memory_.write16(kSeg, 0x410, memory_.read16(0, 0x84));
  memory_.write16(kSeg, 0x412, memory_.read16(0, 0x86));
  memory_.write16(0, 0x84, 0x400);
  memory_.write16(0, 0x86, kSeg);
  r().r[kRegDX] = 'C';
  call(0x21, 0x02);
  for (int i = 0; i < 10 && !(r().s[kSregCS] == kSeg && r().ip == 0x102); ++i) cpu_.step();
  EXPECT_EQ(r().ip, 0x102);
  EXPECT_EQ(r().r[kRegSP], 0xFFFE);
  EXPECT_EQ(console_.out, "C");

  Memory fresh;
  fresh.write16(0, 0x84, 0x1111);
  Dos other(console_, files_);
  other.install(fresh);
  EXPECT_EQ(fresh.read16(0, 0x84), 0x1111);
  EXPECT_EQ(fresh.read16(0, 0x80), 0x20 * Dos::kEntrySize);
}

// At a UTF-8 terminal: each call's output as the UTF-8 of the CP437 glyphs,
// the control characters the call acts on passed as they are.
TEST_F(DosTest, AUtf8ScreenShowsCp437GlyphsAndTheControlsEachCallActsOn) {
  dos_.setConsoleText({true, false});
  struct Case {
    uint8_t interrupt, ah, c;
    std::string shown;
  };
  const Case cases[] = {
      {0x21, 0x02, 0x82, "\xC3\xA9"},
      {0x21, 0x02, 0xC9, "\xE2\x95\x94"},
      {0x21, 0x02, 0x01, "\xE2\x98\xBA"},
      {0x21, 0x02, 0x7F, "\xE2\x8C\x82"},
      {0x21, 0x02, 0x1B, "\xE2\x86\x90"},
      {0x21, 0x02, 0x0C, "\xE2\x99\x80"},
      {0x21, 0x02, 0x00, " "},
      {0x21, 0x02, 'A', "A"},
      {0x21, 0x02, 0x07, "\a"},
      {0x21, 0x02, 0x08, "\b"},
      {0x21, 0x02, 0x09, "\t"},
      {0x21, 0x02, 0x0A, "\n"},
      {0x21, 0x02, 0x0D, "\r"},
      {0x21, 0x06, 0x09, "\xE2\x97\x8B"},  // ○
      {0x21, 0x06, 0x0D, "\r"},
      {0x21, 0x06, 0xB0, "\xE2\x96\x91"},
      {0x10, 0x0E, 0x09, "\xE2\x97\x8B"},
      {0x10, 0x0E, 0x07, "\a"},
      {0x10, 0x0E, 0x0A, "\n"},
      {0x10, 0x0E, 0xCD, "\xE2\x95\x90"},
  };
  for (const Case& c : cases) {
    console_.out.clear();
    r().r[kRegDX] = c.c;
    r().r[kRegAX] = c.c;
    call(c.interrupt, c.ah);
    EXPECT_EQ(console_.out, c.shown)
        << std::hex << int{c.interrupt} << "/" << int{c.ah} << " " << int{c.c};
  }
  // Strings of 09 and handle 40 act on the DOS's controls.
  console_.out.clear();
  putString(0x200, "Caf\x82\t\xC9\r\n$");
  r().r[kRegDX] = 0x200;
  call(0x21, 0x09);
  EXPECT_EQ(console_.out, "Caf\xC3\xA9\t\xE2\x95\x94\r\n");
  console_.out.clear();
  putString(0x200, "\xC9\xCD\xBB\x01\r\n");
  r().r[kRegBX] = 1;
  r().r[kRegCX] = 6;
  call(0x21, 0x40);
  EXPECT_EQ(console_.out, "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x98\xBA\r\n");
  // A key echoed (input from a file, the screen a terminal) is shown too.
  console_.out.clear();
  console_.in = "\x82";
  console_.at = 0;
  call(0x21, 0x01);
  EXPECT_EQ(console_.out, "\xC3\xA9");
}

TEST_F(DosTest, WithoutAUtf8ScreenOutputIsTheBytesAsTheyAre) {
  putString(0x200, "Caf\x82\x01\t$");
  r().r[kRegDX] = 0x200;
  call(0x21, 0x09);
  r().r[kRegAX] = 0x09;
  call(0x10, 0x0E);
  EXPECT_EQ(console_.out, "Caf\x82\x01\t\t");
}

// Typed at a UTF-8 terminal: each character arrives as its CP437 byte; one
// CP437 lacks is ignored.
TEST_F(DosTest, Utf8KeysArriveAsTheirCp437Bytes) {
  dos_.setConsoleText({false, true});
  console_.terminal = true;
  struct Case {
    uint8_t interrupt, ah;
    std::string typed;
    uint8_t al;
    std::size_t left;  // bytes of the input not taken
  };
  const Case cases[] = {
      {0x21, 0x01, "\xC3\xA9", 0x82, 0},
      {0x21, 0x07, "\xE2\x95\x94", 0xC9, 0},
      {0x21, 0x08,
       "\xE2\x82\xAC"
       "x",
       'x', 0},  // € is ignored
      {0x21, 0x01, "a\xC3\xA9", 'a', 2},
      {0x16, 0x00, "\xE2\x96\x91", 0xB0, 0},
      {0x16, 0x01, "\xE2\x96\x91", 0xB0, 0},  // peeked: held for the next call
      {0x16, 0x00, "", 0xB0, 0},
      {0x21, 0x06, "\xC3\xBC", 0x81, 0},      // DL=FF below
      {0x21, 0x0B, "\xE2\x82\xAC", 0x00, 0},  // an ignored key is no key
  };
  for (const Case& c : cases) {
    console_.in = c.typed;
    console_.at = 0;
    r().r[kRegDX] = 0xFF;
    r().r[kRegAX] = 0;
    call(c.interrupt, c.ah);
    EXPECT_EQ(r().r[kRegAX] & 0xFF, c.al) << std::hex << int{c.interrupt} << "/" << int{c.ah};
    EXPECT_EQ(console_.in.size() - console_.at, c.left) << std::hex << int{c.ah};
  }
  console_.in = "Caf\xC3\xA9\xE2\x82\xAC!\r";
  console_.at = 0;
  memory_.write8(kSeg, 0x300, 10);
  r().r[kRegDX] = 0x300;
  call(0x21, 0x0A);
  EXPECT_EQ(getString(0x301, 7),
            "\x05"
            "Caf\x82!\r");
  // Without UTF-8 keys each byte is a key.
  dos_.setConsoleText({false, false});
  console_.in = "\xC3\xA9";
  console_.at = 0;
  call(0x21, 0x07);
  EXPECT_EQ(r().r[kRegAX] & 0xFF, 0xC3);
}

}  // namespace
}  // namespace dbg
