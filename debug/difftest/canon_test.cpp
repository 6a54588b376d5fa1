// The normalizer decides what counts as "the same instruction", so a fault in it
// would hide faults in debug: pairs that must agree, and near misses that must not.
#include "canon.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "decode_check.h"

namespace difftest {
namespace {

struct Pair {
  const char* debug;
  Bytes bytes;
  const char* objdump;
  uint16_t origin;
  bool same;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.debug << " ~ " << p.objdump; }

class CanonTest : public ::testing::TestWithParam<Pair> {};

TEST_P(CanonTest, AgreesExactlyWhenMeant) {
  const Pair& p = GetParam();
  std::string d = canonDebug(p.debug), o = canonObjdump(Insn{0, p.bytes, p.objdump}, p.origin);
  if (p.same)
    EXPECT_EQ(d, o) << p.debug << " vs " << p.objdump;
  else
    EXPECT_NE(d, o) << p.debug << " vs " << p.objdump;
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, CanonTest,
    ::testing::Values(
        Pair{"MOV     AX,[BX+SI+1A]",
             {0x8B, 0x40, 0x1A},
             "mov    ax,WORD PTR [bx+si+0x1a]",
             0,
             true},
        Pair{"MOV     AX,[BX+SI+1B]",
             {0x8B, 0x40, 0x1A},
             "mov    ax,WORD PTR [bx+si+0x1a]",
             0,
             false},
        Pair{"MOV     AX,[BX+DI+1A]",
             {0x8B, 0x40, 0x1A},
             "mov    ax,WORD PTR [bx+si+0x1a]",
             0,
             false},
        Pair{"MOV     AX,[DI-02]", {0x8B, 0x45, 0xFE}, "mov    ax,WORD PTR [di-0x2]", 0, true},
        Pair{"MOV     AX,[BX+F000]",
             {0x8B, 0x87, 0x00, 0xF0},
             "mov    ax,WORD PTR [bx-0x1000]",
             0,
             true},
        Pair{"MOV     AX,[BP+00]", {0x8B, 0x46, 0x00}, "mov    ax,WORD PTR [bp+0x0]", 0, true},
        Pair{"MOV     AX,[0100]", {0xA1, 0x00, 0x01}, "mov    ax,ds:0x100", 0, true},
        Pair{"MOV     AX,ES:[0100]", {0x26, 0xA1, 0x00, 0x01}, "mov    ax,es:0x100", 0, true},
        Pair{"MOV     AX,[0100]", {0x26, 0xA1, 0x00, 0x01}, "mov    ax,es:0x100", 0, false},
        Pair{"ES: MOV AX,[BX]", {0x26, 0x8B, 0x07}, "mov    ax,WORD PTR es:[bx]", 0, true},
        Pair{"MOV     AX,[ES:BX]", {0x26, 0x8B, 0x07}, "mov    ax,WORD PTR es:[bx]", 0, true},
        Pair{"MOV     AX,CS:[BX]", {0x26, 0x8B, 0x07}, "mov    ax,WORD PTR es:[bx]", 0, false},
        Pair{"MOV     AX,0001", {0xB8, 0x01, 0x00}, "mov    ax,0x1", 0, true},
        Pair{"MOV     AX,0010", {0xB8, 0x01, 0x00}, "mov    ax,0x1", 0, false},
        Pair{"MOV     WORD PTR [BX],0001",
             {0xC7, 0x07, 0x01, 0x00},
             "mov    WORD PTR [bx],0x1",
             0,
             true},
        Pair{"MOV     BYTE PTR [BX],01",
             {0xC7, 0x07, 0x01, 0x00},
             "mov    WORD PTR [bx],0x1",
             0,
             false},
        Pair{"MOV     [BX],0001", {0xC7, 0x07, 0x01, 0x00}, "mov    WORD PTR [bx],0x1", 0, false},
        Pair{"MOV     AX,WORD PTR [BX]", {0x8B, 0x07}, "mov    ax,WORD PTR [bx]", 0, false},
        Pair{"INC     BYTE PTR [BX]", {0xFE, 0x07}, "inc    BYTE PTR [bx]", 0, true},
        Pair{"ADD     BX,+02", {0x83, 0xC3, 0x02}, "add    bx,0x2", 0, true},
        Pair{"ADD     WORD PTR [BX],-02",
             {0x83, 0x07, 0xFE},
             "add    WORD PTR [bx],0xfffe",
             0,
             true},
        Pair{"ADD     WORD PTR [BX],+02",
             {0x83, 0x07, 0xFE},
             "add    WORD PTR [bx],0xfffe",
             0,
             false},
        Pair{"SHL     BYTE PTR [BX],CL", {0xD2, 0x27}, "shl    BYTE PTR [bx],cl", 0, true},
        Pair{"SHL     [BX],CL", {0xD2, 0x27}, "shl    BYTE PTR [bx],cl", 0, false},
        Pair{"SAL     AX,1", {0xD1, 0xE0}, "shl    ax,1", 0, true},
        Pair{"PUSH    [BX]", {0xFF, 0x37}, "push   WORD PTR [bx]", 0, true},
        Pair{"JMP     [BX]", {0xFF, 0x27}, "jmp    WORD PTR [bx]", 0, true},
        Pair{"JMP     FAR [BX]", {0xFF, 0x2F}, "jmp    DWORD PTR [bx]", 0, true},
        Pair{"JMP     [BX]", {0xFF, 0x2F}, "jmp    DWORD PTR [bx]", 0, false},
        Pair{"CALL    FAR [BX+04]", {0xFF, 0x5F, 0x04}, "call   DWORD PTR [bx+0x4]", 0, true},
        Pair{"LES     AX,[BX]", {0xC4, 0x07}, "les    ax,DWORD PTR [bx]", 0, true},
        Pair{"JMP     1234:5678", {0xEA, 0x78, 0x56, 0x34, 0x12}, "jmp    0x1234:0x5678", 0, true},
        Pair{"JMP     5678:1234", {0xEA, 0x78, 0x56, 0x34, 0x12}, "jmp    0x1234:0x5678", 0, false},
        Pair{"JZ      0105", {0x74, 0x03}, "je     0x5", 0x0100, true},
        Pair{"JZ      0105", {0x74, 0x03}, "je     0x5", 0x0000, false},
        Pair{"JNB     0105", {0x73, 0x03}, "jae    0x5", 0x0100, true},
        Pair{"JMP     FFF0", {0xEB, 0xEE}, "jmp    0xfffffff0", 0x0000, true},
        Pair{"LOOPNZ  0020", {0xE0, 0x1E}, "loopne 0x20", 0x0000, true},
        Pair{"REPZ MOVSB", {0xF3, 0xA4}, "rep movs BYTE PTR es:[di],BYTE PTR ds:[si]", 0, true},
        Pair{"REPNZ MOVSB", {0xF3, 0xA4}, "rep movs BYTE PTR es:[di],BYTE PTR ds:[si]", 0, false},
        Pair{"REPZ MOVSW", {0xF3, 0xA4}, "rep movs BYTE PTR es:[di],BYTE PTR ds:[si]", 0, false},
        Pair{"REPNZ SCASW", {0xF2, 0xAF}, "repnz scas ax,WORD PTR es:[di]", 0, true},
        Pair{"ES: LODSB", {0x26, 0xAC}, "lods   al,BYTE PTR es:[si]", 0, true},
        Pair{"LODSB", {0x26, 0xAC}, "lods   al,BYTE PTR es:[si]", 0, false},
        Pair{"XLAT", {0xD7}, "xlat   BYTE PTR ds:[bx]", 0, true},
        Pair{"INT     3", {0xCC}, "int3", 0, true},
        Pair{"INT     21", {0xCD, 0x21}, "int    0x21", 0, true},
        Pair{"AAM", {0xD4, 0x0A}, "aam    0xa", 0, true},
        Pair{"AAM", {0xD4, 0x08}, "aam    0x8", 0, false}, Pair{"WAIT", {0x9B}, "fwait", 0, true},
        Pair{"REPZ NOP", {0xF3, 0x90}, "pause", 0, true},
        Pair{"XCHG    AX,CX", {0x91}, "xchg   cx,ax", 0, true},
        Pair{"TEST    [BX],AL", {0x84, 0x07}, "test   BYTE PTR [bx],al", 0, true},
        Pair{"IN      AL,DX", {0xEC}, "in     al,dx", 0, true},
        Pair{"OUT     12,AX", {0xE7, 0x12}, "out    0x12,ax", 0, true},
        Pair{"LOCK INC WORD PTR [BX]", {0xF0, 0xFF, 0x07}, "lock inc WORD PTR [bx]", 0, true},
        Pair{"INC     WORD PTR [BX]", {0xF0, 0xFF, 0x07}, "lock inc WORD PTR [bx]", 0, false},
        // The 8087 as DEBUG lists it: objdump's no-wait names, no size on
        // the control word, FCOMPP's ST(1), alias encodings by DEBUG's name,
        // ESC for what the 8087 lacks.
        Pair{"FSTCW   [BX]", {0xD9, 0x3F}, "fnstcw WORD PTR [bx]", 0, true},
        Pair{"ESC     0F,[BX]", {0xD9, 0x3F}, "fnstcw WORD PTR [bx]", 0, false},
        Pair{"FLD     ST(1)", {0xD9, 0xC1}, "fld    st(1)", 0, true},
        Pair{"FLD     ST(2)", {0xD9, 0xC1}, "fld    st(1)", 0, false},
        Pair{"FSUB    ST(1),ST", {0xDC, 0xE9}, "fsub   st(1),st", 0, true},
        Pair{"FLD     TBYTE PTR [1234]",
             {0xDB, 0x2E, 0x34, 0x12},
             "fld    TBYTE PTR ds:0x1234",
             0,
             true},
        Pair{"FCOMPP  ST(1)", {0xDE, 0xD9}, "fcompp", 0, true},
        Pair{"FINIT", {0xDB, 0xE3}, "fninit", 0, true},
        Pair{"FENI", {0xDB, 0xE0}, "fneni(8087 only)", 0, true},
        Pair{"FCOM    ST(1)", {0xDC, 0xD1}, "(bad)", 0, true},
        Pair{"FFREE   ST(2)", {0xDF, 0xC2}, "ffreep st(2)", 0, true},
        Pair{"ESC     39,[BP+SI+12]", {0xDF, 0x4A, 0x12}, "fisttp WORD PTR [bp+si+0x12]", 0, true},
        Pair{"ESC     10,AL", {0xDA, 0xC0}, "fcmovb st,st(0)", 0, true},
        Pair{"ESC     0C,DX", {0xD9, 0xE2}, "(bad)", 0, true},
        Pair{"POP     CS", {0x0F, 0xA8}, "push   gs", 0, true},
        Pair{"MOV     AX,ES", {0x8C, 0xE0}, "mov    ax,fs", 0, true},
        Pair{"MOV     [BX],SS", {0x8C, 0x37}, "mov    WORD PTR [bx],?", 0, true},
        Pair{"ES:", {0x26}, "es", 0, true}, Pair{"CS:", {0x26}, "es", 0, false},
        Pair{"MOV     ES,AX", {0x8E, 0xC0}, "mov    es,ax", 0, true},
        Pair{"MOV     [BX],ES", {0x8C, 0x07}, "mov    WORD PTR [bx],es", 0, true},
        Pair{"RETF    0004", {0xCA, 0x04, 0x00}, "retf   0x4", 0, true}),
    [](const auto& info) { return testtext::caseName(info.param.debug, info.index); });

TEST(Classify, TellsUndefinedAndAliasOpcodes) {
  EXPECT_EQ(classify({0x0F, 0x00}, 0), OpcodeKind::kUndocumented);  // POP CS, the 8086's only
  EXPECT_EQ(classify({0x8C, 0xE0}, 0), OpcodeKind::kUndocumented);  // segment register 4
  EXPECT_EQ(classify({0x66, 0x40}, 0), OpcodeKind::kUndefined);
  EXPECT_EQ(classify({0xFE, 0x10}, 0), OpcodeKind::kUndefined);  // FE /2
  EXPECT_EQ(classify({0xFE, 0x08}, 0), OpcodeKind::kDefined);    // DEC r/m8
  EXPECT_EQ(classify({0xFF, 0xD8}, 0), OpcodeKind::kUndefined);  // far call through a register
  EXPECT_EQ(classify({0xFF, 0x18}, 0), OpcodeKind::kDefined);
  EXPECT_EQ(classify({0x8D, 0xC0}, 0), OpcodeKind::kUndefined);  // LEA AX,AX
  EXPECT_EQ(classify({0xF6, 0x08}, 0), OpcodeKind::kUndocumented);
  EXPECT_EQ(classify({0x26, 0x8B, 0x07}, 1), OpcodeKind::kDefined);
}

TEST(MergePrefixes, JoinsPrefixLinesButNotBeforeDb) {
  std::vector<Item> items = {{0x100, {0x26}, "ES:"},        {0x101, {0xF3}, "REPZ"},
                             {0x102, {0xA4}, "MOVSB"},      {0x103, {0x2E}, "CS:"},
                             {0x104, {0x0F}, "DB      0F"}, {0x105, {0x90}, "NOP"}};
  auto merged = mergePrefixes(items);
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].text, "ES: REPZ MOVSB");
  EXPECT_EQ(merged[0].bytes, (Bytes{0x26, 0xF3, 0xA4}));
  EXPECT_EQ(merged[1].text, "CS:");
  EXPECT_EQ(merged[2].text, "DB      0F");
}

TEST(CheckItem, AcceptsDbOnlyWhereThe8086HasNoInstruction) {
  Insn pusha{0, {0x60}, "pusha"};
  EXPECT_EQ(checkItem({0x200, {0x60}, "DB      60"}, {0x60, 0x90}, pusha), "");
  EXPECT_NE(checkItem({0x200, {0x60}, "DB      61"}, {0x60, 0x90}, pusha), "");
  EXPECT_NE(checkItem({0x200, {0x60}, "PUSHA"}, {0x60, 0x90}, pusha), "");
  Insn nop{0, {0x90}, "nop"};
  EXPECT_NE(checkItem({0x200, {0x90}, "DB      90"}, {0x90}, nop), "");
  EXPECT_EQ(checkItem({0x200, {0x90}, "NOP"}, {0x90}, nop), "");
  Insn fstcw{0, {0x9B, 0xD9, 0x3F}, "fstcw  WORD PTR [bx]"};
  EXPECT_EQ(checkItem({0x200, {0x9B}, "WAIT"}, {0x9B, 0xD9, 0x3F}, fstcw), "");
  Insn mov{0, {0xB8, 0x01, 0x00}, "mov    ax,0x1"};
  EXPECT_NE(checkItem({0x200, {0xB8, 0x01}, "MOV     AX,0001"}, {0xB8, 0x01, 0x00}, mov), "");
  EXPECT_NE(checkItem({0x200, {0xB8, 0x02, 0x00}, "MOV     AX,0002"}, {0xB8, 0x01, 0x00}, mov), "");
}

}  // namespace
}  // namespace difftest
