#include "isa/assembler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "isa/encoder.h"
#include "isa/formatter.h"
#include "isa/parser.h"

namespace dbg {
namespace {

std::string hexOf(const AssembleResult& r) {
  std::string s;
  for (int i = 0; i < r.length(); ++i) appendHex2(s, r.bytes[i]);
  return s;
}

struct LineVector {
  const char* line;
  uint16_t address;
  const char* bytes;
};

// Source lines and the bytes they must assemble to: every group of forms,
// DEBUG's choices among equally short encodings, and its syntax variants.
const LineVector kLines[] = {
    // Data transfer.
    {"MOV AX,1", 0, "B80100"},
    {"mov ax,bx", 0, "89D8"},
    {"MOV AL,BL", 0, "88D8"},
    {"MOV AX,[0100]", 0, "A10001"},
    {"MOV [100],AL", 0, "A20001"},
    {"MOV BX,[100]", 0, "8B1E0001"},
    {"MOV CX,[BX+SI+1A]", 0, "8B481A"},
    {"MOV DX,[BP]", 0, "8B5600"},
    {"MOV [DI-2],AX", 0, "8945FE"},
    {"MOV [BX+FF],AL", 0, "8887FF00"},
    {"MOV [BX+80],AL", 0, "88878000"},
    {"MOV [BX+7F],AL", 0, "88477F"},
    {"MOV [BX-80],AL", 0, "884780"},
    {"MOV [BX+SI+1234],AX", 0, "89803412"},
    {"MOV ES,AX", 0, "8EC0"},
    {"MOV AX,DS", 0, "8CD8"},
    {"MOV [BX],CS", 0, "8C0F"},
    {"MOV BYTE PTR [BX],5", 0, "C60705"},
    {"MOV WORD PTR [BX+1234],5678", 0, "C78734127856"},
    {"mov by [bx],5", 0, "C60705"},
    {"mov wo [bx],5", 0, "C7070500"},
    {"MOV WORD [BX],5", 0, "C7070500"},
    {"MOV CL,-1", 0, "B1FF"},
    {"MOV AX,-1", 0, "B8FFFF"},
    {"XCHG AX,BX", 0, "93"},
    {"XCHG BX,AX", 0, "93"},
    {"XCHG AL,BL", 0, "86D8"},
    {"XCHG AL,[BX]", 0, "8607"},
    {"XCHG [BX],CX", 0, "870F"},
    {"LEA SI,[BX+DI]", 0, "8D31"},
    {"LDS SI,[BX]", 0, "C537"},
    {"LES DI,[BP+4]", 0, "C47E04"},
    {"PUSH AX", 0, "50"},
    {"PUSH ES", 0, "06"},
    {"PUSH CS", 0, "0E"},
    {"PUSH [BX]", 0, "FF37"},
    {"POP DS", 0, "1F"},
    {"POP [BX]", 0, "8F07"},
    {"POP SI", 0, "5E"},
    {"PUSHF", 0, "9C"},
    {"POPF", 0, "9D"},
    {"LAHF", 0, "9F"},
    {"SAHF", 0, "9E"},
    {"XLAT", 0, "D7"},
    {"IN AL,21", 0, "E421"},
    {"IN AX,DX", 0, "ED"},
    {"OUT DX,AL", 0, "EE"},
    {"OUT 21,AX", 0, "E721"},
    // Arithmetic and logic: accumulator forms and sign-extended bytes.
    {"ADD AX,1", 0, "050100"},
    {"ADD AX,-1", 0, "05FFFF"},
    {"ADD BX,1", 0, "83C301"},
    {"ADD BX,FFFF", 0, "83C3FF"},
    {"ADD BX,+05", 0, "83C305"},
    {"ADD BX,80", 0, "81C38000"},
    {"ADD AL,5", 0, "0405"},
    {"ADD BYTE PTR [BX],5", 0, "800705"},
    {"ADD WORD PTR [BX],5", 0, "830705"},
    {"ADD WORD PTR [BX],1234", 0, "81073412"},
    {"ADD AX,BX", 0, "01D8"},
    {"ADD AX,[BX]", 0, "0307"},
    {"ADD [BX],AX", 0, "0107"},
    {"OR AX,BX", 0, "09D8"},
    {"ADC CL,DH", 0, "10F1"},
    {"SBB SI,[BX]", 0, "1B37"},
    {"AND AL,0F", 0, "240F"},
    {"SUB SP,8", 0, "83EC08"},
    {"XOR AX,AX", 0, "31C0"},
    {"CMP AX,8000", 0, "3D0080"},
    {"CMP WORD PTR [BX],FF", 0, "813FFF00"},
    {"TEST AL,BL", 0, "84D8"},
    {"TEST AL,[BX]", 0, "8407"},
    {"TEST AX,1234", 0, "A93412"},
    {"TEST BYTE PTR [BX],1", 0, "F60701"},
    {"TEST CX,1", 0, "F7C10100"},
    {"NOT AX", 0, "F7D0"},
    {"NEG BYTE PTR [BX]", 0, "F61F"},
    {"MUL BL", 0, "F6E3"},
    {"IMUL CX", 0, "F7E9"},
    {"DIV WORD PTR [SI]", 0, "F734"},
    {"IDIV BH", 0, "F6FF"},
    {"INC AX", 0, "40"},
    {"INC BYTE PTR [BX]", 0, "FE07"},
    {"INC BL", 0, "FEC3"},
    {"DEC WORD PTR [BX]", 0, "FF0F"},
    {"DEC DI", 0, "4F"},
    {"DAA", 0, "27"},
    {"DAS", 0, "2F"},
    {"AAA", 0, "37"},
    {"AAS", 0, "3F"},
    {"AAM", 0, "D40A"},
    {"AAD", 0, "D50A"},
    {"CBW", 0, "98"},
    {"CWD", 0, "99"},
    // Shifts and rotates.
    {"ROL AX,1", 0, "D1C0"},
    {"ROR BL,CL", 0, "D2CB"},
    {"RCL WORD PTR [BX],1", 0, "D117"},
    {"RCR AL,1", 0, "D0D8"},
    {"SHL AX,CL", 0, "D3E0"},
    {"SAL AX,1", 0, "D1E0"},
    {"SHR DX,1", 0, "D1EA"},
    {"SAR BYTE PTR [BX],CL", 0, "D23F"},
    // String instructions and prefixes.
    {"MOVSB", 0, "A4"},
    {"MOVSW", 0, "A5"},
    {"CMPSB", 0, "A6"},
    {"CMPSW", 0, "A7"},
    {"STOSB", 0, "AA"},
    {"STOSW", 0, "AB"},
    {"LODSB", 0, "AC"},
    {"LODSW", 0, "AD"},
    {"SCASB", 0, "AE"},
    {"SCASW", 0, "AF"},
    {"REP MOVSB", 0, "F3A4"},
    {"REPE CMPSB", 0, "F3A6"},
    {"REPZ CMPSW", 0, "F3A7"},
    {"REPNE SCASB", 0, "F2AE"},
    {"REPNZ SCASW", 0, "F2AF"},
    {"REP", 0, "F3"},
    {"LOCK", 0, "F0"},
    {"LOCK INC WORD PTR [BX]", 0, "F0FF07"},
    {"ES:", 0, "26"},
    {"cs:", 0, "2E"},
    {"ES: MOVSB", 0, "26A4"},
    {"SS:MOV AX,[BX]", 0, "368B07"},
    {"MOV AX,ES:[BX]", 0, "268B07"},
    {"MOV AX,[ES:BX]", 0, "268B07"},
    {"MOV AX,[CS:BX+2]", 0, "2E8B4702"},
    {"MOV AL,SS:[1234]", 0, "36A03412"},
    {"LOCK MOV ES:[BX],AX", 0, "F0268907"},
    // Memory operand spellings.
    {"MOV AX,1A[BX]", 0, "8B471A"},
    {"MOV AX,[BX][SI]", 0, "8B00"},
    {"MOV AX,[BX]+4", 0, "8B4704"},
    {"MOV AX,[BX+2+3]", 0, "8B4705"},
    {"MOV AX,[SI+BX]", 0, "8B00"},
    {"MOV AX,[BP+DI-1]", 0, "8B43FF"},
    {"MOV AX,[-2]", 0, "A1FEFF"},
    // Control transfer: relative targets are absolute offsets.
    {"JMP 10", 0, "EB0E"},
    {"JMP 100", 0, "E9FD00"},
    {"JMP SHORT 5", 5, "EBFE"},
    {"JMP NEAR 5", 7, "E9FBFF"},
    {"JMP 1234:5678", 0, "EA78563412"},
    {"JMP FAR 1:2", 0, "EA02000100"},
    {"JMP BX", 0, "FFE3"},
    {"JMP [BX]", 0, "FF27"},
    {"JMP WORD PTR [BX]", 0, "FF27"},
    {"JMP FAR [BX]", 0, "FF2F"},
    {"JMP DWORD PTR [BX]", 0, "FF2F"},
    {"CALL 0", 0x19, "E8E4FF"},
    {"CALL NEAR 0", 0x1C, "E8E1FF"},
    {"CALL 1234:5678", 0, "9A78563412"},
    {"CALL SI", 0, "FFD6"},
    {"CALL [BX+2]", 0, "FF5702"},
    {"CALL FAR [BX]", 0, "FF1F"},
    {"RET", 0, "C3"},
    {"RET 4", 0, "C20400"},
    {"RETF", 0, "CB"},
    {"RETF 8", 0, "CA0800"},
    {"JZ 0", 0x0A, "74F4"},
    {"JE 0", 0x0A, "74F4"},
    {"JNZ 100", 0x100, "75FE"},
    {"JC FF82", 0, "7280"},
    {"JB 81", 0, "727F"},
    {"JNB 0", 2, "73FC"},
    {"JAE 0", 2, "73FC"},
    {"JNC 0", 2, "73FC"},
    {"JO 0", 0, "70FE"},
    {"JNO 0", 0, "71FE"},
    {"JBE 0", 0, "76FE"},
    {"JNA 0", 0, "76FE"},
    {"JA 0", 0, "77FE"},
    {"JNBE 0", 0, "77FE"},
    {"JS 0", 0, "78FE"},
    {"JNS 0", 0, "79FE"},
    {"JPE 0", 0, "7AFE"},
    {"JP 0", 0, "7AFE"},
    {"JPO 0", 0, "7BFE"},
    {"JNP 0", 0, "7BFE"},
    {"JL 0", 0, "7CFE"},
    {"JNGE 0", 0, "7CFE"},
    {"JGE 0", 0, "7DFE"},
    {"JNL 0", 0, "7DFE"},
    {"JLE 0", 0, "7EFE"},
    {"JNG 0", 0, "7EFE"},
    {"JG 0", 0, "7FFE"},
    {"JNLE 0", 0, "7FFE"},
    {"LOOP 0", 0x0C, "E2F2"},
    {"LOOPZ 0", 0, "E1FE"},
    {"LOOPE 0", 0, "E1FE"},
    {"LOOPNZ 0", 0, "E0FE"},
    {"LOOPNE 0", 0, "E0FE"},
    {"JCXZ 83", 0x10, "E371"},
    {"JMP FFF0", 0, "EBEE"},
    // Interrupts, flags, processor control.
    {"INT 3", 0, "CC"},
    {"INT 21", 0, "CD21"},
    {"INTO", 0, "CE"},
    {"IRET", 0, "CF"},
    {"CLC", 0, "F8"},
    {"STC", 0, "F9"},
    {"CMC", 0, "F5"},
    {"CLI", 0, "FA"},
    {"STI", 0, "FB"},
    {"CLD", 0, "FC"},
    {"STD", 0, "FD"},
    {"HLT", 0, "F4"},
    {"WAIT", 0, "9B"},
    {"NOP", 0, "90"},
    {"ESC 3F,[BX]", 0, "DF3F"},
    {"ESC 0,AL", 0, "D8C0"},
    {"ESC 9,[BX+SI+4]", 0, "D94804"},
    // Data.
    {"DB 1,2,3", 0, "010203"},
    {"DB 'AB',\"C'\"", 0, "414243 27"},
    {"DB 1 2 FF", 0, "0102FF"},
    {"DB -1", 0, "FF"},
    {"DB 'IT''S'", 0, "4954 2753"},
    {"DB \"\"\"\"", 0, "22"},
    {"DW 1234,5", 0, "34120500"},
    // As the real DEBUG assembles them: the 81 form for OR, AND, XOR;
    // written displacements, also 0; H suffixes; a trailing comma; several
    // prefixes; the other spellings of old scripts.
    {"XOR CX,0003", 0, "81F10300"},
    {"OR SI,-1", 0, "81CEFFFF"},
    {"AND WORD PTR [BX],7F", 0, "81277F00"},
    {"ADD CX,3", 0, "83C103"},
    {"OR CX,+0005", 0, "83C905"},  // the plus asks for the sign-extended byte
    {"OR CX,+FFFF", 0, "83C9FF"},
    {"OR CX,+1234", 0, "81C93412"},
    {"XOR CX,-1", 0, "81F1FFFF"},
    {"MOV CX,[BX+SI+0]", 0, "8B4800"},
    {"MOV AX,[BX+0000]", 0, "8B4700"},
    {"MOV AX,[SI+7F-7F]", 0, "8B4400"},
    {"MOV AX,0[DI]", 0, "8B4500"},
    {"MOV AX,[BX]", 0, "8B07"},
    {"INT 21h", 0, "CD21"},
    {"RETF 0008H", 0, "CA0800"},
    {"MOV AX,0FFFFh", 0, "B8FFFF"},
    {"MOV AL,0AH", 0, "B00A"},
    {"MOV AH,0", 0, "B400"},
    {"MOV AX,[12h]", 0, "A11200"},
    {"PUSH AX,", 0, "50"},
    {"MOV AX,BX,", 0, "89D8"},
    {"INT3", 0, "CC"},
    {"RETN", 0, "C3"},
    {"POP CS", 0, "0F"},
    {"ES: CS: NOP", 0, "262E90"},
    {"ES: ES:", 0, "2626"},
    {"ES: MOV AX,CS:[BX]", 0, "262E8B07"},
    {"CS: LOCK REP MOVSB", 0, "2EF0F3A4"},
    {"LOCK ES: MOV WORD PTR [BX+SI+1234],5678", 0, "F026C78034127856"},
    {"MOV [WORD BP-04],0001", 0, "C746FC0100"},
    {"MOV [BYTE PTR BX],1", 0, "C60701"},
    {"DB 1,2,3,4,5,6,7,8", 0, "0102030405060708"},
    {"DB 'Hello, world!',0D,0A,'$'", 0, "48656C6C6F2C20776F726C64210D0A24"},
    {"DW 1,2,3,4", 0, "0100020003000400"},
    {"DW 'AB'", 0, "4142"},
    {"DW 'A'", 0, "41"},
    {"DW 1234,'X'", 0, "341258"},
    // The 8087, without WAIT.
    {"FINIT", 0, "DBE3"},
    {"FNINIT", 0, "DBE3"},
    {"FLD ST(1)", 0, "D9C1"},
    {"FLD ST", 0, "D9C0"},
    {"FLD DWORD PTR [BX]", 0, "D907"},
    {"FLD QWORD PTR [BP-04]", 0, "DD46FC"},
    {"FLD TBYTE PTR [1234]", 0, "DB2E3412"},
    {"FSTP ST(1)", 0, "D9D9"},
    {"FST ST(1)", 0, "DDD1"},
    {"FADD", 0, "DEC1"},
    {"FADD ST(1)", 0, "DCC1"},
    {"FADD ST,ST(2)", 0, "D8C2"},
    {"FADD ST(0),ST", 0, "DCC0"},
    {"FSUB ST(3),ST", 0, "DCEB"},
    {"FSUBR ST,ST(2)", 0, "D8EA"},
    {"FDIVRP ST(4)", 0, "DEF4"},
    {"FCOM", 0, "D8D1"},
    {"FCOMP ST(3),ST", 0, "D8DB"},
    {"FCOMPP", 0, "DED9"},
    {"FXCH", 0, "D9C9"},
    {"FFREE ST(2)", 0, "DDC2"},
    {"FILD WORD PTR [BX]", 0, "DF07"},
    {"FIST DWORD PTR [DI]", 0, "DB15"},
    {"FISTP QWORD PTR [BX]", 0, "DF3F"},
    {"FIADD WORD PTR [BX]", 0, "DE07"},
    {"FIDIVR DWORD PTR [1234]", 0, "DA3E3412"},
    {"FBSTP TBYTE PTR [SI]", 0, "DF34"},
    {"FSTSW [BX]", 0, "DD3F"},
    {"FNSTCW WORD PTR [BX]", 0, "D93F"},
    {"FLDENV [BP+SI]", 0, "D922"},
    {"ES: FLD DWORD PTR [BX]", 0, "26D907"},
    // LONG: the long encoding of a register (in the r/m field), a direct
    // address (through the ModRM byte), a displacement or an immediate
    // (two bytes), written before the operand or the displacement.
    {"add bx,long 5", 0, "81C30500"},
    {"add long ax,long 5", 0, "81C00500"},
    {"mov ax,long [bx+5]", 0, "8B870500"},
    {"mov ax,[bx+long 5]", 0, "8B870500"},
    {"mov ax,long 5[bx]", 0, "8B870500"},
    {"mov ax,[bx]+long 5", 0, "8B870500"},
    {"mov ax,[bx-long 1]", 0, "8B87FFFF"},
    {"mov ax,long [bx]", 0, "8B870000"},
    {"mov ax,long [1234]", 0, "8B063412"},
    {"mov ax,es:[long 1234]", 0, "268B063412"},
    {"lea si,[bp+di+long 0]", 0, "8DB30000"},
    {"Inc Long Ax", 0, "FFC0"},
    {"xchg long ax,bx", 0, "87D8"},
    {"int long 3", 0, "CD03"},
    // Where nothing is longer, LONG changes nothing.
    {"mov ax,long 1234", 0, "B83412"},
    {"add al,long 5", 0, "0405"},
    {"inc long word ptr [1234]", 0, "FF063412"},
    // Blanks, tabs, case and comments.
    {"  mov\tax , bx ; copy", 0, "89D8"},
    {"Mov Ax,Word Ptr [Bx]", 0, "8B07"},
};

std::string withoutBlanks(const char* s) {
  std::string out;
  for (; *s; ++s) {
    if (*s != ' ') out += *s;
  }
  return out;
}

TEST(AssemblerTest, LinesAssembleToTheirBytes) {
  for (const LineVector& v : kLines) {
    AssembleResult r = assembleLine(v.line, v.address);
    ASSERT_TRUE(r.ok) << v.line << " failed at column " << r.errorColumn;
    EXPECT_FALSE(r.empty) << v.line;
    EXPECT_EQ(hexOf(r), withoutBlanks(v.bytes)) << v.line;
  }
}

std::string bytesText(const EncodeResult& r) {
  std::string s;
  for (int i = 0; i < r.length; ++i) appendHex2(s, r.bytes[static_cast<size_t>(i)]);
  return s;
}

// Takes `line` through the parser, the encoder, the formatter, and the
// parser and encoder again; returns what went wrong, or nothing.
std::string throughEveryPart(const std::string& line, uint16_t address) {
  ParseResult parsed = parseLine(line);
  if (!parsed.ok || parsed.empty) return "does not parse";
  Instruction inst = parsed.instruction;
  InstructionText text;
  if (inst.kind == ItemKind::kInstruction &&
      formatInstruction(inst, text) != FormatStatus::kNoRow) {
    return "formats without a row";
  }
  EncodeResult first = encode(inst, address);
  if (first.error != EncodeError::kNone) return "does not encode";
  if (inst.kind == ItemKind::kInstruction && (!inst.entry || inst.entry != first.entry)) {
    return "the encoder did not record its row";
  }
  markLongOperands(inst);
  if (formatInstruction(inst, text) != FormatStatus::kOk) return "does not format";
  const std::string listed = text.mnemonic + " " + text.operands;
  ParseResult again = parseLine(listed);
  if (!again.ok) return "formats as \"" + listed + "\", which does not parse";
  EncodeResult second = encode(again.instruction, address);
  if (bytesText(second) != bytesText(first)) {
    return "formats as \"" + listed + "\", which encodes to " + bytesText(second) + " instead of " +
           bytesText(first);
  }
  return {};
}

TEST(AssemblerTest, TableLinesPassThroughEveryPart) {
  for (const LineVector& v : kLines) {
    EXPECT_EQ(throughEveryPart(v.line, v.address), "") << v.line;
  }
}

// The lines of the differential vector file that debug must accept: the
// DEBUG column, split at " // ", with {.}, {.+N} and {.-N} resolved for `base`.
struct FileLine {
  std::string text;
  uint16_t address;
  int fileLine;
};

std::vector<FileLine> vectorFileLines(const char* path) {
  std::vector<FileLine> out;
  std::ifstream in(path);
  std::string row;
  for (int number = 1; std::getline(in, row); ++number) {
    if (row.empty() || row[0] == '#') continue;
    const size_t bar = row.find('|');
    const size_t bar2 = row.find('|', bar + 1);
    if (bar == std::string::npos) continue;
    std::string gas =
        row.substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1);
    if (gas.find("error") != std::string::npos && gas.find_first_not_of(" error") == gas.npos) {
      continue;
    }
    uint16_t base = 0x1000;
    if (size_t at = row.find("at=", bar); at != std::string::npos) {
      base = static_cast<uint16_t>(std::stoul(row.substr(at + 3, 4), nullptr, 16));
    }
    std::string source = row.substr(0, bar);
    uint16_t address = base;
    for (size_t start = 0; start <= source.size();) {
      size_t end = source.find(" // ", start);
      if (end == std::string::npos) end = source.size();
      std::string line = source.substr(start, end - start);
      for (size_t p; (p = line.find("{.")) != std::string::npos;) {
        const size_t close = line.find('}', p);
        const int offset =
            close == p + 2 ? 0 : std::stoi(line.substr(p + 3, close - p - 3), nullptr, 16);
        std::string target;
        appendHex4(target,
                   static_cast<uint16_t>(line[p + 2] == '-' ? base - offset : base + offset));
        line.replace(p, close - p + 1, target);
      }
      out.push_back({line, address, number});
      AssembleResult r = assembleLine(line, address);
      address = static_cast<uint16_t>(address + r.length());
      start = end + 4;
    }
  }
  return out;
}

TEST(AssemblerTest, VectorFileLinesPassThroughEveryPart) {
  std::vector<FileLine> lines = vectorFileLines(DEBUG_VECTORS_FILE);
  ASSERT_GT(lines.size(), 500u);  // the file was found and read
  for (const FileLine& l : lines) {
    if (parseLine(l.text).empty) continue;
    EXPECT_EQ(throughEveryPart(l.text, l.address), "")
        << "vectors.txt:" << l.fileLine << ": " << l.text;
  }
}

TEST(AssemblerTest, ParsedInstructionsCarryNoRowUntilEncoded) {
  for (const char* line : {"mov ax,bx", "jmp 100", "inc byte ptr [bx]", "es: movsb"}) {
    ParseResult parsed = parseLine(line);
    ASSERT_TRUE(parsed.ok) << line;
    EXPECT_EQ(parsed.instruction.entry, nullptr) << line;
    InstructionText text{"x", "y"};
    EXPECT_EQ(formatInstruction(parsed.instruction, text), FormatStatus::kNoRow) << line;
    EXPECT_EQ(text.mnemonic + text.operands, "") << line;
  }
  // An encoding that fails records no row.
  Instruction bad = parseLine("mov [bx],1").instruction;
  EXPECT_EQ(encode(bad, 0).error, EncodeError::kNoSize);
  EXPECT_EQ(bad.entry, nullptr);
}

TEST(AssemblerTest, ItemKinds) {
  EXPECT_EQ(assembleLine("DB 1", 0).kind, ItemKind::kBytes);
  EXPECT_EQ(assembleLine("DW 1", 0).kind, ItemKind::kWords);
  EXPECT_EQ(assembleLine("REPZ", 0).kind, ItemKind::kPrefixes);
  EXPECT_EQ(assembleLine("ES: LOCK", 0).kind, ItemKind::kPrefixes);
  EXPECT_EQ(assembleLine("ES: LOCK", 0).length(), 2);
  EXPECT_EQ(assembleLine("REPZ MOVSB", 0).kind, ItemKind::kInstruction);
}

TEST(AssemblerTest, CommentsAndBlankLinesAssembleNothing) {
  for (const char* line : {"", "   ", "\t", "; only a comment", "   ;x"}) {
    AssembleResult r = assembleLine(line, 0);
    EXPECT_TRUE(r.ok && r.empty) << line;
  }
}

struct ErrorVector {
  const char* line;
  uint16_t address;
  int column;  // of the first character that cannot be taken
};

const ErrorVector kErrors[] = {
    {"FOO AX,1", 0, 0},             // unknown mnemonic
    {"  FOO", 0, 2},                //
    {"MOV AX", 0, 6},               // missing operand: the end of the text
    {"MOV AX,", 0, 7},              // nothing after the comma
    {"MOV AX,BL", 0, 7},            // sizes differ
    {"MOV AL,100", 0, 7},           // a byte cannot hold it
    {"MOV AX,12345", 0, 11},        // five digits
    {"MOV AX,1G", 0, 8},            // not a hex digit
    {"MOV AX,ZZ", 0, 7},            // not a register, not a number
    {"MOV [BX],5", 0, 4},           // size left open
    {"INC [BX]", 0, 4},             //
    {"SHL [BX],1", 0, 4},           //
    {"NOT [BX]", 0, 4},             //
    {"MOV AX,[BX+BP]", 0, 11},      // two base registers
    {"MOV AX,[SI+DI]", 0, 11},      // two index registers
    {"MOV AX,[BX-SI]", 0, 11},      // a register subtracted
    {"MOV AX,[AX]", 0, 8},          // not an address register
    {"MOV AX,[BX", 0, 10},          // bracket not closed
    {"MOV AX,BX,CX", 0, 10},        // three operands
    {"NOP AX", 0, 4},               // an operand too many
    {"SHL AX,2", 0, 7},             // only 1 or CL
    {"JZ 100", 0x16, 3},            // conditional jumps reach -128..+127 only
    {"JZ 82", 0, 3},                //
    {"LOOP 200", 0, 5},             //
    {"JCXZ 92", 0x10, 5},           //
    {"JMP SHORT 100", 0, 4},        // SHORT beyond reach
    {"JZ NEAR 100", 0, 3},          // no near conditional jumps on the 8086
    {"JMP FAR 100", 0, 4},          // FAR wants SEG:OFF
    {"CALL SHORT 100", 0, 5},       //
    {"CALL FAR BX", 0, 5},          //
    {"LEA AX,BX", 0, 7},            // LEA wants memory
    {"MOV ES,5", 0, 7},             //
    {"PUSH 5", 0, 5},               // no immediate pushes on the 8086
    {"ESC 40,[BX]", 0, 4},          // six bits only
    {"REP REPNZ MOVSB", 0, 4},      // two repeat prefixes
    {"ES: DB 1", 0, 4},             // prefixes before data
    {"DB 100", 0, 3},               // a byte cannot hold it
    {"DB 'ABC", 0, 7},              // string not closed
    {"DB", 0, 2},                   // nothing to store
    {"RETN 2", 0, 5},               // DEBUG's RETN takes no operand
    {"MOV AX,100000H", 0, 11},      // five digits after the zeros
    {"PUSH AX,,", 0, 8},            // one trailing comma only
    {"FLD [BX]", 0, 4},             // the 8087 wants the size
    {"FILD [BX]", 0, 5},            //
    {"FLD WORD PTR [BX]", 0, 4},    // no 16-bit reals
    {"FSAVE WORD PTR [BX]", 0, 6},  // a state area has no size
    {"FADD ST(1),ST(0)", 0, 11},    // the stack top is written ST
    {"FADDP ST,ST(1)", 0, 9},       // FADDP pops into ST(i)
    {"FLD ST(8)", 0, 7},            // ST(0) to ST(7)
    {"FLD ST(1", 0, 8},             //
    {"PUSH LONG ES", 0, 5},         // no long form of a segment register
    {"JMP LONG 1000:0100", 0, 4},   // nor of a far pointer
    {"MOV AX,[LONG BX]", 0, 13},    // LONG stands before a number in brackets
    {"MOV AX,[BX+LONG]", 0, 15},    //
    {"INC LONG", 0, 8},             //
    {"MOV AX,1", 0xFFFE, 0},        // runs past the end of the segment
    {"DB 1,2", 0xFFFF, 0},          //
};

TEST(AssemblerTest, BadLinesFailAtTheFirstCharacterNotTaken) {
  for (const ErrorVector& v : kErrors) {
    AssembleResult r = assembleLine(v.line, v.address);
    EXPECT_FALSE(r.ok) << v.line << " assembled to " << hexOf(r);
    EXPECT_EQ(r.errorColumn, v.column) << v.line;
  }
}

TEST(AssemblerTest, LastBytesOfTheSegmentCanBeFilled) {
  AssembleResult r = assembleLine("MOV AX,1", 0xFFFD);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(hexOf(r), "B80100");
}

// Labels near the start of the segment; with `forward`, each is marked as
// defined further on, so that the encoder takes its long forms.
class NearLabels : public NameResolver {
 public:
  explicit NearLabels(bool forward) : forward_(forward) {}
  NameValue resolve(std::string_view upper) override {
    auto it = kValues.find(std::string(upper));
    if (it == kValues.end()) return {};
    return {true, it->second, forward_, false};
  }

 private:
  inline static const std::map<std::string, uint16_t> kValues = {{"NEAR_", 0x10}, {"NEXT", 0x18}};
  bool forward_;
};

struct LongLengthCase {
  const char* line;
  uint16_t address;
  int length;      // as the names are given
  int longLength;  // with the named operands in their long forms
};

const LongLengthCase kLongLengths[] = {
    {"jmp near_", 0, 2, 3},              // short jump, near jump
    {"jz near_", 0, 2, 2},               // no longer form on the 8086
    {"call near_", 0, 3, 3},             //
    {"add bx,near_", 0, 3, 4},           // sign-extended byte, word
    {"mov ax,[bx+near_]", 0, 3, 4},      // byte displacement, word
    {"mov ax,[bx+2]", 0, 3, 3},          // no name: as it is
    {"mov si,near_", 0, 3, 3},           //
    {"mov cx,next-near_", 0, 3, 3},      //
    {"mov al,[near_]", 0, 3, 3},         // a direct address is a word anyway
    {"db near_,1", 0, 2, 2},             // data keep their size
    {"dw next", 0, 2, 2},                //
    {"next: nop", 0, 1, 1},              // a label defined, none used
    {"near_:", 0, 0, 0},                 //
    {"jmp near_", 0xFFFE, 2, -1},        // the near jump would run past the segment
    {"cs: jmp near_", 0, 3, 4},          // after a prefix
    {"int near_", 0, 2, 2},              // byte fields only
    {"in al,near_", 0, 2, 2},            //
    {"mov al,near_", 0, 2, 2},           //
    {"mov word [bx],near_", 0, 4, 4},    // a word immediate beside memory
    {"mov word [bx+near_],1", 0, 5, 6},  // a named displacement
    {"mov [near_],ax", 0, 3, 3},         // a direct address
    {"jmp next:near_", 0, 5, 5},         // a far pointer
    {"loop near_", 0, 2, 2},             // short only
};

TEST(AssemblerTest, LongLengthIsTheLengthWithNamesDefinedFurtherOn) {
  for (const LongLengthCase& c : kLongLengths) {
    NearLabels given(false);
    int longLength = -2;
    const AssembleResult r = assembleLineWithLongLength(
        c.line, c.address, std::nullopt, &given, TextCoding::kBytes, Level::k8086, longLength);
    ASSERT_TRUE(r.ok) << c.line;
    EXPECT_EQ(r.length(), c.length) << c.line;
    EXPECT_EQ(longLength, c.longLength) << c.line;
    // The same bytes as without the long length, and the long length that
    // of the line assembled with its names marked as further on.
    EXPECT_EQ(hexOf(r), hexOf(assembleLine(c.line, c.address, std::nullopt, &given))) << c.line;
    NearLabels further(true);
    const AssembleResult longer = assembleLine(c.line, c.address, std::nullopt, &further);
    EXPECT_EQ(longer.ok ? longer.length() : -1, c.longLength) << c.line;
  }
}

TEST(AssemblerTest, LongLengthIsLeftAloneByAFailedLine) {
  NearLabels given(false);
  for (const char* line : {"jmp nowhere", "mov ax,", "jz near_"}) {
    int longLength = -2;
    const uint16_t address = line[1] == 'z' ? 0x200 : 0;  // JZ out of reach
    EXPECT_FALSE(assembleLineWithLongLength(line, address, std::nullopt, &given, TextCoding::kBytes,
                                            Level::k8086, longLength)
                     .ok)
        << line;
    EXPECT_EQ(longLength, -2) << line;
  }
}

}  // namespace
}  // namespace dbg
