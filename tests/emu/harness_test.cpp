// The harness itself: the fixture reader, the run of a routine, and that the
// comparison catches what it is there to catch.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"
#include "machine.h"

namespace emu {
namespace {

// MOV AX,1234 / MOV [0100],AX / RETF
const std::vector<uint8_t> kStoreWord = {0xB8, 0x34, 0x12, 0xA3, 0x00, 0x01, 0xCB};

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

TEST(Fixture, ReadsRegistersFlagsAndMemory) {
  Fixture f = parseFixture(
      "# a comment\n"
      "before AX=0005 CX=10 CF=1 IF=0\r\n"
      "before DS:0200 01 FF \"A b\" 1234 'x'\n"
      "\n"
      "after AX=13BA ZF=1 OF=0 SI=code+0010\n"
      "after B800:0002 0741\n"
      "limit 500\n");
  EXPECT_EQ(f.setup.registers.at("AX"), 0x0005);
  EXPECT_EQ(f.setup.registers.at("CX"), 0x0010);
  EXPECT_EQ(f.setup.registers.at("FLAGS"), 0x0003);  // entry 0202, CF set, IF cleared
  ASSERT_EQ(f.setup.memory.size(), 1u);
  EXPECT_EQ(f.setup.memory[0].address, 0x30200u);
  EXPECT_EQ(f.setup.memory[0].bytes,
            (std::vector<uint8_t>{0x01, 0xFF, 'A', ' ', 'b', 0x34, 0x12, 'x'}));
  EXPECT_EQ(f.after.at("AX"), 0x13BA);
  EXPECT_EQ(f.after.at("SI"), 0x0010);
  EXPECT_EQ(f.codeRelative, std::vector<std::string>{"SI"});
  EXPECT_EQ(f.flags, (std::vector<std::pair<std::string, bool>>{{"ZF", true}, {"OF", false}}));
  ASSERT_EQ(f.afterMemory.size(), 1u);
  EXPECT_EQ(f.afterMemory[0].address, 0xB8002u);
  EXPECT_EQ(f.afterMemory[0].bytes, (std::vector<uint8_t>{0x41, 0x07}));
  EXPECT_EQ(f.setup.instructionLimit, 500u);
}

TEST(Fixture, RejectsMalformedLines) {
  const char* const cases[] = {
      "expect AX=1\n",         // unknown statement
      "after AX\n",            // no value
      "after AX=12345\n",      // more than four digits
      "after ZF=2\n",          // a flag is 0 or 1
      "before SP=1000\n",      // SP is fixed by the call
      "after FS=0000\n",       // no such register on the 8086
      "after DS:0100 123\n",   // three digits
      "after DS:0100\n",       // no bytes
      "after QQ:0100 00\n",    // bad segment
      "after DS:0100 'abc\n",  // unterminated string
      "limit 10k\n",           // not a decimal number
      "limit\n",               // no number
      "before IN 61=3030\n",   // IN values are bytes
      "after OUT 61\n",        // no value
      "after OUT\n",           // no port
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(parseFixture(text), std::runtime_error);
  }
}

TEST(Fixture, NamesAddressesInTheSegmentsTheRoutinesUse) {
  EXPECT_EQ(describeAddress(0x30100), "3000:0100");
  EXPECT_EQ(describeAddress(0x4FFEC), "4000:FFEC");
  EXPECT_EQ(describeAddress(0xB8002), "B800:0002");
  EXPECT_EQ(describeAddress(0x91234), "9000:1234");
}

TEST(Machine, CallsTheRoutineAsCallAbsoluteDoes) {
  // MOV BP,SP / MOV AX,[BP] / MOV BX,[BP+2] / MOV CX,DS / MOV DX,ES /
  // MOV SI,SS / MOV DI,CS / MOV BP,[0000] / RETF
  std::vector<uint8_t> code = {0x89, 0xE5, 0x8B, 0x46, 0x00, 0x8B, 0x5E, 0x02, 0x8C, 0xD9, 0x8C,
                               0xC2, 0x8C, 0xD6, 0x8C, 0xCF, 0x8B, 0x2E, 0x00, 0x00, 0xCB};
  Outcome out = runRoutine(code, {});
  ASSERT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(out.registers.at("AX"), kReturnOff);
  EXPECT_EQ(out.registers.at("BX"), kReturnSeg);
  EXPECT_EQ(out.registers.at("CX"), kDataSeg);
  EXPECT_EQ(out.registers.at("DX"), kDataSeg);
  EXPECT_EQ(out.registers.at("SI"), kStackSeg);
  EXPECT_EQ(out.registers.at("DI"), kCodeSeg);
  uint16_t pattern = static_cast<uint16_t>(patternByte(linear(kDataSeg, 0)) |
                                           patternByte(linear(kDataSeg, 1)) << 8);
  EXPECT_EQ(out.registers.at("BP"), pattern);
  EXPECT_EQ(out.registers.at("SP"), kExitSp);
  EXPECT_EQ(out.registers.at("CS"), kReturnSeg);
  EXPECT_EQ(out.registers.at("IP"), kReturnOff);
  // The pattern is not constant, so a stray read or write shows.
  EXPECT_NE(patternByte(0x30000), patternByte(0x30001));
  EXPECT_NE(patternByte(0x30000), patternByte(0x30100));
}

TEST(Machine, LoadsTheRoutineAtTheGivenOffset) {
  // CALL 0003 / POP AX / RETF: AX is where the POP sits.
  std::vector<uint8_t> code = {0xE8, 0x00, 0x00, 0x58, 0xCB};
  RunSetup setup;
  setup.loadOffset = 0x0123;
  Outcome out = runRoutine(code, setup);
  ASSERT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(out.registers.at("AX"), 0x0126);
  EXPECT_EQ(joined(checkOutcome(parseFixture("after AX=code+0003\n"), out, code.size())), "");
  EXPECT_NE(joined(checkOutcome(parseFixture("after AX=0003\n"), out, code.size())), "");
  // The code's own bytes sit at the offset and are left out of the comparison.
  EXPECT_EQ(out.memory[linear(kCodeSeg, 0x0123)], 0xE8);
  setup.loadOffset = 0xFFFD;  // the five bytes would pass the end of the segment
  EXPECT_THROW(runRoutine(code, setup), std::runtime_error);
}

TEST(Machine, PortsReadTheirSetValueOrTheLastWriteAndEveryOutIsChecked) {
  // MOV DX,61 / IN AL,DX / MOV BL,AL / IN AL,60 / MOV BH,AL / MOV AL,5A /
  // OUT DX,AL / IN AL,DX / MOV CL,AL / MOV AX,04A9 / OUT 42,AX / RETF
  std::vector<uint8_t> code = {0xBA, 0x61, 0x00, 0xEC, 0x88, 0xC3, 0xE4, 0x60, 0x88, 0xC7, 0xB0,
                               0x5A, 0xEE, 0xEC, 0x88, 0xC1, 0xB8, 0xA9, 0x04, 0xE7, 0x42, 0xCB};
  const std::string regs = "before IN 61=30\nafter AX=04A9 BX=FF30 CX=335A DX=0061\n";
  Fixture f = parseFixture(regs + "after OUT 61=5A\nafter OUT 42=04A9\n");
  Outcome out = runRoutine(code, f.setup);
  ASSERT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(joined(checkOutcome(f, out, code.size())), "");
  EXPECT_EQ(joined(checkOutcome(parseFixture(regs), out, code.size())),
            "OUT: expected none, got 61=5A 42=04A9\n");
  EXPECT_EQ(
      joined(checkOutcome(parseFixture(regs + "after OUT 42=04A9 61=5A\n"), out, code.size())),
      "OUT: expected 42=04A9 61=5A, got 61=5A 42=04A9\n");
  EXPECT_EQ(joined(checkOutcome(parseFixture(regs + "after OUT 61=5A 42=A9\n"), out, code.size())),
            "OUT: expected 61=5A 42=A9, got 61=5A 42=04A9\n");
  Outcome quiet = runRoutine(kStoreWord, {});
  std::string problems = joined(compareOutcomes(out, quiet, code.size()));
  EXPECT_NE(problems.find("OUT: 61=5A 42=04A9 against none\n"), std::string::npos) << problems;
}

TEST(Machine, StopsRoutinesThatDoNotReturn) {
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    std::string stop;
  };
  std::vector<Case> cases = {
      {"endless loop", {0xEB, 0xFE}, "instruction bound of 1000 reached"},
      {"software interrupt", {0xCD, 0x21, 0xCB}, "interrupt 33"},
      {"division by zero", {0x31, 0xC9, 0xF7, 0xF1, 0xCB}, "interrupt 0"},
      // JNE near (0F 85) and PUSH 1 (6A 01) came with later processors.
      {"386 near jump",
       {0x0F, 0x85, 0x00, 0x00, 0xCB},
       "not an 8086 instruction at 2000:0000: opcode 0F"},
      {"186 push of an immediate after a prefix",
       {0x90, 0x2E, 0x6A, 0x01, 0xCB},
       "not an 8086 instruction at 2000:0001: opcode 6A"},
      // Returns into the pattern after the code: whatever that decodes to, the
      // far return never comes.
      {"near return instead of far", {0xC3}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunSetup setup;
    setup.instructionLimit = 1000;
    Outcome out = runRoutine(c.code, setup);
    EXPECT_FALSE(out.returned);
    EXPECT_FALSE(out.stop.empty());
    if (!c.stop.empty()) {
      EXPECT_EQ(out.stop, c.stop);
    }
    Fixture f;
    f.setup = setup;
    EXPECT_FALSE(checkOutcome(f, out, c.code.size()).empty());
  }
}

TEST(Machine, FixtureCheckCatchesEveryKindOfDifference) {
  Outcome out = runRoutine(kStoreWord, {});
  ASSERT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(joined(checkOutcome(parseFixture("after AX=1234\nafter DS:0100 1234\n"), out,
                                kStoreWord.size())),
            "");
  struct Case {
    const char* fixture;
    const char* firstProblem;
  };
  const Case cases[] = {
      {"after DS:0100 1234\n",
       "AX: expected 1111, got 1234 (not named after, so it must keep its entry value)"},
      {"after AX=1234\n", "memory 3000:0100: expected "},
      {"after AX=1235\nafter DS:0100 1234\n", "AX: expected 1235, got 1234"},
      {"after AX=1234\nafter DS:0100 1234 00\n", "memory 3000:0102: expected 00, got "},
      {"after AX=1234 IF=0\nafter DS:0100 1234\n", "IF: expected 0, got 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::vector<std::string> problems =
        checkOutcome(parseFixture(c.fixture), out, kStoreWord.size());
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].substr(0, std::string(c.firstProblem).size()), c.firstProblem);
  }
}

TEST(Machine, ComparingTwoRunsFindsTheirDifferences) {
  Outcome a = runRoutine(kStoreWord, {});
  Outcome b = runRoutine(kStoreWord, {});
  EXPECT_EQ(joined(compareOutcomes(a, b, kStoreWord.size())), "");
  // MOV AX,1234 / MOV [0101],AX / RETF: one byte moved.
  std::vector<uint8_t> shifted = {0xB8, 0x34, 0x12, 0xA3, 0x01, 0x01, 0xCB};
  Outcome c = runRoutine(shifted, {});
  std::vector<std::string> problems = compareOutcomes(a, c, kStoreWord.size());
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].substr(0, 16), "memory 3000:0100");
  // A different register after the same memory effect.
  RunSetup setup;
  setup.registers["BX"] = 0x0001;
  Outcome d = runRoutine(kStoreWord, setup);
  EXPECT_EQ(joined(compareOutcomes(a, d, kStoreWord.size())), "BX: 2222 against 0001\n");
}

}  // namespace
}  // namespace emu
