#include "debugger/rejection_hint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hexweld {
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
      {"mov al,fff", {7, 0}, std::nullopt},      // hexadecimal already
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
      {"pusha", {0, 0}, "Hint: PUSHA needs an 80186; DEBUG assembles 8086 instructions only"},
      {"enter 4,0", {0, 0}, "Hint: ENTER needs an 80186; DEBUG assembles 8086 instructions only"},
      {"leave", kNowhere, "Hint: LEAVE needs an 80186; DEBUG assembles 8086 instructions only"},
      {"bound ax,[bx]",
       {0, 0},
       "Hint: BOUND needs an 80186; DEBUG assembles 8086 instructions only"},
      {"movzx ax,bl", {0, 0}, "Hint: MOVZX needs an 80386; DEBUG assembles 8086 instructions only"},
      {"rep insb", {4, 0}, "Hint: INSB needs an 80186; DEBUG assembles 8086 instructions only"},
      {"shl ax,4", {7, 0}, "Hint: SHL AX,4 needs an 80186; on the 8086: MOV CL,4 then SHL AX,CL"},
      {"ror byte ptr [bx],3",
       {18, 0},
       "Hint: ROR BYTE PTR [BX],3 needs an 80186; on the 8086: MOV CL,3 then ROR BYTE PTR [BX],CL"},
      {"shl ax,1 x", {9, 0}, std::nullopt},
      {"imul ax,3",
       {7, 0},
       "Hint: IMUL of two or three operands needs an 80186; the 8086's takes one"},
      {"imul bx,cx,10",
       {7, 0},
       "Hint: IMUL of two or three operands needs an 80186; the 8086's takes one"},
      {"push 10", {5, 0}, "Hint: PUSH of a number needs an 80186; on the 8086 push a register"},
      {"mov eax,1", {6, 0}, "Hint: EAX needs an 80386; the 8086 has 16-bit registers only"},
      // Labels and unknown mnemonics.
      {"beef: mov ax,1",
       {0, 0},
       "Hint: BEEF is no label name (it reads as a number, register, mnemonic or size word, or "
       "is defined already); the real DEBUG takes no labels"},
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
}  // namespace hexweld
