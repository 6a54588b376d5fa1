// Rejected source lines, end to end with the project's debug: each is named by
// its line number (counting lines as the source's editor shows them) and text,
// with the caret where the debugger stopped and one hint where a common cause
// fits; no loader is written and nothing is left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

struct RejectionCase {
  const char* name;
  std::string source;
  std::vector<std::string> report;  // the console lines between the phases and the clean-up
};

void PrintTo(const RejectionCase& c, std::ostream* os) { *os << c.name; }

// "0,0,...": `n` zero bytes for a DB line.
std::string dbZeros(int n) {
  std::string list = "0";
  for (int i = 1; i < n; ++i) list += ",0";
  return list;
}

class Rejections : public ::testing::TestWithParam<RejectionCase> {};

const std::string kHead =
    "VoRTAK's   HEX-WELD    ver 1.0 (the first and last one...)\r\n\r\n"
    "Creating temporary file for DEBUG...\r\nRunning DEBUG...\r\nGetting HEX codes from "
    "DEBUG...\r\n";
const std::string kTail = "Deleting temporary files...\r\nDone!\r\n\r\n";

TEST_P(Rejections, AreReportedByteForByteAndNoLoaderIsWritten) {
  const RejectionCase& c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", c.source);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);

  const auto r = w.hexweld({"prog", "out"});

  EXPECT_EQ(r.out, kHead + blackbox::crlf(c.report) + kTail);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
  EXPECT_TRUE(fault::tempFilesIn(w.work()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rejections,
    ::testing::Values(
        RejectionCase{"MemorySize",
                      "nop\r\ninc [bx]\r\nretf\r\n",
                      {"Line 2 rejected by DEBUG: inc [bx]", std::string(30, ' ') + "^",
                       "Hint: say the size of the memory operand: BYTE PTR [BX] or WORD PTR [BX]"}},
        // Line numbers count LF-only lines as lines.
        RejectionCase{"ZeroXInAnLfOnlyFile",
                      "; unix\nmov ax,0x10\nretf\n",
                      {"Line 2 rejected by DEBUG: mov ax,0x10", std::string(34, ' ') + "^",
                       "Hint: numbers are hexadecimal and take no 0x: write 10, not 0x10"}},
        RejectionCase{"LaterProcessorsInACrOnlyFile",
                      "pusha\rshl ax,4\r\rretf\r",
                      {"Line 1 rejected by DEBUG: pusha", std::string(26, ' ') + "^",
                       "Hint: PUSHA needs .186 (a line .186 before it lets debug take it); the 8086 lacks it",
                       "Line 2 rejected by DEBUG: shl ax,4", std::string(33, ' ') + "^",
                       "Hint: SHL AX,4 needs .186 (a line .186 before it lets debug take it); on the 8086: MOV CL,4 then SHL AX,CL"}},
        RejectionCase{
            "Numbers",
            "mov al,255\r\nmov ax,12345\r\nint 21h\r\nretf\r\n",
            {"Line 1 rejected by DEBUG: mov al,255", std::string(33, ' ') + "^",
             "Hint: numbers are hexadecimal: 255 is 597 in decimal; decimal 255 is FF",
             "Line 2 rejected by DEBUG: mov ax,12345", std::string(37, ' ') + "^",
             // INT 21h takes the H, as the real DEBUG does there.
             "Hint: numbers are hexadecimal, four digits at most: decimal 12345 is 3039"}},
        RejectionCase{
            "LabelsJumpsAndUnknownMnemonics",
            "add: mov ax,1\r\njz 200\r\nloop start\r\nfoo\r\nretf\r\n",
            {"Line 1 rejected by DEBUG: add: mov ax,1", std::string(26, ' ') + "^",
             "Hint: ADD cannot be a label: it is the mnemonic ADD",
             "Line 2 rejected by DEBUG: jz 200", std::string(29, ' ') + "^",
             "Hint: JZ reaches 128 bytes back or 127 on; JNZ over a JMP reaches any offset",
             "Line 3 rejected by DEBUG: loop start", std::string(31, ' ') + "^",
             "Hint: START is no label defined in the routine; the real DEBUG takes no labels",
             "Line 4 rejected by DEBUG: foo", std::string(26, ' ') + "^",
             "Hint: DEBUG knows no instruction FOO"}},
        // Labels the routine defines: too far for a short jump, defined twice,
        // or names the debugger reads as something else.
        RejectionCase{"LabelFaults",
                      "jcxz skip\r\n" + std::string("db ") + dbZeros(140) +
                          "\r\nskip: nop\r\nbeef: dec cx\r\njnz beef\r\njcxz out\r\n"
                          "skip: nop\r\ntop: loop top\r\nretf\r\n",
                      {"Line 1 rejected by DEBUG: jcxz skip", std::string(31, ' ') + "^",
                       "Hint: SKIP is too far, 140 bytes on: JCXZ reaches 128 bytes back or 127 on "
                       "from the next instruction",
                       "Line 4 rejected by DEBUG: beef: dec cx", std::string(26, ' ') + "^",
                       "Hint: BEEF cannot be a label: it reads as the hex number BEEF",
                       "Line 5 rejected by DEBUG: jnz beef", std::string(30, ' ') + "^",
                       "Hint: BEEF cannot be a label: it reads as the hex number BEEF",
                       "Line 6 rejected by DEBUG: jcxz out", std::string(31, ' ') + "^",
                       "Hint: OUT cannot be a label: it is the mnemonic OUT",
                       "Line 7 rejected by DEBUG: skip: nop", std::string(26, ' ') + "^",
                       "Hint: SKIP cannot be a label here: it is defined already on line 3"}},
        // Forms and operands the 8086 does not have.
        RejectionCase{
            "OperandFaults",
            "mov ds,1234\r\nout 300,al\r\nmov al,300\r\npush al\r\nmul 5\r\nmov es,ds\r\n"
            "xchg al,bx\r\nmov al,[bx+cx]\r\nmov ax,[si+di]\r\nretf\r\n",
            {"Line 1 rejected by DEBUG: mov ds,1234",
             std::string(33, ' ') + "^",
             "Hint: the 8086 has no MOV of a number into a segment register: load a general "
             "register first (MOV AX,1234 then MOV DS,AX)",
             "Line 2 rejected by DEBUG: out 300,al",
             std::string(30, ' ') + "^",
             "Hint: ports above FF go through DX: MOV DX,300 then OUT DX,AL",
             "Line 3 rejected by DEBUG: mov al,300",
             std::string(33, ' ') + "^",
             "Hint: AL holds 00-FF: 300 does not fit",
             "Line 4 rejected by DEBUG: push al",
             std::string(31, ' ') + "^",
             "Hint: PUSH takes a word, and AL is a byte register: PUSH AX",
             "Line 5 rejected by DEBUG: mul 5",
             std::string(30, ' ') + "^",
             "Hint: MUL takes a register or memory, not a number: load 5 into a register first",
             "Line 6 rejected by DEBUG: mov es,ds",
             std::string(33, ' ') + "^",
             "Hint: the 8086 has no MOV from one segment register to another: go through a "
             "general register (MOV AX,DS then MOV ES,AX)",
             "Line 7 rejected by DEBUG: xchg al,bx",
             std::string(34, ' ') + "^",
             "Hint: the operand sizes differ: AL is a byte register, BX a word register",
             "Line 8 rejected by DEBUG: mov al,[bx+cx]",
             std::string(37, ' ') + "^",
             "Hint: CX cannot address memory: the 8086 addresses it with BX, BP, SI, DI, or BX or "
             "BP plus SI or DI",
             "Line 9 rejected by DEBUG: mov ax,[si+di]",
             std::string(37, ' ') + "^",
             "Hint: SI+DI is no pair the 8086 addresses memory with: BX or BP plus SI or DI"}},
        // Bytes outside printable ASCII are shown, and the caret still
        // stands under the place the debugger stopped.
        RejectionCase{"HiddenBytes",
                      "nop\r\n\xEF\xBB\xBFretf\r\n\tmov ax,\xE4\r\n",
                      {"Line 2 rejected by DEBUG: <EF><BB><BF>retf", std::string(26, ' ') + "^",
                       "Hint: DEBUG knows no instruction <EF><BB><BF>RETF",
                       "Line 3 rejected by DEBUG: <09>mov ax,<E4>", std::string(37, ' ') + "^"}},
        // A line no hint fits.
        RejectionCase{"NoHint",
                      "mov ax,bx,cx\r\nretf\r\n",
                      {"Line 1 rejected by DEBUG: mov ax,bx,cx", std::string(36, ' ') + "^"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A listing line whose byte column is no machine code is named with its
// hidden bytes shown.
TEST(NoMachineCode, TheListingLineIsShownWithHiddenBytesVisible) {
  fault::World w;
  w.listingDebugger(
      "-a0\r\n0B3C:0000 retf\r\n0B3C:0001\r\n-u0\r\n"
      "0B3C:0000 C\tB\xE4          RETF\r\n0B3C:0001 0000          ADD     [BX+SI],AL\r\n-q\r\n");
  blackbox::writeFile(w.work() / "prog.asm", "retf\r\n");

  const auto r = w.hexweld({"prog", "out"});

  EXPECT_NE(r.out.find("\r\nDEBUG listed no machine code in: 0B3C:0000 C<09>B<E4>          RETF\r\n"
                       "Deleting temporary files...\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(w.work() / "out.bas"));
}

}  // namespace
