/*
 * Feeds scripts of debugger commands to a Session and compares the text it prints, byte for byte
 * where the layout matters. Most tests go through runScript and cut the result up with linesOf and
 * blockAfter; those that need a step limit, a processor level, a look at memory or a signal build
 * a Session over string streams themselves. Each script starts from a new session, so addresses
 * and registers begin at the start-up values, and later commands of a script depend on what
 * earlier ones left. A script ends with "q" or by running out of input.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>
#include <vector>

#include "session/test_session.h"

namespace dbg {
namespace {

using sessiontest::crlf;
using sessiontest::runScript;

// Splits at CR LF only, so a bare CR or LF stays visible inside a line. Empty lines are kept, and
// a last piece without a line end counts as a line.
std::vector<std::string> linesOf(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = output.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(output.substr(start, at - start));
  }
  if (start < output.size()) lines.push_back(output.substr(start));
  return lines;
}

// The lines after the echo of the first command starting with `echo`, up to
// the next echo.
std::vector<std::string> blockAfter(const std::string& output, const std::string& echo) {
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : linesOf(output)) {
    // A line that starts with "-" is taken for a command's echo, so output starting that way would
    // end the block early.
    if (!line.empty() && line[0] == '-') {
      if (inside) break;
      // Only the start is compared: "-u" finds "-u0 l22". Where two commands begin alike, a test
      // has to pass more of the echo.
      inside = line.compare(0, echo.size(), echo) == 0;
      continue;
    }
    if (inside) block.push_back(line);
  }
  return block;
}

TEST(SessionTest, EchoesCommandsAfterPromptWithCrLf) {
  EXPECT_EQ(runScript("q\n"), "-q\r\n");
  EXPECT_EQ(runScript("Q\r\n"), "-Q\r\n");
  EXPECT_EQ(runScript("\n  \nq\n"), "-\r\n-  \r\n-q\r\n");
  std::string out = runScript("a0\nnop\n\nu0 l1\nd0 l1\n?\nq\n");
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n') {
      EXPECT_EQ(out[i - 1], '\r') << "bare LF at " << i;
    }
    if (out[i] == '\r') {
      // For the last character out[i + 1] is the string's terminating zero, so a final CR fails
      // the check without reading out of range.
      EXPECT_EQ(out[i + 1], '\n') << "bare CR at " << i;
    }
  }
}

TEST(SessionTest, EndOfInputQuits) {
  EXPECT_EQ(runScript(""), "-\r\n");
  // The last line has no line end and is still assembled, as the prompt at 0001 shows. The end of
  // input there closes the session without another "-" prompt.
  EXPECT_EQ(runScript("a0\nnop"), crlf({"-a0", "0B3C:0000 nop", "0B3C:0001 "}));
}

TEST(SessionTest, UnknownCommandGetsCaretUnderIt) {
  // The caret's column is the one-character prompt plus the position in the line: 1 for "x", 3 for
  // a "z" after two blanks.
  EXPECT_EQ(runScript("x\n  z\nq\n"), "-x\r\n ^ Error\r\n-  z\r\n   ^ Error\r\n-q\r\n");
}

TEST(SessionTest, BadArgumentsGetCaretUnderThem) {
  // The caret stands under the character that cannot be accepted: the "z" where a length should
  // be, the fifth digit of an address, an end that lies below the start, and the third digit of a
  // byte.
  EXPECT_EQ(runScript("u 0 lz\nq\n"), crlf({"-u 0 lz", "      ^ Error", "-q"}));
  EXPECT_EQ(runScript("a 12345\nq\n"), crlf({"-a 12345", "       ^ Error", "-q"}));
  EXPECT_EQ(runScript("u 10 5\nq\n"), crlf({"-u 10 5", "      ^ Error", "-q"}));
  EXPECT_EQ(runScript("e 0 123\nq\n"), crlf({"-e 0 123", "       ^ Error", "-q"}));
}

TEST(SessionTest, AssemblePromptsEchoesAndMarksErrors) {
  std::string out = runScript("a0\nmov ax,1\nfoo\nmov al,bx\n   \nq\n");
  // The assembler's prompt is ten characters wide, so "foo" is marked at column 10 and the "bx" of
  // "mov al,bx" at 10 + 7 = 17. A rejected line leaves the address at 0003, and a line of blanks
  // ends assembly.
  EXPECT_EQ(out, crlf({"-a0", "0B3C:0000 mov ax,1", "0B3C:0003 foo", "          ^ Error",
                       "0B3C:0003 mov al,bx", "                 ^ Error", "0B3C:0003    ", "-q"}));
}

TEST(SessionTest, LinesOfTabsOrCommentsAssembleNothingAndStayInAssembly) {
  std::string out = runScript("a0\nnop\n\t\n \t \n; note\nnop\n\nu0 l2\nq\n");
  // A tab makes the difference: lines holding one prompt again at the same address, while the
  // empty line after the second NOP returns to the command prompt.
  EXPECT_EQ(out, crlf({"-a0", "0B3C:0000 nop", "0B3C:0001 \t", "0B3C:0001  \t ", "0B3C:0001 ; note",
                       "0B3C:0001 nop", "0B3C:0002 ", "-u0 l2", "0B3C:0000 90            NOP",
                       "0B3C:0001 90            NOP", "-q"}));
}

TEST(SessionTest, AssembleContinuesWhereItStoppedAndStartsAt100) {
  std::string out = runScript("a\nnop\n\na\nnop\n\na 10\n\nq\n");
  // The first "a" begins at 0100, and the next one without an address goes on at 0101. An explicit
  // address is taken over even if nothing is assembled there.
  EXPECT_EQ(out, crlf({"-a", "0B3C:0100 nop", "0B3C:0101 ", "-a", "0B3C:0101 nop", "0B3C:0102 ",
                       "-a 10", "0B3C:0010 ", "-q"}));
}

TEST(SessionTest, ListingLinesHaveTheContractShape) {
  std::string out = runScript(
      "a0\n"
      "mov ax,1\n"
      "REPZ MOVSB\n"
      "mov ax,es:[bx]\n"
      "es:\n"
      "mov ax,[bx]\n"
      "rep\n"
      "lock\n"
      "db 1,2,'ab'\n"
      "dw 1234,5\n"
      "mov word ptr [bx+si+1234],5678\n"
      "jmp 0\n"
      "call far [bx]\n"
      "add bx,-2\n"
      "\n"
      "u0 l22\n"
      "q\n");
  // The bytes start at column 10 and have room for seven, so the instruction text starts at column
  // 24. "jmp 0" at 001B ends at 001D and therefore needs a displacement of -1D, the byte E3. The
  // length 22 is hexadecimal and takes in the last instruction, which ends at 0021.
  EXPECT_EQ(blockAfter(out, "-u"), (std::vector<std::string>{
                                       "0B3C:0000 B80100        MOV     AX,0001",
                                       "0B3C:0003 F3A4          REPZ MOVSB",
                                       "0B3C:0005 268B07        MOV     AX,ES:[BX]",
                                       "0B3C:0008 26            ES:",
                                       "0B3C:0009 8B07          MOV     AX,[BX]",
                                       "0B3C:000B F3            REPZ",
                                       "0B3C:000C F0            LOCK",
                                       "0B3C:000D 01026162      DB      01,02,61,62",
                                       "0B3C:0011 34120500      DW      1234,0005",
                                       "0B3C:0015 C78034127856  MOV     WORD PTR [BX+SI+1234],5678",
                                       "0B3C:001B EBE3          JMP     0000",
                                       "0B3C:001D FF1F          CALL    FAR [BX]",
                                       "0B3C:001F 83C3FE        ADD     BX,-02",
                                   }));
}

TEST(SessionTest, OneSourceLineGivesOneListingLine) {
  // Prefixes alone, prefixes with their instruction and a DB that decodes as
  // an instruction are each listed as they were assembled.
  std::string out = runScript(
      "a0\nes:\nlock\nrepnz scasb\nlock es: inc word ptr [bx]\n"
      "db b8,01,00\ndb 26\nnop\n\nu0\nq\n");
  std::vector<std::string> block = blockAfter(out, "-u0");
  ASSERT_EQ(block.size(), 32u);
  EXPECT_EQ(block[0], "0B3C:0000 26            ES:");
  EXPECT_EQ(block[1], "0B3C:0001 F0            LOCK");
  EXPECT_EQ(block[2], "0B3C:0002 F2AE          REPNZ SCASB");
  EXPECT_EQ(block[3], "0B3C:0004 F026FF07      LOCK INC WORD PTR ES:[BX]");
  // B8 01 00 would decode as MOV AX,0001; the record of the assembled line keeps it a DB.
  EXPECT_EQ(block[4], "0B3C:0008 B80100        DB      B8,01,00");
  EXPECT_EQ(block[5], "0B3C:000B 26            DB      26");
  EXPECT_EQ(block[6], "0B3C:000C 90            NOP");
  // Behind the assembled items lies zeroed memory, and 00 00 decodes as this ADD. Such lines fill
  // the listing up to its 32 entries.
  EXPECT_EQ(block[7], "0B3C:000D 0000          ADD     [BX+SI],AL");
}

TEST(SessionTest, UnassembleListsThirtyTwoInstructionsAndContinues) {
  std::string script = "a0\n";
  // Forty instructions alternate between three bytes and one, four bytes a pair, so the program
  // ends at 0050.
  for (int i = 0; i < 40; ++i) script += i % 2 ? "nop\n" : "mov ax,1\n";
  script += "\nu0\nu\nu\nq\n";
  std::string out = runScript(script);
  std::vector<std::string> lines = linesOf(out);
  std::vector<std::string> first, second;
  int page = 0;
  for (const std::string& line : lines) {
    if (line.rfind("-u", 0) == 0) {
      ++page;
      continue;
    }
    if (page == 1) first.push_back(line);
    if (page == 2) second.push_back(line);
  }
  // Page one holds 16 pairs, or 40 hex bytes. Page two has the remaining 8 instructions up to 0050
  // and then 24 two-byte ADDs, which take 30 hex bytes, so page three must start at 0080.
  ASSERT_EQ(first.size(), 32u);
  ASSERT_EQ(second.size(), 32u);
  EXPECT_EQ(first.front(), "0B3C:0000 B80100        MOV     AX,0001");
  EXPECT_EQ(first.back(), "0B3C:003F 90            NOP");
  EXPECT_EQ(second.front(), "0B3C:0040 B80100        MOV     AX,0001");
  EXPECT_EQ(second[8], "0B3C:0050 0000          ADD     [BX+SI],AL");
  // The third page continues after the second.
  EXPECT_EQ(blockAfter(out.substr(out.rfind("-u\r\n")), "-u").front().substr(0, 9), "0B3C:0080");
}

TEST(SessionTest, UnassembleRanges) {
  std::string program = "a0\nmov ax,1\nnop\nint 21\nnop\n\n";
  auto offsets = [&](const std::string& command) {
    std::vector<std::string> got;
    std::string out = runScript(program + command + "\nq\n");
    for (const std::string& line : blockAfter(out, "-" + command)) {
      // Cuts out the four offset digits that follow the five characters of "0B3C:".
      got.push_back(line.substr(5, 4));
    }
    return got;
  };
  using V = std::vector<std::string>;
  // A length counts bytes, while a second address is itself included: "l4" and an end of 3 both
  // reach the NOP at 0003, and "l 3" stops after the MOV. An instruction belongs to the range if
  // its first byte does.
  EXPECT_EQ(offsets("u0 l4"), (V{"0000", "0003"}));
  EXPECT_EQ(offsets("u 0 L 3"), (V{"0000"}));
  EXPECT_EQ(offsets("U0 3"), (V{"0000", "0003"}));
  EXPECT_EQ(offsets("u 3 4"), (V{"0003", "0004"}));
  EXPECT_EQ(offsets("u 0b3c:3 l1"), (V{"0003"}));
  EXPECT_EQ(offsets("u cs:4 6"), (V{"0004", "0006"}));
  // Without an address, a range continues from where the last listing stopped.
  std::string out = runScript(program + "u0 l3\nu l2\nq\n");
  EXPECT_EQ(blockAfter(out, "-u l2").front().substr(5, 4), "0003");
}

TEST(SessionTest, UndecodableBytesListAsDb) {
  std::string out = runScript("e 0 d6 60 ff ff f3\nu0 l5\nq\n");
  // FF FF is no instruction, so only its first byte becomes a DB and decoding starts again at the
  // next one. There FF F3 is the two-byte form of PUSH BX; LONG records that it is not the short
  // one.
  EXPECT_EQ(blockAfter(out, "-u"), (std::vector<std::string>{
                                       "0B3C:0000 D6            DB      D6",
                                       "0B3C:0001 60            DB      60",
                                       "0B3C:0002 FF            DB      FF",
                                       "0B3C:0003 FFF3          PUSH    LONG BX",
                                   }));
}

TEST(SessionTest, LongestPrefixedInstructionsDecodeInMemory) {
  // Three prefixes and a six-byte instruction take nine bytes: prefixes go
  // alone until the rest fits the byte column.
  std::string out = runScript("e 0 f0 f3 26 c7 80 34 12 78 56\nu0 l9\nq\n");
  // The last seven bytes fill the byte column completely, which is why no blank stands before MOV.
  EXPECT_EQ(blockAfter(out, "-u"),
            (std::vector<std::string>{
                "0B3C:0000 F0            LOCK",
                "0B3C:0001 F3            REPZ",
                "0B3C:0002 26C78034127856MOV     WORD PTR ES:[BX+SI+1234],5678",
            }));
}

TEST(SessionTest, DecodingStopsAtAnAssembledItem) {
  // B8 at 0 would take the next two bytes, but an item was assembled at 1.
  std::string out = runScript("e 0 b8\na1\nnop\nnop\n\nu0 l3\nq\n");
  EXPECT_EQ(blockAfter(out, "-u"), (std::vector<std::string>{
                                       "0B3C:0000 B8            DB      B8",
                                       "0B3C:0001 90            NOP",
                                       "0B3C:0002 90            NOP",
                                   }));
}

TEST(SessionTest, EnteredBytesReplaceAssembledItems) {
  std::string out = runScript("a0\ndb 1,2,3\n\ne 1 90\nu0 l3\nq\n");
  std::vector<std::string> block = blockAfter(out, "-u");
  ASSERT_FALSE(block.empty());
  // Entering one byte drops the whole DB it hits, so the memory is decoded anew. 01 90 takes a
  // 16-bit displacement, 03 00, reaching one byte past the assembled three. LONG is shown because
  // 0003 would have fitted a byte.
  EXPECT_EQ(block[0], "0B3C:0000 01900300      ADD     [BX+SI+LONG 0003],DX");
}

TEST(SessionTest, LongLinesAreListedInPiecesOfSevenBytes) {
  std::string out = runScript(
      "a0\ndb 'Hello, world!',0d,0a,'$'\nlock es: cs: mov word ptr [bx+si+1234],5678\n"
      "dw 1,2,3,4,5\nes: cs: ss: ds: es: cs: ss: ds:\nnop\n\nu0 l2c\nq\n");
  // The 16 bytes of the string split into 7, 7 and 2. A DW line stops at three words, since a
  // seventh byte would cut a word in half. The nine-byte instruction gives up its first two
  // prefixes so that the other seven bytes fit on one line.
  EXPECT_EQ(blockAfter(out, "-u"),
            (std::vector<std::string>{
                "0B3C:0000 48656C6C6F2C20DB      48,65,6C,6C,6F,2C,20",
                "0B3C:0007 776F726C64210DDB      77,6F,72,6C,64,21,0D",
                "0B3C:000E 0A24          DB      0A,24",
                "0B3C:0010 F026          LOCK ES:",
                "0B3C:0012 2EC78034127856MOV     WORD PTR CS:[BX+SI+1234],5678",
                "0B3C:0019 010002000300  DW      0001,0002,0003",
                "0B3C:001F 04000500      DW      0004,0005",
                "0B3C:0023 262E363E262E36ES: CS: SS: DS: ES: CS: SS:",
                "0B3C:002A 3E            DS:",
                "0B3C:002B 90            NOP",
            }));
}

TEST(SessionTest, LinesRunningPastTheSegmentAreRejected) {
  std::string out = runScript("a fffe\nmov ax,1\nnop\nnop\nnop\n\nq\n");
  // Three bytes from FFFE would pass the end of the segment, so the line is refused and the
  // address stays. One-byte NOPs still fit at FFFE and FFFF, after which the offset wraps to 0000.
  EXPECT_EQ(out, crlf({"-a fffe", "0B3C:FFFE mov ax,1", "          ^ Error", "0B3C:FFFE nop",
                       "0B3C:FFFF nop", "0B3C:0000 nop", "0B3C:0001 ", "-q"}));
}

TEST(SessionTest, AssemblingInASegmentMakesJumpsIntoItNear) {
  std::string out = runScript(
      "a 1000:100\njmp 1000:182\njmp 1000:102\ncall 1000:182\njmp far 1000:182\n"
      "jmp 2000:182\n\na\njz 1000:100\n\na 200\njmp 1000:300\njmp 0b3c:300\n\n"
      "e 300 ea 00 03 3c 0b\nu300 l5\nq\n");
  // The prompts show the sizes: three bytes for a near jump, two for a short one, and five for one
  // written FAR or leading to another segment.
  EXPECT_EQ(blockAfter(out, "-a 1000:100"),
            (std::vector<std::string>{"1000:0100 jmp 1000:182", "1000:0103 jmp 1000:102",
                                      "1000:0105 call 1000:182", "1000:0108 jmp far 1000:182",
                                      "1000:010D jmp 2000:182", "1000:0112 "}));
  // Without an address "a" goes on in the same segment; with one it takes
  // that address's segment, the session's own when none is written.
  EXPECT_NE(out.find("\r\n-a\r\n1000:0112 jz 1000:100\r\n1000:0114 \r\n"), std::string::npos)
      << out;
  EXPECT_EQ(
      blockAfter(out, "-a 200"),
      (std::vector<std::string>{"0B3C:0200 jmp 1000:300", "0B3C:0205 jmp 0b3c:300", "0B3C:0208 "}));
  std::string dump = runScript(
      "a 1000:100\njmp 1000:182\njmp 1000:102\ncall 1000:182\njmp far 1000:182\n"
      "jmp 2000:182\njz 1000:100\n\nd1000:100 l14\nd100 l4\nq\n");
  // The displacements count from the next instruction: E9 7F 00 at 0100 leads to 0103 + 7F = 0182,
  // EB FD at 0103 to 0105 - 3 = 0102, and 74 EC at 0112 to 0114 - 14 = 0100.
  EXPECT_EQ(blockAfter(dump, "-d1000:100 l14"),
            (std::vector<std::string>{
                "1000:0100  E9 7F 00 EB FD E8 7A 00-EA 82 01 00 10 EA 82 01   ......z.........",
                "1000:0110  00 20 74 EC                                       . t."}));
  // Memory is 1 MiB: segment 1000 is not the session's own.
  EXPECT_EQ(blockAfter(dump, "-d100 l4"),
            (std::vector<std::string>{"0B3C:0100  00 00 00 00" + std::string(39, ' ') + "...."}));
  // A far jump into the session's own segment lists with FAR, so that the
  // listing assembles to the same five bytes.
  EXPECT_EQ(blockAfter(out, "-u300 l5"),
            (std::vector<std::string>{"0B3C:0300 EA00033C0B    JMP     FAR 0B3C:0300"}));
  // Listed in another segment: FAR into that segment and into the start-up
  // segment, where "a" assembles by default; none into a third one.
  const std::string far =
      runScript("e 1000:100 ea 00 01 3c 0b ea 00 02 00 10 ea 00 01 00 20\nu 1000:100 le\nq\n");
  EXPECT_EQ(blockAfter(far, "-u 1000:100 le"),
            (std::vector<std::string>{"1000:0100 EA00013C0B    JMP     FAR 0B3C:0100",
                                      "1000:0105 EA00020010    JMP     FAR 1000:0200",
                                      "1000:010A EA00010020    JMP     2000:0100"}));
}

TEST(SessionTest, ListingReassemblesToTheSameBytes) {
  const char* program =
      "mov ax,1\nrepz movsb\nmov ax,es:[bx]\nes:\nlock\ndb 1,2,'ab'\ndw 1234\n"
      "mov word ptr [bx+si+1234],5678\njmp 0\njmp near 20\ncall far [bx]\nadd bx,-2\n"
      "jmp 1234:5678\nin al,dx\nout 21,ax\nesc 3f,[bx]\naam\nxchg al,bl\nlea si,[bp+di-4]\n"
      "shl byte ptr [di],cl\nint 3\nint 21\nret 2\nloopnz 0\nmov [0100],al\n";
  std::string first = runScript(std::string("a0\n") + program + "\nu0 l50\nd0 l50\nq\n");
  std::string again = "a0\n";
  // From column 24 on a listing line is source text, so the listing can be fed back to "a". This
  // breaks if the listing's columns move.
  for (const std::string& line : blockAfter(first, "-u")) again += line.substr(24) + "\n";
  std::string second = runScript(again + "\nd0 l50\nq\n");
  // The memory dumps are compared rather than the listings, so two different encodings that happen
  // to list alike would still be caught.
  EXPECT_EQ(blockAfter(second, "-d"), blockAfter(first, "-d"));
  EXPECT_EQ(second.find("Error"), std::string::npos) << again;
}

TEST(SessionTest, DumpShowsHexAndText) {
  std::string out = runScript("e 0 'Hi' 0 7f 41\nd0 l12\nd 5 l 3\nd l2\nq\n");
  std::vector<std::string> block = blockAfter(out, "-d0");
  ASSERT_EQ(block.size(), 2u);
  EXPECT_EQ(block[0],
            "0B3C:0000  48 69 00 7F 41 00 00 00-00 00 00 00 00 00 00 00   Hi..A...........");
  // A partial line keeps every byte and character in its column.
  EXPECT_EQ(block[1], "0B3C:0010  00 00" + std::string(45, ' ') + "..");
  EXPECT_EQ(blockAfter(out, "-d 5"),
            (std::vector<std::string>{"0B3C:0005" + std::string(17, ' ') + "00 00 00" +
                                      std::string(32, ' ') + "..."}));
  // Without an address, "d" continues after the last byte shown.
  EXPECT_EQ(blockAfter(out, "-d l2").front().substr(0, 40),
            "0B3C:0008" + std::string(26, ' ') + "00 00");
}

TEST(SessionTest, HelpListsTheCommands) {
  std::vector<std::string> block = blockAfter(runScript("?\nq\n"), "-?");
  ASSERT_EQ(block.size(), 20u);
  EXPECT_EQ(block[0], "assemble     A [address]");
  EXPECT_EQ(block[5], "go           G [=address] [addresses]");
  EXPECT_EQ(block[8], "load         L [address]");
  EXPECT_EQ(block[10], "name         N [pathname] [arglist]");
  EXPECT_EQ(block[14], "register     R [register]");
  EXPECT_EQ(block[16], "trace        T [=address] [number]");
  EXPECT_EQ(block[17], "unassemble   U [range]");
  EXPECT_EQ(block[18], "write        W [address]");
}

// "e" without a list reads keys from the input, as DEBUG does (the sessions
// recorded from DEBUG in realdebug_test.cpp hold the details): with LF line
// ends a LF is Enter, and nothing is left over from the command's line end.
TEST(SessionTest, EnterWithoutListTakesTheKeysFromTheInput) {
  struct Case {
    const char* script;
    std::string out;
  };
  const Case cases[] = {
      {"e 10\n41 'BC' 0\nd 10 l4\nq\n",
       "-e 10\r\n0B3C:0010  00.41   00.'\b \bBC'\b \b   00.0\r\r\n-d 10 l4\r\n"
       "0B3C:0010  41 BC 00 00" +
           std::string(39, ' ') + "A...\r\n-q\r\n"},
      {"e 10\n\ne 11\n-\nq\n",
       "-e 10\r\n0B3C:0010  00.\r\r\n-e 11\r\n0B3C:0011  00.-\r\n0B3C:0010  00.\r\r\n-q\r\n"},
      // The input ends: as Enter, and the session ends.
      {"e 10\n5", "-e 10\r\n0B3C:0010  00.5\r\n-\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(runScript(c.script), c.out) << c.script;
  std::istringstream in("e 10\n7\nq\n");
  std::ostringstream out;
  Session session(in, out);
  session.run();
  // Looks at the memory itself, because the output does not show whether the single digit was
  // stored.
  EXPECT_EQ(session.memory().read8(kStartSegment, 0x10), 0x07);
}

TEST(SessionTest, InteractiveSessionLeavesTheEchoToTheTerminal) {
  // With the second argument true neither the typed text nor its line ends appear in the output;
  // only the prompts are left.
  EXPECT_EQ(runScript("a0\nnop\n\nq\n", true), "-0B3C:0000 0B3C:0001 -");
}

TEST(SessionTest, DosEndOfFileMarkEndsTheInput) {
  EXPECT_EQ(runScript("q1\n\x1A\nq\n"), "-q1\r\n");
  // The mark acts as the end of the input: a last prompt is closed with a line end, and the "q"
  // behind it is never read.
  EXPECT_EQ(runScript("x\n\x1A\nq\n"), "-x\r\n ^ Error\r\n-\r\n");
}

// Runs a script under a limit on instructions, so that a program that loops for ever still ends
// the test.
std::string runLimited(const std::string& script, uint64_t limit) {
  std::istringstream in(script);
  std::ostringstream out;
  Session session(in, out);
  session.setStepLimit(limit);
  session.run();
  return out.str();
}

// The two register lines and the instruction line of "r".
std::vector<std::string> registerLines(const std::string& ax, const std::string& ip,
                                       const std::string& flags, const std::string& listing) {
  // Fits only states in which everything but AX, IP and the flags has its start-up value. The
  // blanks at the line ends are part of what "r" prints.
  return {"AX=" + ax + "  BX=0000  CX=0000  DX=0000  SP=FFEE  BP=0000  SI=0000  DI=0000  ",
          "DS=0B3C  ES=0B3C  SS=0B3C  CS=0B3C  IP=" + ip + "   " + flags + " ", listing};
}

std::string padded(std::string line) {
  // 67 is the column at which the memory note starts in session_run.cpp, so the two must change
  // together. A longer line would be cut.
  line.resize(67, ' ');
  return line;
}

TEST(SessionRunTest, StartUpRegistersAreDebugs) {
  // Nothing has run yet, so no program segment is laid and DS:0000 still reads 00. After a run the
  // same note would show the PSP's first byte.
  EXPECT_EQ(blockAfter(runScript("r\nq\n"), "-r"),
            registerLines("0000", "0100", "NV UP DI PL NZ NA PO NC",
                          padded("0B3C:0100 0000          ADD     [BX+SI],AL") + "DS:0000=00"));
}

TEST(SessionRunTest, RegisterCommandsShowAndChange) {
  struct RCase {
    const char* script;
    std::vector<std::string> block;  // after the last command's echo
  };
  const RCase rcases[] = {
      {"r ax\n1234\nr ax\n\nq\n", {"AX 1234", ":"}},
      {"r ip\n200\nr pc\n\nq\n", {"IP 0200", ":"}},
      {"r cs\n1000\nr cs\n\nq\n", {"CS 1000", ":"}},
      {"r xx\nq\n", {"BR Error"}},
      {"r bx\nzz\nq\n", {"BX 0000", ":zz", " ^ Error"}},
      {"r f\nov dn ei ng zr ac pe cy\nr f\n\nq\n", {"OV DN EI NG ZR AC PE CY -"}},
      {"r f\nxx\nq\n", {"NV UP DI PL NZ NA PO NC -xx", "BF Error"}},
  };
  for (const RCase& c : rcases) {
    std::vector<std::string> lines = linesOf(runScript(c.script));
    // From the last "-r" echo on, without the final "-q".
    size_t last = 0;
    // Each script changes a register and asks again, so the last "-r" echo is the one whose output
    // tells whether the change was kept. The final "-q" is left off.
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind("-r", 0) == 0) last = i;
    }
    std::vector<std::string> block(lines.begin() + static_cast<long>(last) + 1, lines.end() - 1);
    // The echo of the value follows the prompt on the same line.
    std::vector<std::string> want = c.block;
    if (want.size() >= 2 && want[1] == ":") want[1] = ":", block.resize(2);
    EXPECT_EQ(block, want) << c.script;
  }
}

TEST(SessionRunTest, TraceRunsOneIterationOfARepeatedString) {
  const std::string out = runScript("a\nmov cx,2\nrep stosb\nnop\n\nt\nt\nt\nt\nq\n");
  std::vector<std::string> cx;
  for (const std::string& line : linesOf(out)) {
    // Each entry of the register line is nine columns wide, so CX starts at 2 * 9 = 18 and DI at 7
    // * 9 = 63.
    if (line.rfind("AX=", 0) == 0) cx.push_back(line.substr(18, 7) + line.substr(63, 7));
  }
  EXPECT_EQ(cx, (std::vector<std::string>{"CX=0002DI=0000", "CX=0001DI=0001", "CX=0000DI=0002",
                                          "CX=0000DI=0002"}));
  EXPECT_NE(out.find("IP=0103"), std::string::npos);
  // The fourth trace has to run the NOP at 0105 to reach 0106. The iteration that brings CX to 0
  // therefore also moves IP past the string instruction.
  EXPECT_NE(out.find("IP=0106"), std::string::npos);
}

TEST(SessionRunTest, ProceedRunsCallsLoopsAndRepeatsWhole) {
  const std::string out = runScript(
      "a\nmov cx,3\ncall 10b\nloop 103\nrep stosb\nhlt\ninc ax\nret\n\n"
      "p\np\np\np\nq\n");
  std::vector<std::string> state;
  for (const std::string& line : linesOf(out)) {
    if (line.rfind("AX=", 0) == 0) state.push_back(line.substr(0, 7) + line.substr(18, 7));
    // The DS line follows its AX line, so it completes the entry just added; IP is its fifth
    // entry, at column 36.
    if (line.rfind("DS=", 0) == 0) state.back() += line.substr(36, 7);
  }
  // The first call brings AX to 1. Proceeding over LOOP at 0106 runs the two remaining rounds,
  // each calling 010B again, so AX ends at 3 and CX at 0. The repeated store then has nothing left
  // to do and only moves IP to 010A.
  EXPECT_EQ(state, (std::vector<std::string>{"AX=0000CX=0003IP=0103", "AX=0001CX=0003IP=0106",
                                             "AX=0003CX=0000IP=0108", "AX=0003CX=0000IP=010A"}));
}

TEST(SessionRunTest, GoStopsAndSaysWhy) {
  struct GCase {
    const char* script;
    const char* line;  // the line before the registers, or the last line
  };
  const GCase gcases[] = {
      {"a\nmov ax,1\nhlt\n\ng\nq\n", "AX=0001  BX=0000"},
      {"a\nmov ax,1\nret\n\ng\nq\n", "\nProgram terminated normally"},
      {"a\nmov ah,9\nint 21\n\ng\nq\n", "INT 21 has no handler"},
      {"a\nmov bl,0\ndiv bl\n\ng\nq\n", "Divide error: INT 00 has no handler"},
      {"a\njmp 100\n\ng\nq\n", "Stopped after 1000 instructions"},
      {"a\ninc ax\ninc ax\ninc ax\nhlt\n\ng 102\nq\n", "AX=0002  BX=0000"},
      {"a\ninc ax\ninc ax\ninc ax\nhlt\n\ng =101 cs:103\nq\n", "AX=0002  BX=0000"},
      {"a\ninc ax\ninc ax\ninc ax\nhlt\n\ng =101 0b3c:0103 0b3c:0102\nq\n", "AX=0001  BX=0000"},
  };
  for (const GCase& c : gcases) {
    const std::vector<std::string> block = blockAfter(runLimited(c.script, 1000), "-g");
    ASSERT_FALSE(block.empty()) << c.script;
    std::string text;
    for (const std::string& line : block) text += (text.empty() ? "" : "\n") + line;
    // The joining above adds no separator while the text is empty, so a leading empty line is
    // lost. It is put back here, because the message about a normal end comes after one.
    if (block[0].empty()) text = "\n" + text;
    EXPECT_EQ(text.substr(0, std::string(c.line).size()), c.line) << c.script;
  }
}

// A program ends when it runs INT 20 or INT 21 function 00 or 4C, never by
// where IP and SP stand. The first run lays a PSP at the start-up CS:0000, as
// DEBUG always has one, so a return to the start-up 0000 runs its INT 20;
// bytes a command wrote there stay, and run when the return leads to them.
TEST(SessionRunTest, TheProgramEndsByWhatItRuns) {
  struct Case {
    const char* script;
    const char* shown;  // found in the output
  };
  const Case cases[] = {
      // Code at 0 and a frame at FFF0: it traces, and runs into its own INT 20.
      {"e 0 90 90 90\nr sp\nfff0\nr ip\n0\nt\nq\n",
       "-t\r\nAX=0000  BX=0000  CX=0000  DX=0000  SP=FFF0  BP=0000  SI=0000  DI=0000  \r\n"
       "DS=0B3C  ES=0B3C  SS=0B3C  CS=0B3C  IP=0001"},
      {"a0\ninc ax\nint 20\n\nr sp\nfff0\nr ip\n0\ng\nq\n",
       "-g\r\n\r\nProgram terminated normally\r\n-q"},
      {"a\nmov ax,1\nret\n\ng\nq\n", "-g\r\n\r\nProgram terminated normally\r\n-q"},
      {"a\nmov ah,4c\nint 21\n\ng\nq\n", "-g\r\n\r\nProgram terminated normally\r\n-q"},
      {"a\nmov ah,0\nint 21\n\nt 2\nq\n", "\r\n\r\nProgram terminated normally\r\n-q"},
      // The PSP laid at the first run, around what e wrote, and not again.
      {"e 1 55\na\nhlt\n\ng\nd 0 l4\n", "-d 0 l4\r\n0B3C:0000  CD 55 00 A0   "},
      {"a\nhlt\n\nf 0 ff 0\ng\nd 0 l4\n", "-d 0 l4\r\n0B3C:0000  00 00 00 00   "},
      {"a\nhlt\n\ng\nf 0 l2 0\ng =100\nd 0 l4\n", "-d 0 l4\r\n0B3C:0000  00 00 00 A0   "},
      // A return to 0000 runs what a overwrote the PSP with.
      {"a0\ninc ax\nhlt\n\na 100\nret\n\ng =100\nq\n", "-g =100\r\nAX=0001  "},
  };
  for (const Case& c : cases) {
    const std::string out = runLimited(c.script, 1000);
    EXPECT_NE(out.find(c.shown), std::string::npos) << c.script << out;
  }
}

TEST(SessionRunTest, AfterTheProgramEndsTheRegistersStartOver) {
  const std::string out = runScript("a\nmov ax,1\nret\n\ng\nr\nq\n");
  // Only the registers go back to the start. The program is still in memory, so it can be run
  // again with "g".
  EXPECT_EQ(blockAfter(out, "-r"),
            registerLines("0000", "0100", "NV UP DI PL NZ NA PO NC",
                          padded("0B3C:0100 B80100        MOV     AX,0001")));
}

TEST(SessionRunTest, TheInstructionLineShowsItsMemoryOperand) {
  const std::string out = runScript(
      "e 20 34 12\ne ss:10 77\nr es\n1000\na\nmov ax,[bx+si+20]\nes:\nmov al,[bp+10]\n\n"
      "r\nr ip\n103\nr\nq\n");
  const std::vector<std::string> lines = linesOf(out);
  std::vector<std::string> listed;
  for (const std::string& l : lines) {
    // The length tells listing lines from the assembler's echoes, which also start with an address
    // but are shorter than 31 characters here.
    if (l.rfind("0B3C:01", 0) == 0 && l.size() > 30) listed.push_back(l);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        padded("0B3C:0100 8B4020        MOV     AX,[BX+SI+20]") + "DS:0020=1234",
                        padded("0B3C:0103 26            ES:"),
                        padded("0B3C:0104 8A4610        MOV     AL,[BP+10]") + "ES:0010=00"}));
}

TEST(SessionRunTest, MemoryCommands) {
  struct MCase {
    const char* command;
    std::vector<std::string> block;
  };
  const char* setup = "f 200 l8 41 42\ne 300 41 42 41 43\n";
  const MCase mcases[] = {
      {"d 200 l10",
       {"0B3C:0200  41 42 41 42 41 42 41 42-00 00 00 00 00 00 00 00   ABABABAB........"}},
      {"c 200 l4 300", {"0B3C:0203  42  43  0B3C:0303"}},
      {"s 200 l8 42 41", {"0B3C:0201", "0B3C:0203", "0B3C:0205"}},
      {"s 200 l8 'BA'", {"0B3C:0201", "0B3C:0203", "0B3C:0205"}},
      {"h 5 7", {"000C  FFFE"}},
      {"i 60", {"FF"}},
      {"o 61 4", {"OUT 0061,04"}},
      {"f 300 l8", {" ^ Error"}},
  };
  for (const MCase& c : mcases) {
    const std::string out = runScript(std::string(setup) + c.command + "\nq\n");
    std::vector<std::string> block = blockAfter(out, std::string("-") + c.command);
    if (!c.block.empty() && c.block[0] == " ^ Error") {
      ASSERT_EQ(block.size(), 1u) << c.command;
      // For a missing fill list only the error itself is checked, by its last letter, and not the
      // caret's column.
      EXPECT_EQ(block[0].back(), 'r') << c.command;
      continue;
    }
    EXPECT_EQ(block, c.block) << c.command;
  }
  // m copies through a buffer: an overlapping move keeps the bytes it moves.
  EXPECT_EQ(
      blockAfter(runScript("e 200 1 2 3 4\nm 200 l4 201\nd 200 l5\nq\n"), "-d"),
      (std::vector<std::string>{"0B3C:0200  01 01 02 03 04" + std::string(36, ' ') + "....."}));
}

TEST(SessionRunTest, AddressesTakeSegments) {
  const std::string out = runScript(
      "e 1234:10 41 42\nd 1234:10 l2\nr ds\n1234\nd 10 l2\nd ds:10 l2\na 2000:0\nnop\n\n"
      "u 2000:0 l1\nr cs\n2000\nu 0 l1\nq\n");
  EXPECT_EQ(blockAfter(out, "-d 1234:10"),
            (std::vector<std::string>{"1234:0010  41 42" + std::string(45, ' ') + "AB"}));
  // Without a segment "d" goes by DS, which was set to 1234, while "u" goes by CS, set to 2000
  // further on. Equal blocks prove that both forms reach the same memory.
  EXPECT_EQ(blockAfter(out, "-d 10"), blockAfter(out, "-d 1234:10"));
  EXPECT_EQ(blockAfter(out, "-d ds:10"), blockAfter(out, "-d 1234:10"));
  EXPECT_EQ(blockAfter(out, "-u 2000:0"),
            (std::vector<std::string>{"2000:0000 90            NOP"}));
  EXPECT_EQ(blockAfter(out, "-u 0"), blockAfter(out, "-u 2000:0"));
  EXPECT_NE(out.find("2000:0000 nop"), std::string::npos);
}

TEST(SessionRunTest, CtrlCStopsARunningProgramAndShowsTheRegisters) {
  std::istringstream in("a\njmp 100\n\ng\nq\n");
  std::ostringstream out;
  Session session(in, out);
  // Pressed until the run notices: the first may come before g watches the
  // key, so outside the run a handler of the test's own takes it.
  struct sigaction ignore {
  }, saved{};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = [](int) {};
  sigaction(SIGINT, &ignore, &saved);
  std::atomic<bool> done{false};
  std::thread presser([&] {
    while (!done) {
      std::raise(SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  session.run();
  // The presser must be stopped and joined before the old handler comes back, or a late signal
  // could end the whole test program.
  done = true;
  presser.join();
  sigaction(SIGINT, &saved, nullptr);
  const std::vector<std::string> block = blockAfter(out.str(), "-g");
  // The four lines are the "^C", the two register lines and the instruction. The input is a string
  // stream, so the session writes the "^C" itself.
  ASSERT_EQ(block.size(), 4u) << out.str();
  EXPECT_EQ(block[0], "^C");
  EXPECT_EQ(block[1].substr(0, 3), "AX=");
  EXPECT_EQ(block[3].substr(0, 30), "0B3C:0100 EBFE          JMP   ");
}

TEST(SessionTest, RepeatedStoreOverItsOwnPrefixRunsToTheEndUnderGoButNotStepByStep) {
  // REP STOSB at 0100 stores 90 (NOP) over its own F3 first. g runs it as
  // the 8086 does, to CX=0; t stops after each store, and the next t reads
  // the bytes again, as the chip does after its single-step trap.
  const std::string setUp = "e100 f3 aa\nr di\n100\nr cx\n10\nr ax\n90\n";
  const std::string go = runScript(setUp + "g=100 102\nd100 l11\nq\n");
  // Sixteen stores, 10 hex, go from 0100 to 010F and leave DI at 0110. The 00 at 0110 shows that
  // there was not one store too many.
  EXPECT_NE(go.find("CX=0000  DX=0000  SP=FFEE  BP=0000  SI=0000  DI=0110"), std::string::npos)
      << go;
  EXPECT_NE(go.find("0B3C:0110  00 "), std::string::npos) << go;
  EXPECT_NE(go.find("0B3C:0100  90 90 90 90 90 90 90 90-90 90 90 90 90 90 90 90"),
            std::string::npos)
      << go;
  const std::string steps = runScript(setUp + "t=100\nt\nq\n");
  EXPECT_NE(steps.find("CX=000F  DX=0000  SP=FFEE  BP=0000  SI=0000  DI=0101"), std::string::npos)
      << steps;
  // The second trace finds a NOP at 0100, so IP moves on by one and the string instruction is not
  // resumed.
  EXPECT_NE(steps.find("IP=0101"), std::string::npos) << steps;
}

TEST(SessionTest, ALevelLineSetsTheAssemblersLevelAndUListsAtTheHighestNamed) {
  // .186 lets the 80186's instructions in from its line on; .8086 takes them
  // away again for the assembler, while u keeps listing at 186.
  const std::string out =
      runScript("a100\npush 1234\n.186\npush 1234\n.8086\npusha\n\nu100 l3\nq\n");
  // A level line takes up no memory, so the prompt repeats its address. The first PUSH is refused
  // under its operand, at 10 + 5 = 15, while PUSHA is refused as a whole, at column 10.
  EXPECT_EQ(out,
            crlf({"-a100", "0B3C:0100 push 1234", "               ^ Error", "0B3C:0100 .186",
                  "0B3C:0100 push 1234", "0B3C:0103 .8086", "0B3C:0103 pusha", "          ^ Error",
                  "0B3C:0103 ", "-u100 l3", "0B3C:0100 683412        PUSH    1234", "-q"}));
  // The same typed at a terminal, line by line.
  const std::string typed = runScript("a100\n.186\nleave\n\nu100 l1\nq\n", true);
  EXPECT_NE(typed.find("0B3C:0100 C9            LEAVE"), std::string::npos) << typed;
}

TEST(SessionTest, TheLevelGivenToTheSessionIsTheAssemblersAndTheListings) {
  std::istringstream in("a100\nenter 8,0\n\nu100 l4\nq\n");
  std::ostringstream out;
  Session session(in, out);
  // The level is set before run(), so ENTER is accepted without a .186 line.
  session.setLevel(Level::k186);
  session.run();
  EXPECT_NE(out.str().find("0B3C:0100 C8080000      ENTER   0008,00"), std::string::npos)
      << out.str();
}

TEST(SessionTest, AtLevel286MemoryGoesOnPastOneMegabyte) {
  // FFFF:0010 is linear 100000: on the 8086 that is 0000:0000 again, on the
  // 80286 (A20 on) memory of its own; the engine reads it there too.
  const std::string script =
      "e ffff:10 55\nd 0:0 l1\na 100\nmov ax,ffff\nmov ds,ax\nmov al,[10]\n\n"
      "t=100 3\nq\n";
  for (const Level level : {Level::k8086, Level::k286}) {
    std::istringstream in(script);
    std::ostringstream out;
    Session session(in, out);
    session.setLevel(level);
    session.run();
    const std::string low = level == Level::k286 ? "00" : "55";
    EXPECT_NE(out.str().find("0000:0000  " + low + " "), std::string::npos) << out.str();
    // Both levels must end with 55 in AL: the 8086 reads it at linear 0, where the entered byte
    // wrapped to, and the 80286 at 100000. AH keeps the FF from loading the segment.
    EXPECT_NE(out.str().find("AX=FF55"), std::string::npos) << out.str();
  }
}

TEST(SessionTest, AtLevel286LinesAssembledPastOneMegabyteListAsAssembled) {
  // The listing keeps the items of FFFF:0010 and of 0000:0000 apart.
  std::istringstream in("a ffff:10\ndb 1,2,3\n\na 0:0\nnop\nnop\nnop\n\nu ffff:10 l3\nq\n");
  std::ostringstream out;
  Session session(in, out);
  session.setLevel(Level::k286);
  session.run();
  // The NOPs are assembled last, so if both addresses shared one record the three bytes would not
  // be listed as the DB.
  EXPECT_NE(out.str().find("FFFF:0010 010203        DB      01,02,03"), std::string::npos)
      << out.str();
}

TEST(SessionTest, ProceedRunsARepeatedPortStringWhole) {
  // p takes REP INSB whole, as it takes REP MOVSB; t one iteration.
  const std::string setUp = "a100\n.186\nrep insb\n\nr cx\n5\nr di\n200\n";
  const std::string p = runScript(setUp + "p=100\nd 200 l6\nq\n");
  EXPECT_NE(p.find("CX=0000"), std::string::npos) << p;
  EXPECT_NE(p.find("IP=0102"), std::string::npos) << p;
  // Ports read as FF, so five bytes are filled from 0200 on, and the sixth, still 00, shows that
  // the count was kept.
  EXPECT_NE(p.find("0B3C:0200  FF FF FF FF FF 00"), std::string::npos) << p;
  const std::string t = runScript(setUp + "t=100\nq\n");
  EXPECT_NE(t.find("CX=0004"), std::string::npos) << t;
  // After one iteration IP is still on the instruction, so the next trace goes on with it.
  EXPECT_NE(t.find("IP=0100"), std::string::npos) << t;
}

}  // namespace
}  // namespace dbg
