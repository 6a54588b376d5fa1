// The engine's behaviours that the hardware vectors leave out or touch only
// lightly: wraps at 64 KiB and 1 MiB, counts past the operand's width, repeat
// prefixes with other prefixes, step by step, the opcodes the vectors lack
// (POP CS, F1, FE /2-7), HLT, and the interrupt hook's three answers.
#include "cpu/cpu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace dbg {
namespace {

constexpr uint16_t kCs = 0x1000, kDs = 0x2000, kSs = 0x3000, kEs = 0x4000;

struct Machine {
  Memory memory;
  Cpu cpu{memory};
  Machine() {
    Registers& r = cpu.regs();
    r.s = {kEs, kCs, kSs, kDs};
    r.r[kRegSP] = 0x0100;
    r.ip = 0x0100;
  }
  void code(std::vector<uint8_t> bytes, uint16_t at = 0x0100) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      memory.write8(kCs, static_cast<uint16_t>(at + i), bytes[i]);
    }
  }
  Registers& r() { return cpu.regs(); }
};

struct Case {
  const char* name;
  std::vector<uint8_t> code;
  std::function<void(Machine&)> before;
  std::function<void(Machine&)> check;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"PUSH SP pushes SP as it is after the decrement",
       {0x54},
       [](Machine&) {},
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegSP], 0x00FE);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), 0x00FE);
       }},
      {"POP CS (0F) loads CS from the stack",
       {0x0F},
       [](Machine& m) { m.memory.write16(kSs, 0x0100, 0x1234); },
       [](Machine& m) {
         EXPECT_EQ(m.r().s[kSregCS], 0x1234);
         EXPECT_EQ(m.r().r[kRegSP], 0x0102);
         EXPECT_EQ(m.r().ip, 0x0101);
       }},
      {"F1 is a LOCK prefix",
       {0xF1, 0x40},
       [](Machine& m) { m.r().r[kRegAX] = 7; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 8);
         EXPECT_EQ(m.r().ip, 0x0102);
       }},
      {"a word at offset FFFF takes its high byte from offset 0000 of the segment",
       {0xA1, 0xFF, 0xFF},
       [](Machine& m) {
         m.memory.write8(kDs, 0xFFFF, 0x34);
         m.memory.write8(kDs, 0x0000, 0x12);
         m.memory.write8(Memory::linear(kDs, 0xFFFF) + 1, 0x99);  // not this one
       },
       [](Machine& m) { EXPECT_EQ(m.r().r[kRegAX], 0x1234); }},
      {"addresses past 1 MiB wrap to 0",
       {0xA0, 0x20, 0x00},
       [](Machine& m) {
         m.r().s[kSregDS] = 0xFFFF;
         m.memory.write8(0x00010, 0x5A);
       },
       [](Machine& m) { EXPECT_EQ(m.r().reg8(0), 0x5A); }},
      {"an instruction at FFFF reads its next bytes from CS:0000",
       {0xB8},
       [](Machine& m) {
         m.r().ip = 0xFFFF;
         m.code({0xB8}, 0xFFFF);
         m.code({0x34, 0x12}, 0x0000);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 0x1234);
         EXPECT_EQ(m.r().ip, 0x0002);
       }},
      {"SHL AL,CL by 8 leaves the last bit out in CF",
       {0xD2, 0xE0},
       [](Machine& m) { m.r().r[kRegAX] = 0x0081, m.r().r[kRegCX] = 8; },
       [](Machine& m) {
         EXPECT_EQ(m.r().reg8(0), 0);
         EXPECT_TRUE(m.r().flag(kFlagCF));
         EXPECT_TRUE(m.r().flag(kFlagZF));
       }},
      {"SHL AL,CL by 9 shifts CF out too (the count is not masked)",
       {0xD2, 0xE0},
       [](Machine& m) { m.r().r[kRegAX] = 0x0081, m.r().r[kRegCX] = 9; },
       [](Machine& m) {
         EXPECT_EQ(m.r().reg8(0), 0);
         EXPECT_FALSE(m.r().flag(kFlagCF));
       }},
      {"RCL AX,CL by 17 turns a full circle through CF",
       {0xD3, 0xD0},
       [](Machine& m) { m.r().r[kRegAX] = 0x8001, m.r().r[kRegCX] = 17; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 0x8001);
         EXPECT_FALSE(m.r().flag(kFlagCF));
       }},
      {"SAR AX,CL by 200 fills with the sign",
       {0xD3, 0xF8},
       [](Machine& m) { m.r().r[kRegAX] = 0x8000, m.r().r[kRegCX] = 200; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 0xFFFF);
         EXPECT_TRUE(m.r().flag(kFlagCF));
       }},
      {"LOCK CS: REP MOVSB copies CX bytes from CS:SI to ES:DI",
       {0xF0, 0x2E, 0xF3, 0xA4},
       [](Machine& m) {
         m.r().r[kRegCX] = 3;
         m.r().r[kRegSI] = 0x0200;
         m.r().r[kRegDI] = 0x0010;
         m.code({'a', 'b', 'c', 'd'}, 0x0200);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegCX], 0);
         EXPECT_EQ(m.memory.read8(kEs, 0x0010), 'a');
         EXPECT_EQ(m.memory.read8(kEs, 0x0012), 'c');
         EXPECT_EQ(m.memory.read8(kEs, 0x0013), 0);
         EXPECT_EQ(m.r().ip, 0x0104);
       }},
      {"REPZ CMPSB ends at the first difference",
       {0xF3, 0xA6},
       [](Machine& m) {
         m.r().r[kRegCX] = 10;
         m.memory.write8(kDs, 2, 1);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegCX], 7);
         EXPECT_EQ(m.r().r[kRegSI], 3);
         EXPECT_FALSE(m.r().flag(kFlagZF));
       }},
      {"REP with CX 0 runs no iteration",
       {0xF3, 0xAA},
       [](Machine& m) { m.r().r[kRegDI] = 5; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegDI], 5);
         EXPECT_EQ(m.r().ip, 0x0102);
       }},
      {"REP before IDIV inverts the quotient's sign",
       {0xF3, 0xF6, 0xFB},
       [](Machine& m) { m.r().r[kRegAX] = 7, m.r().r[kRegBX] = 2; },
       [](Machine& m) {
         EXPECT_EQ(m.r().reg8(0), 0xFD);
         EXPECT_EQ(m.r().reg8(4), 1);
       }},
      {"IDIV by a quotient of -128 is a divide error on the 8086",
       {0xF6, 0xFB},
       [](Machine& m) {
         m.r().r[kRegAX] = static_cast<uint16_t>(-256), m.r().r[kRegBX] = 2;
         m.memory.write16(0, 0, 0x0040);
         m.memory.write16(0, 2, 0x0500);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().s[kSregCS], 0x0500);
         EXPECT_EQ(m.r().ip, 0x0040);
       }},
      {"a divide error pushes FLAGS, CS and the address after the instruction",
       {0xF6, 0xF3},
       [](Machine& m) {
         m.r().r[kRegAX] = 0x1234;
         m.r().flags = kFlagsFixedOnes | kFlagIF | kFlagDF;
         m.memory.write16(0, 0, 0x0040);
         m.memory.write16(0, 2, 0x0500);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().s[kSregCS], 0x0500);
         EXPECT_EQ(m.r().ip, 0x0040);
         EXPECT_EQ(m.r().r[kRegSP], 0x00FA);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FA), 0x0102);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FC), kCs);
         // DIV compared AH (12) with the divisor 0: the flags of 12 - 0.
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), kFlagsFixedOnes | kFlagIF | kFlagDF | kFlagPF);
         EXPECT_FALSE(m.r().flag(kFlagIF));
         EXPECT_EQ(m.r().r[kRegAX], 0x1234);
       }},
      {"AAM 0 is a divide error, with the flags of 0 - 0",
       {0xD4, 0x00},
       [](Machine& m) {
         m.memory.write16(0, 0, 0x0040);
         m.r().flags |= kFlagCF | kFlagOF | kFlagSF;
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().ip, 0x0040);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), kFlagsFixedOnes | kFlagZF | kFlagPF);
       }},
      {"ESC without a coprocessor changes nothing",
       {0xD9, 0x07},
       [](Machine& m) { m.r().r[kRegAX] = 0x5555; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 0x5555);
         EXPECT_EQ(m.memory.read16(kDs, 0), 0);
         EXPECT_EQ(m.r().ip, 0x0102);
       }},
      {"SALC sets AL from CF",
       {0xD6},
       [](Machine& m) { m.r().flags |= kFlagCF; },
       [](Machine& m) { EXPECT_EQ(m.r().reg8(0), 0xFF); }},
      {"SETMO sets all bits",
       {0xD1, 0xF3},
       [](Machine&) {},
       [](Machine& m) { EXPECT_EQ(m.r().r[kRegBX], 0xFFFF); }},
      {"SETMOC with CL 0 changes nothing",
       {0xD2, 0xF3},
       [](Machine& m) { m.r().r[kRegBX] = 0x0012; },
       [](Machine& m) { EXPECT_EQ(m.r().r[kRegBX], 0x0012); }},
      {"C0 is RET with a count",
       {0xC0, 0x04, 0x00},
       [](Machine& m) { m.memory.write16(kSs, 0x0100, 0x0777); },
       [](Machine& m) {
         EXPECT_EQ(m.r().ip, 0x0777);
         EXPECT_EQ(m.r().r[kRegSP], 0x0106);
       }},
      {"C9 is RETF",
       {0xC9},
       [](Machine& m) {
         m.memory.write16(kSs, 0x0100, 0x0777);
         m.memory.write16(kSs, 0x0102, 0x0888);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().ip, 0x0777);
         EXPECT_EQ(m.r().s[kSregCS], 0x0888);
       }},
      {"82 /5 is SUB r/m8, imm8",
       {0x82, 0xE8, 0x01},
       [](Machine& m) { m.r().r[kRegAX] = 0x0100; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegAX], 0x01FF);
         EXPECT_TRUE(m.r().flag(kFlagCF));
       }},
      {"8E with segment register 4 loads ES",
       {0x8E, 0xE0},
       [](Machine& m) { m.r().r[kRegAX] = 0x0ABC; },
       [](Machine& m) { EXPECT_EQ(m.r().s[kSregES], 0x0ABC); }},
      {"MOV CS,AX loads CS",
       {0x8E, 0xC8},
       [](Machine& m) { m.r().r[kRegAX] = 0x0ABC; },
       [](Machine& m) {
         EXPECT_EQ(m.r().s[kSregCS], 0x0ABC);
         EXPECT_EQ(m.r().ip, 0x0102);
       }},
      {"60 is JO",
       {0x60, 0x10},
       [](Machine& m) { m.r().flags |= kFlagOF; },
       [](Machine& m) { EXPECT_EQ(m.r().ip, 0x0112); }},
      {"FF /7 is PUSH",
       {0xFF, 0xF8},
       [](Machine& m) { m.r().r[kRegAX] = 0x4321; },
       [](Machine& m) { EXPECT_EQ(m.memory.read16(kSs, 0x00FE), 0x4321); }},
      {"FE /4 jumps to a byte register's value",
       {0xFE, 0xE3},
       [](Machine& m) { m.r().r[kRegBX] = 0x1234; },
       [](Machine& m) { EXPECT_EQ(m.r().ip, 0x0034); }},
      {"FE /2 calls a byte in memory",
       {0xFE, 0x17},
       [](Machine& m) { m.memory.write8(kDs, 0, 0x80); },
       [](Machine& m) {
         EXPECT_EQ(m.r().ip, 0x0080);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), 0x0102);
       }},
      {"FE /3 calls far through memory",
       {0xFE, 0x1F},
       [](Machine& m) {
         m.memory.write16(kDs, 0, 0x0080);
         m.memory.write16(kDs, 2, 0x0900);
       },
       [](Machine& m) {
         EXPECT_EQ(m.r().ip, 0x0080);
         EXPECT_EQ(m.r().s[kSregCS], 0x0900);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FC), 0x0102);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), kCs);
       }},
      {"FE /6 pushes a byte register as a word",
       {0xFE, 0xF4},
       [](Machine& m) { m.r().r[kRegAX] = 0x9876; },
       [](Machine& m) {
         EXPECT_EQ(m.r().r[kRegSP], 0x00FE);
         EXPECT_EQ(m.memory.read16(kSs, 0x00FE), 0x0098);
       }},
      {"POPF keeps the bits the 8086 has no flag in",
       {0x9D},
       [](Machine& m) { m.memory.write16(kSs, 0x0100, 0x0000); },
       [](Machine& m) { EXPECT_EQ(m.r().flags, kFlagsFixedOnes); }},
      {"SAHF sets SF ZF AF PF CF from AH",
       {0x9E},
       [](Machine& m) { m.r().r[kRegAX] = 0xFF00; },
       [](Machine& m) { EXPECT_EQ(m.r().flags, kFlagsFixedOnes | 0xD5); }},
      {"XLAT reads DS:BX+AL, or another segment's",
       {0x26, 0xD7},
       [](Machine& m) {
         m.r().r[kRegBX] = 0xFFFF;
         m.r().r[kRegAX] = 0x0002;
         m.memory.write8(kEs, 0x0001, 0x77);
       },
       [](Machine& m) { EXPECT_EQ(m.r().reg8(0), 0x77); }},
  };
  return all;
}

TEST(CpuTest, Cases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.code(c.code);
    c.before(m);
    m.cpu.stepWhole();
    c.check(m);
  }
}

TEST(CpuTest, RepeatedStringRunsOneIterationPerStep) {
  Machine m;
  m.code({0xF3, 0xAB});  // REP STOSW
  m.r().r[kRegCX] = 3;
  m.r().r[kRegAX] = 0xBEEF;
  std::vector<uint16_t> cx, di;
  do {
    EXPECT_EQ(m.cpu.step(), StopReason::kStepped);
    cx.push_back(m.r().r[kRegCX]);
    di.push_back(m.r().r[kRegDI]);
  } while (m.cpu.repeating());
  EXPECT_EQ(cx, (std::vector<uint16_t>{2, 1, 0}));
  EXPECT_EQ(di, (std::vector<uint16_t>{2, 4, 6}));
  EXPECT_EQ(m.r().ip, 0x0102);
  EXPECT_EQ(m.memory.read16(kEs, 4), 0xBEEF);
}

// REP STOSB at ES:DI = its own prefix: the first store turns the F3 into a
// NOP. The 8086 has the instruction inside already and repeats it to CX=0;
// only an interruption between iterations makes it read the bytes again.
struct SelfOverwrite : Machine {
  SelfOverwrite() {
    code({0xF3, 0xAA});  // REP STOSB
    r().s[kSregES] = kCs;
    r().r[kRegDI] = 0x0100;
    r().r[kRegCX] = 0x10;
    r().r[kRegAX] = 0x0090;
  }
};

TEST(CpuTest, RepeatedStringThatOverwritesItsPrefixRepeatsToTheEnd) {
  SelfOverwrite m;
  EXPECT_EQ(m.cpu.stepWhole(), StopReason::kStepped);
  EXPECT_EQ(m.r().r[kRegCX], 0);
  EXPECT_EQ(m.r().r[kRegDI], 0x0110);
  EXPECT_EQ(m.r().ip, 0x0102);
  for (uint16_t at = 0x0100; at < 0x0110; ++at) EXPECT_EQ(m.memory.read8(kCs, at), 0x90) << at;
  EXPECT_EQ(m.memory.read8(kCs, 0x0110), 0x00);
}

TEST(CpuTest, RepeatedStringReadsItsBytesAgainAfterAnInterruption) {
  // Stopped between iterations (a debugger's step), the next step fetches
  // afresh: 90 is NOP, and STOSB after it runs once, without REP.
  SelfOverwrite m;
  EXPECT_EQ(m.cpu.step(), StopReason::kStepped);
  EXPECT_TRUE(m.cpu.repeating());
  m.cpu.fetchAfresh();
  EXPECT_EQ(m.cpu.step(), StopReason::kStepped);
  EXPECT_EQ(m.r().ip, 0x0101);
  EXPECT_EQ(m.cpu.stepWhole(), StopReason::kStepped);
  EXPECT_EQ(m.r().r[kRegCX], 0x0F);
  EXPECT_EQ(m.r().r[kRegDI], 0x0102);
  EXPECT_EQ(m.r().ip, 0x0102);

  // So does an interrupt taken between iterations: the single-step trap's
  // handler (an IRET) returns to the prefix, which is no longer there.
  SelfOverwrite t;
  t.memory.write16(0, 4, 0x0200);  // INT 1 at 1000:0200: IRET
  t.memory.write16(0, 6, kCs);
  t.code({0xCF}, 0x0200);
  t.r().setFlag(kFlagTF, true);
  EXPECT_EQ(t.cpu.step(), StopReason::kStepped);  // one store, then the trap
  EXPECT_EQ(t.r().ip, 0x0200);
  EXPECT_EQ(t.cpu.step(), StopReason::kStepped);  // IRET, back to 0100
  EXPECT_EQ(t.r().ip, 0x0100);
  t.r().setFlag(kFlagTF, false);
  EXPECT_EQ(t.cpu.step(), StopReason::kStepped);
  EXPECT_EQ(t.r().ip, 0x0101);
  EXPECT_EQ(t.r().r[kRegCX], 0x0F);
}

// ENTER by Intel's algorithm, on vectors worked out by hand: BP pushed; for
// a nesting level L above 0, the L-1 frame pointers below the old BP and the
// new frame's own pushed; BP the new frame; SP down by the size. LEAVE undoes
// it. SS:0200 down holds the enclosing frames' pointers AAAA, BBBB, CCCC.
TEST(CpuTest, EnterBuildsTheFrameIntelDescribesAndLeaveUndoesIt) {
  struct Case {
    std::vector<uint8_t> code;
    uint16_t sp, bp;
    std::vector<uint16_t> stack;  // the words from SP up to 0100
  };
  const Case kCases[] = {
      {{0xC8, 0x08, 0x00, 0x00}, 0x00F6, 0x00FE, {0, 0, 0, 0, 0x0200}},
      {{0xC8, 0x04, 0x00, 0x01}, 0x00F8, 0x00FE, {0, 0, 0x00FE, 0x0200}},
      {{0xC8, 0x00, 0x00, 0x02}, 0x00FA, 0x00FE, {0x00FE, 0xAAAA, 0x0200}},
      {{0xC8, 0x02, 0x00, 0x04}, 0x00F4, 0x00FE, {0, 0x00FE, 0xCCCC, 0xBBBB, 0xAAAA, 0x0200}},
      // The level counts modulo 32: 21 is 1.
      {{0xC8, 0x00, 0x00, 0x21}, 0x00FC, 0x00FE, {0x00FE, 0x0200}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.code));
    Machine m;
    m.cpu.setLevel(Level::k286);
    m.code(c.code);
    m.code({0xC9}, static_cast<uint16_t>(0x0100 + c.code.size()));  // LEAVE
    m.r().r[kRegBP] = 0x0200;
    m.memory.write16(kSs, 0x01FE, 0xAAAA);
    m.memory.write16(kSs, 0x01FC, 0xBBBB);
    m.memory.write16(kSs, 0x01FA, 0xCCCC);
    EXPECT_EQ(m.cpu.step(), StopReason::kStepped);
    EXPECT_EQ(m.r().r[kRegSP], c.sp);
    EXPECT_EQ(m.r().r[kRegBP], c.bp);
    std::vector<uint16_t> stack;
    for (uint16_t at = c.sp; at < 0x0100; at = static_cast<uint16_t>(at + 2)) {
      stack.push_back(m.memory.read16(kSs, at));
    }
    EXPECT_EQ(stack, c.stack);
    EXPECT_EQ(m.cpu.step(), StopReason::kStepped);
    EXPECT_EQ(m.r().r[kRegSP], 0x0100);
    EXPECT_EQ(m.r().r[kRegBP], 0x0200);
  }
}

TEST(CpuTest, HltStopsPastItself) {
  Machine m;
  m.code({0xF4});
  EXPECT_EQ(m.cpu.step(), StopReason::kHalted);
  EXPECT_EQ(m.r().ip, 0x0101);
}

TEST(CpuTest, TheInterruptHookVectorsServesOrStops) {
  struct HookCase {
    InterruptAction action;
    StopReason reason;
    uint16_t cs, ip, sp;
  };
  const HookCase hookCases[] = {
      {InterruptAction::kVector, StopReason::kStepped, 0x0600, 0x0010, 0x00FA},
      {InterruptAction::kHandled, StopReason::kStepped, kCs, 0x0102, 0x0100},
      {InterruptAction::kStop, StopReason::kInterrupt, kCs, 0x0100, 0x0100},
  };
  for (const HookCase& hc : hookCases) {
    Machine m;
    m.code({0xCD, 0x21});
    m.memory.write16(0, 0x21 * 4, 0x0010);
    m.memory.write16(0, 0x21 * 4 + 2, 0x0600);
    int calls = 0;
    m.cpu.setInterruptHook([&](Cpu& cpu, uint8_t n) {
      ++calls;
      EXPECT_EQ(n, 0x21);
      EXPECT_EQ(cpu.regs().ip, 0x0102);  // the hook sees IP after the INT
      return hc.action;
    });
    EXPECT_EQ(m.cpu.step(), hc.reason);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.r().s[kSregCS], hc.cs);
    EXPECT_EQ(m.r().ip, hc.ip);
    EXPECT_EQ(m.r().r[kRegSP], hc.sp);
    if (hc.reason == StopReason::kInterrupt) {
      EXPECT_EQ(m.cpu.stoppedInterrupt(), 0x21);
    }
  }
}

TEST(CpuTest, PortsReadAllOnesAndWritesReachTheHook) {
  Machine m;
  m.code({0xE4, 0x60, 0xEF});  // IN AL,60 / OUT DX,AX
  m.r().r[kRegDX] = 0x0378;
  m.cpu.step();
  EXPECT_EQ(m.r().reg8(0), 0xFF);
  std::vector<std::string> writes;
  m.cpu.setPortOut([&](uint16_t port, uint16_t value, bool word) {
    writes.push_back(std::to_string(port) + "=" + std::to_string(value) + (word ? "w" : "b"));
  });
  m.r().r[kRegAX] = 0x1234;
  m.cpu.step();
  EXPECT_EQ(writes, (std::vector<std::string>{"888=4660w"}));
}

}  // namespace
}  // namespace dbg

namespace dbg {
namespace {

TEST(CpuTest, TheTrapFlagTrapsAfterEachInstructionButNotAfterMovSs) {
  Machine m;
  // INC AX, MOV SS,BX, INC AX, INC AX with TF set: a trap after each
  // instruction but MOV SS, which holds it off.
  m.code({0x40, 0x8E, 0xD3, 0x40, 0x40});
  m.r().r[kRegBX] = kSs;
  m.r().flags |= kFlagTF;
  std::vector<uint16_t> trapsAt;
  m.cpu.setInterruptHook([&](Cpu& cpu, uint8_t n) {
    EXPECT_EQ(n, 1);
    trapsAt.push_back(cpu.regs().ip);
    return InterruptAction::kHandled;
  });
  for (int i = 0; i < 4; ++i) m.cpu.step();
  EXPECT_EQ(trapsAt, (std::vector<uint16_t>{0x0101, 0x0104, 0x0105}));
  // Through the vector: FLAGS with TF pushed, TF clear in the handler.
  Machine v;
  v.code({0x40});
  v.r().flags |= kFlagTF;
  v.memory.write16(0, 4, 0x0020);
  v.memory.write16(0, 6, 0x0700);
  v.cpu.step();
  EXPECT_EQ(v.r().s[kSregCS], 0x0700);
  EXPECT_EQ(v.r().ip, 0x0020);
  EXPECT_FALSE(v.r().flag(kFlagTF));
  EXPECT_EQ(v.memory.read16(kSs, 0x00FA), 0x0101);
  EXPECT_TRUE(v.memory.read16(kSs, 0x00FE) & kFlagTF);
}

}  // namespace
}  // namespace dbg

namespace dbg {
namespace {

// What an observer on the memory is told: each byte an instruction reads or
// writes, by its linear address, and nothing of the instruction's own bytes.
struct Accesses : MemoryObserver {
  std::vector<uint32_t> reads, writes;
  void read(uint32_t address) override { reads.push_back(address); }
  void written(uint32_t address) override { writes.push_back(address); }
};

TEST(MemoryObserver, IsToldOfEveryOperandAndStackByteButNotOfTheFetch) {
  struct ObservedCase {
    const char* name;
    std::vector<uint8_t> code;
    std::vector<uint32_t> reads, writes;
  };
  const uint32_t ds = uint32_t{kDs} << 4, ss = uint32_t{kSs} << 4, es = uint32_t{kEs} << 4;
  const ObservedCase cases[] = {
      {"MOV [BX+10],AX", {0x89, 0x47, 0x10}, {}, {ds + 0x10, ds + 0x11}},
      {"MOV AL,[FFFF] wraps in the segment", {0xA0, 0xFF, 0xFF}, {ds + 0xFFFF}, {}},
      {"PUSH AX", {0x50}, {}, {ss + 0xFE, ss + 0xFF}},
      {"MOVSB", {0xA4}, {ds}, {es}},
      {"NOP", {0x90}, {}, {}},
  };
  for (const ObservedCase& c : cases) {
    Machine m;
    m.code(c.code);
    Accesses seen;
    m.memory.setObserver(&seen);
    m.cpu.step();
    m.memory.setObserver(nullptr);
    EXPECT_EQ(seen.reads, c.reads) << c.name;
    EXPECT_EQ(seen.writes, c.writes) << c.name;
  }
}

}  // namespace
}  // namespace dbg
