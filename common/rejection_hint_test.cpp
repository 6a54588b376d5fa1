#include "common/rejection_hint.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace hints {
namespace {

struct HintCase {
  std::string text;
  StopPlace stop;  // as the project's debug reports it, or not known
  std::optional<std::string> hint;
};

const StopPlace kNowhere;

TEST(RejectionHint, NamesTheCommonCauseThatFits) {
  const HintCase cases[] = {
      // 0x prefix, in any item.
      {"mov ax,0x10", {8, 0}, "Hint: numbers are hexadecimal and take no 0x: write 10, not 0x10"},
      {"db 0x1f,2", {4, 0}, "Hint: numbers are hexadecimal and take no 0x: write 1F, not 0x1F"},
      {"mov ax,[0X10]", {9, 0}, "Hint: numbers are hexadecimal and take no 0x: write 10, not 0x10"},
      // Numbers where the debugger stopped.
      {"int 21h", {6, 0}, "Hint: numbers are hexadecimal and take no suffix: write 21, not 21H"},
      {"mov al,255",
       {7, 0},
       "Hint: numbers are hexadecimal: 255 is 597 in decimal; decimal 255 is FF"},
      {"mov ax,12345",
       {11, 0},
       "Hint: numbers are hexadecimal, four digits at most: decimal 12345 is 3039"},
      {"dw 1ffff", {7, 0}, "Hint: numbers are hexadecimal, four digits at most"},
      {"dw 99999", {7, 0}, "Hint: numbers are hexadecimal, four digits at most"},
      {"mov al,255", kNowhere,
       "Hint: numbers are hexadecimal: 255 is 597 in decimal; decimal 255 is FF"},
      {"mov ax,fff", {7, 0}, std::nullopt},      // hexadecimal already
      {"mov al,9", {7, 0}, std::nullopt},        // the same in both
      {"mov ax,255,bx", {11, 0}, std::nullopt},  // stopped elsewhere
      // Size of a memory operand.
      {"inc [bx]",
       {4, 0},
       "Hint: say the size of the memory operand: BYTE PTR [BX] or WORD PTR [BX]"},
      {"mov [bx+si+2],1",
       {4, 0},
       "Hint: say the size of the memory operand: BYTE PTR [BX+SI+2] or WORD PTR [BX+SI+2]"},
      {"shl [0010],1",
       {4, 0},
       "Hint: say the size of the memory operand: BYTE PTR [0010] or WORD PTR [0010]"},
      {"mov [bx],ax,1", {11, 0}, std::nullopt},  // AX gives the size
      {"inc byte ptr [bx] x", {18, 0}, std::nullopt},
      // Later processors.
      {"pusha",
       {0, 0},
       "Hint: PUSHA needs .186 (a line .186 before it lets debug take it); the 8086 lacks it"},
      {"enter 4,0",
       {0, 0},
       "Hint: ENTER needs .186 (a line .186 before it lets debug take it); the 8086 lacks it"},
      {"leave", kNowhere,
       "Hint: LEAVE needs .186 (a line .186 before it lets debug take it); the 8086 lacks it"},
      {"bound ax,[bx]",
       {0, 0},
       "Hint: BOUND needs .186 (a line .186 before it lets debug take it); the 8086 lacks it"},
      {"movzx ax,bl", {0, 0}, "Hint: MOVZX needs an 80386; DEBUG assembles 8086 instructions only"},
      {"rep insb",
       {4, 0},
       "Hint: INSB needs .186 (a line .186 before it lets debug take it); the 8086 lacks it"},
      {"shl ax,4",
       {7, 0},
       "Hint: SHL AX,4 needs .186 (a line .186 before it lets debug take it); on the 8086: MOV "
       "CL,4 then SHL AX,CL"},
      {"ror byte ptr [bx],3",
       {18, 0},
       "Hint: ROR BYTE PTR [BX],3 needs .186 (a line .186 before it lets debug take it); on the "
       "8086: MOV CL,3 then ROR BYTE PTR [BX],CL"},
      {"shl ax,1 x", {9, 0}, std::nullopt},
      {"imul ax,3",
       {7, 0},
       "Hint: IMUL AX,3 is IMUL AX,AX,3, which needs .186 (a line .186 before it lets debug take "
       "it); the 8086's IMUL takes one "
       "operand"},
      {"imul ax,bx", {7, 0}, "Hint: IMUL of two operands needs an 80386; the 8086's takes one"},
      {"imul bx,cx,10",
       {7, 0},
       "Hint: IMUL of three operands needs .186 (a line .186 before it lets debug take it); the "
       "8086's takes one"},
      {"push 10",
       {5, 0},
       "Hint: PUSH of a number needs .186 (a line .186 before it lets debug take it); on the 8086 "
       "push a register"},
      {"mov eax,1", {6, 0}, "Hint: EAX needs an 80386; the 8086 has 16-bit registers only"},
      // Labels and unknown mnemonics.
      {"beef: mov ax,1", {0, 0}, "Hint: BEEF cannot be a label: it reads as the hex number BEEF"},
      {"jmp again",
       {4, 0},
       "Hint: AGAIN is no label defined in the routine; the real DEBUG takes no labels"},
      {"jnz done",
       {4, 0},
       "Hint: DONE is no label defined in the routine; the real DEBUG takes no labels"},
      {"jmp abcd x", {9, 0}, std::nullopt},  // ABCD is a number
      {"jmp short dx x", {14, 0}, std::nullopt},
      {"call far [bx] x", {14, 0}, std::nullopt},
      {"foo ax", {0, 0}, "Hint: DEBUG knows no instruction FOO"},
      {"MOVE AX,BX", {0, 0}, "Hint: DEBUG knows no instruction MOVE"},
      {"foo ax", {4, 0}, std::nullopt},   // stopped past the mnemonic: something else
      {"fldpi x", {6, 0}, std::nullopt},  // an 8087 instruction is known
      {"lock foo", {5, 0}, "Hint: DEBUG knows no instruction FOO"},
      // Short jumps whose target is too far.
      {"jz 200",
       {3, 0},
       "Hint: JZ reaches 128 bytes back or 127 on; JNZ over a JMP reaches any offset"},
      {"loop 300",
       {5, 0x10},
       "Hint: LOOP reaches 128 bytes back or 127 on from the next instruction"},
      {"jcxz 0",
       {5, 0x100},
       "Hint: JCXZ reaches 128 bytes back or 127 on from the next instruction"},
      {"jmp short 300",
       {4, 0},
       "Hint: JMP SHORT reaches 128 bytes back or 127 on; JMP alone reaches any offset"},
      {"jz 81", {3, 0}, std::nullopt},    // 81 is in reach of 0002
      {"jz 0", {3, 0x7E}, std::nullopt},  // so is 0 from 0080
      {"jz 0",
       {3, 0x7F},
       "Hint: JZ reaches 128 bytes back or 127 on; JNZ over a JMP reaches any offset"},
      {"jz 200", kNowhere,
       "Hint: JZ reaches 128 bytes back or 127 on; JNZ over a JMP reaches any offset"},
      // Forms the 8086 lacks.
      {"mov ds,1234",
       {7, 0},
       "Hint: the 8086 has no MOV of a number into a segment register: load a general register "
       "first (MOV AX,1234 then MOV DS,AX)"},
      {"mov es,0",
       {7, 0},
       "Hint: the 8086 has no MOV of a number into a segment register: load a general register "
       "first (MOV AX,0 then MOV ES,AX)"},
      {"mov es,ds",
       {7, 0},
       "Hint: the 8086 has no MOV from one segment register to another: go through a general "
       "register (MOV AX,DS then MOV ES,AX)"},
      {"out 300,al", {4, 0}, "Hint: ports above FF go through DX: MOV DX,300 then OUT DX,AL"},
      {"in ax,3f8h", {6, 0}, "Hint: ports above FF go through DX: MOV DX,3F8H then IN AX,DX"},
      {"out 255,al",  // as decimal it fits: the decimal hint names that
       {4, 0},
       "Hint: numbers are hexadecimal: 255 is 597 in decimal; decimal 255 is FF"},
      {"out 60,al x", {10, 0}, std::nullopt},
      {"push al", {5, 0}, "Hint: PUSH takes a word, and AL is a byte register: PUSH AX"},
      {"pop dh", {4, 0}, "Hint: POP takes a word, and DH is a byte register: POP DX"},
      {"mul 5",
       {4, 0},
       "Hint: MUL takes a register or memory, not a number: load 5 into a register first"},
      {"idiv 10",
       {5, 0},
       "Hint: IDIV takes a register or memory, not a number: load 10 into a register first"},
      {"mov al,[bx+cx]",
       {11, 0},
       "Hint: CX cannot address memory: the 8086 addresses it with BX, BP, SI, DI, or BX or BP "
       "plus SI or DI"},
      {"inc byte ptr [ax]",
       {14, 0},
       "Hint: AX cannot address memory: the 8086 addresses it with BX, BP, SI, DI, or BX or BP "
       "plus SI or DI"},
      {"mov ax,[si+di+4]",
       {11, 0},
       "Hint: SI+DI is no pair the 8086 addresses memory with: BX or BP plus SI or DI"},
      {"mov [bx+bp],ax",
       {4, 0},
       "Hint: BX+BP is no pair the 8086 addresses memory with: BX or BP plus SI or DI"},
      {"mov ax,es:[bp+di+2] x", {20, 0}, std::nullopt},  // a pair it has
      // Two memory operands: no size word helps.
      {"add [bx],[si]",
       {9, 0},
       "Hint: ADD takes at most one memory operand: load [SI] into a register first"},
      {"mov byte ptr [bx],[si]",
       {18, 0},
       "Hint: MOV takes at most one memory operand: load [SI] into a register first"},
      {"cmp word ptr [1234],word ptr [di+2]",
       {20, 0},
       "Hint: CMP takes at most one memory operand: load WORD PTR [DI+2] into a register first"},
      {"mov [bx],[bx+cx]",  // an address the 8086 lacks comes first
       {13, 0},
       "Hint: CX cannot address memory: the 8086 addresses it with BX, BP, SI, DI, or BX or BP "
       "plus SI or DI"},
      // Operand sizes.
      {"xchg al,bx",
       {8, 0},
       "Hint: the operand sizes differ: AL is a byte register, BX a word register"},
      {"mov ds,al",
       {7, 0},
       "Hint: the operand sizes differ: AL is a byte register, DS a word register"},
      {"mov byte ptr [bx],ax",
       {17, 0},
       "Hint: the operand sizes differ: BYTE PTR [BX] is a byte, AX a word register"},
      {"add cl,word ptr [si+2]",
       {7, 0},
       "Hint: the operand sizes differ: WORD PTR [SI+2] is a word, CL a byte register"},
      {"mov word ptr [bx],ax x", {21, 0}, std::nullopt},  // the same size
      {"mov al,300", {7, 0}, "Hint: AL holds 00-FF: 300 does not fit"},
      {"add ch,1ff", {7, 0}, "Hint: CH holds 00-FF: 1FF does not fit"},
      {"cmp bl,100h", {7, 0}, "Hint: BL holds 00-FF: 100H does not fit"},
      {"mov al,fff", {7, 0}, "Hint: AL holds 00-FF: FFF does not fit"},
      // A byte takes -80 to FF; a number that fits neither as hexadecimal nor
      // as decimal gets no decimal hint.
      {"mov al,-200", {7, 0}, "Hint: AL holds 00-FF: -200 does not fit"},
      {"cmp ah,-1ff", {7, 0}, "Hint: AH holds 00-FF: -1FF does not fit"},
      {"mov al,-81",  // decimal -81 is -51, which fits
       {8, 0},
       "Hint: numbers are hexadecimal: 81 is 129 in decimal; decimal 81 is 51"},
      {"mov al,-80 x", {11, 0}, std::nullopt},  // fits
      {"mov byte ptr [bx],300", {18, 0}, "Hint: BYTE PTR [BX] holds 00-FF: 300 does not fit"},
      {"add by [si],1ff", {12, 0}, "Hint: BY [SI] holds 00-FF: 1FF does not fit"},
      {"mov word ptr [bx],300 x", {22, 0}, std::nullopt},  // a word holds it
      {"int 300", {4, 0}, "Hint: INT takes 00-FF: 300 does not fit"},
      {"int 1ff", {4, 0}, "Hint: INT takes 00-FF: 1FF does not fit"},
      {"int 100",  // decimal 100 is 64, which fits
       {4, 0},
       "Hint: numbers are hexadecimal: 100 is 256 in decimal; decimal 100 is 64"},
      {"shl ax,cl x", {10, 0}, std::nullopt},  // CL counts: no size to agree
      // Nothing that fits.
      {"mov ax,bx,cx", {9, 0}, std::nullopt},
      {"mov cs,ax", {4, 0}, std::nullopt},
      {"", kNowhere, std::nullopt},
      {"; comment only", kNowhere, std::nullopt},
      {"db 'a;0x10'", {3, 0}, std::nullopt},  // inside a string
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.stop.column));
    EXPECT_EQ(rejectionHint(c.text, c.stop), c.hint);
  }
}

// The hints that look at the rest of the routine: which labels its lines
// define, where, and whether the debugger took those lines.
TEST(RejectionHint, NamesTheLabelFaultFromTheRestOfTheRoutine) {
  const std::map<std::string, LabelDefinition, std::less<>> defined = {
      // 140 bytes after the end of a jump at 0000 (listed at 008C, as the
      // rejected jump takes no bytes).
      {"SKIP", {true, 3, 0x8C, true}},
      {"TOP", {true, 1, 0x0000, true}},
      {"BEEF", {true, 4, 0x0090, false}},  // reads as a number, so its line was rejected
      {"LATE", {true, 9, 0x0300, false}},  // its line was rejected
  };
  struct Case {
    std::string text;
    StopPlace stop;
    long line;  // the rejected line's number in the source
    std::optional<std::string> hint;
  };
  const Case cases[] = {
      // Short jumps to defined labels that they do not reach.
      {"jcxz skip",
       {5, 0},
       1,
       "Hint: SKIP is too far, 140 bytes on: JCXZ reaches 128 bytes back or 127 on from the next "
       "instruction"},
      {"loop top",
       {5, 0x8D},
       10,
       "Hint: TOP is too far, 143 bytes back: LOOP reaches 128 bytes back or 127 on from the next "
       "instruction"},
      {"JNZ Skip",
       {4, -1},
       2,
       "Hint: SKIP is too far: JNZ reaches 128 bytes back or 127 on; JZ over a JMP reaches any "
       "offset"},
      {"jmp short top",
       {4, 0x100},
       10,
       "Hint: TOP is too far, 258 bytes back: JMP SHORT reaches 128 bytes back or 127 on; JMP "
       "alone reaches any offset"},
      {"jz skip", {3, 0x10}, 2, std::nullopt},  // in reach: something else is wrong
      {"jmp top", {4, 0x300}, 10, std::nullopt},
      // Targets that cannot be labels, or are none.
      {"jnz beef", {4, 0x95}, 6, "Hint: BEEF cannot be a label: it reads as the hex number BEEF"},
      {"jnz abcd",  // a number the routine does not define as a label: too far as a number
       {4, 0},
       6,
       "Hint: JNZ reaches 128 bytes back or 127 on; JZ over a JMP reaches any offset"},
      {"jcxz out", {5, 0}, 2, "Hint: OUT cannot be a label: it is the mnemonic OUT"},
      {"call late",
       {5, 0},
       12,
       "Hint: LATE is no label defined in the routine: its line 9 was rejected"},
      {"jmp nowhere",
       {4, 0},
       12,
       "Hint: NOWHERE is no label defined in the routine; the real DEBUG takes no labels"},
      // Names that cannot be defined as labels.
      {"skip: nop",
       {0, 0x200},
       15,
       "Hint: SKIP cannot be a label here: it is defined already on line 3"},
      {"skip: nop", {0, 0x8E}, 3, "Hint: SKIP is a label; the real DEBUG takes no labels"},
      {"late: nop", {0, 0}, 20, "Hint: LATE is a label; the real DEBUG takes no labels"},
      {"add: mov ax,1", {0, 0}, 1, "Hint: ADD cannot be a label: it is the mnemonic ADD"},
      {"rep: nop", {0, 0}, 1, "Hint: REP cannot be a label: it is the mnemonic REP"},
      {"ax: nop", {0, 0}, 1, "Hint: AX cannot be a label: it is the register AX"},
      {"ah:", {0, 0}, 1, "Hint: AH cannot be a label: it is the register AH"},
      {"st: nop", {0, 0}, 1, "Hint: ST cannot be a label: it is the register ST"},
      {"ffh:nop", {3, 0}, 1, "Hint: FFH cannot be a label: it reads as the hex number FFH"},
      {"1st: nop", {0, 0}, 1, "Hint: 1ST cannot be a label: it starts with a digit"},
      {"short: nop", {0, 0}, 1, "Hint: SHORT cannot be a label: it is a size or distance word"},
      {"wordptr: nop", {0, 0}, 1, "Hint: WORDPTR cannot be a label: it is a size or distance word"},
      // A label before the instruction at fault.
      {"top: mov ds,1234",
       {12, 0},
       1,
       "Hint: the 8086 has no MOV of a number into a segment register: load a general register "
       "first (MOV AX,1234 then MOV DS,AX)"},
      {"es: nop x", {8, 0}, 1, std::nullopt},  // a segment prefix is no label
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.stop.column));
    const RoutineFacts routine{c.line, [&defined](std::string_view name) {
                                 auto it = defined.find(name);
                                 return it == defined.end() ? LabelDefinition{} : it->second;
                               }};
    EXPECT_EQ(rejectionHint(c.text, c.stop, routine), c.hint);
  }
}

// After a line .186 or .286 the 80186's additions are taken: a hint says what
// the line's level allows, not that it needs .186; the 80286's protected-mode
// instructions and the 80386's are taken at no level.
TEST(RejectionHint, SaysWhatTheLinesProcessorLevelAllows) {
  struct Case {
    std::string text;
    Level level;
    std::optional<std::string> hint;
  };
  const std::string kLevels = "the levels debug takes are .8086, .186 and .286";
  const Case cases[] = {
      {"imul ax,bx", Level::k8086,
       "Hint: IMUL of two operands needs an 80386; the 8086's takes one"},
      {"imul ax,bx", Level::k186,
       "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, or three "
       "with a number last (IMUL AX,BX,3)"},
      {"imul cx,[si]", Level::k286,
       "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, or three "
       "with a number last (IMUL AX,BX,3)"},
      {"imul ax,5", Level::k186, "Hint: IMUL AX,5 is IMUL AX,AX,5: write its three operands"},
      {"lmsw ax", Level::k8086,
       "Hint: LMSW needs an 80286; DEBUG assembles 8086 instructions only"},
      {"lmsw ax", Level::k286,
       "Hint: LMSW is a protected-mode instruction of the 80286 (the 0F group), which debug "
       "takes at no level"},
      {"sgdt [bx]", Level::k186,
       "Hint: SGDT is a protected-mode instruction of the 80286 (the 0F group), which debug "
       "takes at no level"},
      {"arpl [bx],ax", Level::k286,
       "Hint: ARPL is a protected-mode instruction of the 80286 (opcode 63), which debug takes "
       "at no level"},
      {"pushad", Level::k286, "Hint: PUSHAD needs an 80386; " + kLevels},
      {"movzx ax,bl", Level::k8086,
       "Hint: MOVZX needs an 80386; DEBUG assembles 8086 instructions only"},
      {".386", Level::k8086, "Hint: .386 is no processor level; " + kLevels},
      {".486 ; later", Level::k286, "Hint: .486 is no processor level; " + kLevels},
      {".data", Level::k8086, "Hint: DEBUG knows no instruction .DATA"},
      // An 80186 line rejected at .186 has another fault: no "needs .186".
      {"shl ax,4", Level::k8086,
       "Hint: SHL AX,4 needs .186 (a line .186 before it lets debug take it); on the 8086: MOV "
       "CL,4 then SHL AX,CL"},
      {"pusha ax", Level::k186, std::nullopt},
      {"imul ax,bx,cx", Level::k286, std::nullopt},
      {"shl ax,0x4", Level::k186, "Hint: numbers are hexadecimal and take no 0x: write 4, not 0x4"},
  };
  for (const Case& c : cases) {
    const RoutineFacts routine{0, {}, c.level};
    EXPECT_EQ(rejectionHint(c.text, kNowhere, routine), c.hint)
        << c.text << " at level " << static_cast<int>(c.level);
  }
}

// Under a locale that is not UTF-8 a UTF-8 character is its bytes: one
// quoted where a byte stands is too many, and the hint names the locale.
TEST(NonUtf8LocaleHint, NamesTheLocaleForAUtf8CharacterOfSeveralBytes) {
  const std::string kHead = "Hint: under this locale, which is not UTF-8, the UTF-8 character ";
  const HintCase cases[] = {
      {"mov byte ptr [di],'\xE2\x95\x94'",
       {18, 0},
       kHead + "U+2554 is 3 bytes (E2 95 94), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it is "
               "its CP437 byte C9"},
      {"cmp al,\"\xC3\xA9\"",
       {8, 0},  // stopped in the text
       kHead + "U+00E9 is 2 bytes (C3 A9), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it is "
               "its CP437 byte 82"},
      {"mov al,'\xE2\x82\xAC' ; euro",
       {7, 0},
       kHead + "U+20AC is 3 bytes (E2 82 AC), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it "
               "is refused, as CP437 lacks it"},
      {"mov al,'\xF0\x9F\x98\x80'",
       {7, 0},
       kHead + "U+1F600 is 4 bytes (F0 9F 98 80), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) "
               "it is refused, as CP437 lacks it"},
      {"mov al,'\x82'", {7, 0}, std::nullopt},              // one byte: a CP437 file's
      {"mov al,'ab'", {7, 0}, std::nullopt},                // ASCII
      {"mov al,'\xC3\xA9\xC3\xA9'", {7, 0}, std::nullopt},  // two characters
      {"mov al,'\xCD\xBB\x82'", {7, 0}, std::nullopt},      // not UTF-8 as a whole
      {"mov ax,'\xC3\xA9' bx", {12, 0}, std::nullopt},      // stopped after the text
      {"mov al,1 ; '\xC3\xA9'", {11, 0}, std::nullopt},     // in a comment
      {"mov al,'\xC3\xA9'", kNowhere, std::nullopt},
  };
  for (const HintCase& c : cases) EXPECT_EQ(nonUtf8LocaleHint(c.text, c.stop), c.hint) << c.text;
}

// A level line: blanks and a comment around it, nothing else.
TEST(LevelLine, ReadsTheLevelALineNames) {
  const std::pair<std::string, std::optional<Level>> cases[] = {
      {".8086", Level::k8086},    {"  .186\t; 80186 code", Level::k186},
      {".286", Level::k286},      {".386", std::nullopt},
      {".186 nop", std::nullopt}, {"; .186", std::nullopt},
      {"", std::nullopt},         {".18", std::nullopt},
  };
  for (const auto& [line, level] : cases) EXPECT_EQ(proc::levelOfLine(line), level) << line;
}

// debug at a terminal knows the labels defined so far and their offsets, and
// no line numbers: every label it knows was defined before the line.
TEST(RejectionHint, NamesTheLabelFaultFromTheLabelsDefinedSoFar) {
  const RoutineFacts routine{0, [](std::string_view name) {
                               LabelDefinition d;
                               if (name == "TOP") d = {true, 0, 0x0100, true};
                               return d;
                             }};
  EXPECT_EQ(rejectionHint("top: nop", {0, 0x0200}, routine),
            "Hint: TOP cannot be a label here: it is defined already at 0100");
  EXPECT_EQ(rejectionHint("jcxz top", {5, 0x0190}, routine),
            "Hint: TOP is too far, 146 bytes back: JCXZ reaches 128 bytes back or 127 on from "
            "the next instruction");
  EXPECT_EQ(rejectionHint("jcxz top", {5, 0x0160}, routine), std::nullopt);  // in reach
  EXPECT_EQ(rejectionHint("mov al,bx", {7, 0x0160}, routine),
            "Hint: the operand sizes differ: AL is a byte register, BX a word register");
}

TEST(QuotedCharacterHint, NamesAQuotedCharacterCp437LacksWhereTheDebuggerStopped) {
  const std::string euro =
      "Hint: \"\xE2\x82\xAC\" (U+20AC) has no CP437 code; a file saved in CP437 converts with "
      "LC_ALL=C";
  const HintCase cases[] = {
      {"db 'a\xE2\x82\xAC'", {5, 0}, euro},
      {"mov al,\"\xE2\x82\xAC\"", {8, 0}, euro},
      {"db 'ok', '\xE2\x82\xAC'", {10, 0}, euro},
      {"db '\xCD\xBB'",
       {4, 0},
       "Hint: \"\xCD\xBB\" (U+037B) has no CP437 code; a file saved in CP437 converts with "
       "LC_ALL=C"},
      {"db 'a\xE2\x82\xAC'", {4, 0}, std::nullopt},  // stopped at a character it has
      {"db 'a\xE2\x82\xAC'", kNowhere, std::nullopt},
      {"db 'a\xE2\x82\xAC', '\x82'", {5, 0}, std::nullopt},  // not UTF-8 as a whole
      {"db 1 ; '\xE2\x82\xAC'", {8, 0}, std::nullopt},       // in a comment
      {"mov \xE2\x82\xAC", {4, 0}, std::nullopt},            // not quoted
  };
  for (const HintCase& c : cases) {
    EXPECT_EQ(quotedCharacterHint(c.text, c.stop), c.hint) << c.text << " at " << c.stop.column;
  }
}

}  // namespace
}  // namespace hints
