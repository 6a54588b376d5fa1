#include "isa/labels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "isa/assembler.h"
#include "isa/block_assembler.h"
#include "isa/formatter.h"
#include "session/session.h"
#include "session/test_session.h"

namespace dbg {
namespace {

// A block assembled whole: its bytes in hex, and per line "ok" or the column
// of its error marker.
struct Block {
  std::string hex;
  std::vector<int> errors;  // -1 for a line that was taken
  std::vector<uint16_t> addresses;
};

Block assemble(const std::vector<std::string>& source, uint16_t start = 0x100) {
  LabelTable labels;
  std::vector<BlockLine> lines;
  for (const std::string& text : source) lines.push_back({text, 0, {}});
  assembleBlock(lines, start, labels);
  Block block;
  for (const BlockLine& line : lines) {
    block.errors.push_back(line.result.ok ? -1 : line.result.errorColumn);
    block.addresses.push_back(line.address);
    for (int i = 0; i < line.result.length(); ++i) appendHex2(block.hex, line.result.bytes[i]);
  }
  return block;
}

// `count` lines of "db 0,0,0,0" (4 bytes each) and `rest` more single bytes.
std::vector<std::string> filler(int bytes) {
  std::vector<std::string> lines(static_cast<size_t>(bytes / 4), "db 0,0,0,0");
  for (int i = 0; i < bytes % 4; ++i) lines.push_back("db 0");
  return lines;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string zeros(int bytes) { return std::string(static_cast<size_t>(bytes) * 2, '0'); }

TEST(LabelNameTest, NamesDebugReadsAsSomethingElseAreRefusedUnderTheName) {
  struct Case {
    const char* line;
    bool taken;
  } cases[] = {
      // Hex numbers, also with an H suffix.
      {"beef: nop", false},
      {"c0de: nop", false},
      {"a: nop", false},
      {"ffh: nop", false},
      {"abcdh: nop", false},
      {"0ffh: nop", false},  // a digit starts no name at all
      // Registers, segment registers, the coprocessor stack.
      {"ax: nop", false},
      {"bl: nop", false},
      {"st: nop", false},
      // Mnemonics, prefixes, data items.
      {"mov: nop", false},
      {"loop: nop", false},
      {"rep: nop", false},
      {"lock: nop", false},
      {"db: nop", false},
      {"fld: nop", false},
      {"fninit: nop", false},
      {"dw: nop", false},
      // Size and distance words, whole words only.
      {"byte: nop", false},
      {"by: nop", false},
      {"word: nop", false},
      {"dword: nop", false},
      {"qword: nop", false},
      {"tbyte: nop", false},
      {"wordptr: nop", false},
      {"ptr: nop", false},
      {"short: nop", false},
      {"near: nop", false},
      {"far: nop", false},
      {"long: nop", false},
      {"longer: nop", true},
      {"long_x: nop", true},
      // Good names.
      {"bytes: nop", true},
      {"word1: nop", true},
      {"dwell: nop", true},
      {"beefy: nop", true},
      {"fgh: nop", true},
      {"h: nop", true},
      {"qwerty: nop", true},
      {"g: nop", true},
      {"_start: nop", true},
      {"@x: nop", true},
      {".loop: nop", true},
      {"a$1: nop", true},
      {"x.y_z@: nop", true},
      {"Mixed_Case: nop", true},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("  ") + c.line;
    Block b = assemble({line});
    if (c.taken) {
      EXPECT_EQ(b.errors[0], -1) << c.line;
      EXPECT_EQ(b.hex, "90") << c.line;
    } else {
      EXPECT_EQ(b.errors[0], 2) << c.line;
      EXPECT_EQ(b.hex, "") << c.line;
    }
  }
}

TEST(LabelNameTest, SegmentOverridesStayPrefixesAndSizeWordsAreWholeWords) {
  EXPECT_EQ(assemble({"es: nop"}).hex, "2690");
  EXPECT_EQ(assemble({"cs:"}).hex, "2E");
  EXPECT_EQ(assemble({"mov by [bx],5"}).hex, "C60705");
  EXPECT_EQ(assemble({"mov byte ptr [bx],5"}).hex, "C60705");
  EXPECT_EQ(assemble({"mov wo [bx],5"}).hex, "C7070500");
  // BYTES and WORD1 are names, here undefined: the marker under them.
  EXPECT_EQ(assemble({"mov bytes [bx],5"}).errors[0], 4);
  EXPECT_EQ(assemble({"mov word1 [bx],5"}).errors[0], 4);
  // Defined, they are values like any label.
  Block b = assemble({"bytes: mov ax,bytes", "word1: mov ax,word1"});
  EXPECT_EQ(b.hex, "B80001B80301");
}

TEST(LabelNameTest, NumbersStayNumbersWhereNamesCouldStand) {
  // A word of hex digits is a number even when a label of another case or
  // with the same letters is defined; a register is a register.
  Block b = assemble({"beefy: mov ax,beef", "mov ax,beefy", "mov ax,bx", "mov ax,Beefy+1"});
  EXPECT_EQ(b.hex,
            "B8EFBEB80001"
            "89D8"
            "B80101");
  // With an H suffix too: FFH is a number even where a label FGH is one.
  Block h =
      assemble({"fgh: mov ax,ffh", "mov ax,fgh", "mov al,[bx+10h]", "mov ax,fgh+10h", "int 21h"});
  for (int e : h.errors) EXPECT_EQ(e, -1);
  EXPECT_EQ(h.hex,
            "B8FF00"
            "B80001"
            "8A4710"
            "B81001"
            "CD21");
  // A name that begins with a register's letters is a name, in every place.
  Block r = assemble({"bx_table: dw 1", "mov ax,bx_table", "mov al,[bx_table+si]",
                      "mov al,[si+bx_table]", "mov al,es:[ds.x]", "ds.x:"});
  for (int e : r.errors) EXPECT_EQ(e, -1);
  EXPECT_EQ(r.hex,
            "0100"
            "B80001"
            "8A840001"
            "8A840001"
            "26A01101");
  // Size words, also glued to PTR as DEBUG takes them, are no names.
  EXPECT_EQ(assemble({"mov ax,wordptr[bx]"}).hex, "8B07");
  EXPECT_EQ(isNumberWord("FFH"), true);
  EXPECT_EQ(isNumberWord("0FFFFH"), true);
  EXPECT_EQ(isNumberWord("H"), false);
  EXPECT_EQ(isNumberWord("FFG"), false);
}

TEST(LabelTest, EveryOperandPosition) {
  // Each line stands at START (0100), padded so that TABLE is 0110 and END 0120.
  const std::vector<std::string> head = {"start:"};
  struct Use {
    const char* line;
    const char* bytes;  // at 0100
  } uses[] = {
      {"mov si,table", "BE1001"},
      {"mov cx,end-start", "B92000"},
      {"mov cl,end-table", "B110"},
      {"mov ax,table+2", "B81201"},
      {"mov ax,table-10", "B80001"},
      {"mov ax,-table", "B8F0FE"},
      {"add ax,table", "051001"},
      {"add bx,end-table", "83C310"},
      {"cmp byte ptr [bx],end-table", "803F10"},
      {"mov al,cs:[table+bx]", "2E8A871001"},
      {"mov al,table[bx]", "8A871001"},
      {"mov al,[bx+table+2]", "8A871201"},
      {"mov al,[bx+end-table]", "8A4710"},
      {"mov al,[bx]+end-table", "8A4710"},
      {"mov ax,[table]", "A11001"},
      {"mov [table],ax", "A31001"},
      {"inc word ptr [table]", "FF061001"},
      {"les di,[table]", "C43E1001"},
      {"jmp table", "EB0E"},
      {"jmp near table", "E90D00"},
      {"jmp short table", "EB0E"},
      {"call table", "E80D00"},
      {"loop table", "E20E"},
      {"jcxz table", "E30E"},
      {"jnz table", "750E"},
      {"jmp 1000:table", "EA10010010"},
      {"int end-table", "CD10"},
      {"ret end-table", "C21000"},
      {"dw table,table+1,end-start", "100111012000"},
      {"db end-table,1,'x'", "100178"},
  };
  auto block = [&](const char* line, int pad) {
    std::vector<std::string> source = concat({head, {line}, filler(pad), {"table:"}});
    for (const std::string& f : filler(0x10)) source.push_back(f);
    source.push_back("end:");
    return assemble(source);
  };
  for (const Use& u : uses) {
    // The line's own length, then the padding that puts TABLE at 0110.
    const int length = block(u.line, 0).addresses[2] - 0x100;
    ASSERT_GT(length, 0) << u.line;
    Block b = block(u.line, 0x10 - length);
    for (size_t i = 0; i < b.errors.size(); ++i) EXPECT_EQ(b.errors[i], -1) << u.line;
    EXPECT_EQ(b.hex.substr(0, std::string(u.bytes).size()), u.bytes) << u.line;
    EXPECT_EQ(b.hex.size(), 2u * 0x20) << u.line;
  }
}

TEST(LabelTest, BackwardAndForwardTargetsTakeTheShortestEncoding) {
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  } cases[] = {
      {{"top: nop", "jmp top"}, "90EBFD"},
      {{"jmp done", "nop", "done: ret"}, "EB0190C3"},
      {{"x: jmp x"}, "EBFE"},
      {{"jz done", "done:"}, "7400"},
      // A forward target just in reach is short, one byte further is near.
      {concat({{"jmp done"}, filler(0x7F), {"done:"}}), "EB7F" + zeros(0x7F)},
      {concat({{"jmp done"}, filler(0x80), {"done:"}}), "E98000" + zeros(0x80)},
      // Backward: 128 bytes back is short, 129 near.
      {concat({{"top:"}, filler(0x7E), {"jmp top"}}), zeros(0x7E) + "EB80"},
      {concat({{"top:"}, filler(0x7F), {"jmp top"}}), zeros(0x7F) + "E97EFF"},
      // A call is always near, a far jump always far.
      {{"call proc1", "proc1: ret"}, "E80000C3"},
  };
  for (const Case& c : cases) {
    Block b = assemble(c.lines);
    for (size_t i = 0; i < b.errors.size(); ++i) EXPECT_EQ(b.errors[i], -1) << c.lines[i];
    EXPECT_EQ(b.hex, c.bytes) << c.lines.front();
  }
}

TEST(LabelTest, ChainsOfJumpsWhoseSizesDependOnEachOther) {
  // J1's distance to L1 is J2's size plus 7D filler bytes: 7F with J2 short,
  // 80 with J2 near. J2 reaches past L1 by `beyond` bytes.
  auto chain = [](int beyond) {
    return concat({{"jmp l1", "jmp l2"}, filler(0x7D), {"l1: nop"}, filler(beyond), {"l2:"}});
  };
  // L2 in reach of J2 (7D+1+1 = 7F): both short.
  EXPECT_EQ(assemble(chain(1)).hex.substr(0, 8), "EB7FEB7F");
  // L2 out of J2's reach: J2 near, which pushes L1 out of J1's reach.
  EXPECT_EQ(assemble(chain(2)).hex.substr(0, 10), "E98000E980");
  // A forward jump over a backward one, and the backward one back over
  // both: each one's size is in the other's distance. With 7C filler bytes
  // both are short (7E forward, 80 back); one more byte and both are near.
  auto mutual = [](int pad) {
    return concat({{"top: jmp over"}, filler(pad), {"jmp top", "over:"}});
  };
  Block both = assemble(mutual(0x7C));
  EXPECT_EQ(both.hex.substr(0, 4), "EB7E");
  EXPECT_EQ(both.hex.substr(both.hex.size() - 4), "EB80");
  Block neither = assemble(mutual(0x7D));
  EXPECT_EQ(neither.hex.substr(0, 6), "E98000");
  EXPECT_EQ(neither.hex.substr(neither.hex.size() - 6), "E97DFF");
  // Ten jumps over each other and over the filler to ten targets in reverse
  // order: the first one's distance is 9*2 + filler + 9.
  auto nested = [](int pad) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back("jmp end" + std::to_string(i));
    for (const std::string& f : filler(pad)) lines.push_back(f);
    for (int i = 9; i >= 0; --i) lines.push_back("end" + std::to_string(i) + ": nop");
    return lines;
  };
  Block edge = assemble(nested(0x64));
  for (int e : edge.errors) EXPECT_EQ(e, -1);
  EXPECT_EQ(edge.hex.substr(0, 40), "EB7FEB7CEB79EB76EB73EB70EB6DEB6AEB67EB64");
  Block past = assemble(nested(0x65));
  EXPECT_EQ(past.hex.substr(0, 42), "E98000EB7DEB7AEB77EB74EB71EB6EEB6BEB68EB65");
}

TEST(LabelTest, OutOfReachShortJumpsAreRejectedAndAssembleNothing) {
  struct Case {
    std::vector<std::string> lines;
    size_t line;  // the rejected line
    int column;
  } cases[] = {
      {concat({{"jz done"}, filler(0x80), {"done:"}}), 0, 3},
      {concat({{"loop done"}, filler(0x80), {"done:"}}), 0, 5},
      {concat({{"jcxz done"}, filler(0x80), {"done:"}}), 0, 5},
      {concat({{"jmp short done"}, filler(0x80), {"done:"}}), 0, 4},
      {concat({{"top:"}, filler(0x7F), {"jnz top"}}), 0x7F / 4 + 3 + 1, 4},
  };
  for (const Case& c : cases) {
    Block b = assemble(c.lines);
    ASSERT_LT(c.line, b.errors.size());
    EXPECT_EQ(b.errors[c.line], c.column) << c.lines[c.line];
    for (size_t i = 0; i < b.errors.size(); ++i) {
      if (i != c.line) {
        EXPECT_EQ(b.errors[i], -1) << c.lines[i];
      }
    }
    EXPECT_EQ(b.hex, zeros(c.line == 0 ? 0x80 : 0x7F)) << c.lines[c.line];
  }
  // In reach by one byte less: taken.
  EXPECT_EQ(assemble(concat({{"jz done"}, filler(0x7F), {"done:"}})).hex.substr(0, 4), "747F");
  EXPECT_EQ(assemble(concat({{"top:"}, filler(0x7E), {"jnz top"}})).hex.substr(0x7E * 2), "7580");
  // A rejected line moves what follows back: DONE is 2 bytes lower.
  Block b = assemble(concat({{"jz done", "jmp done"}, filler(0x80), {"done: mov ax,done"}}));
  EXPECT_EQ(b.errors[0], 3);
  EXPECT_EQ(b.hex.substr(0, 6), "E98000");
  EXPECT_EQ(b.hex.substr(b.hex.size() - 6), "B88301");
}

TEST(LabelTest, UndefinedAndDuplicateLabelsAreErrorsUnderTheName) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> errors;
    std::string bytes;
  } cases[] = {
      {{"jmp nowhere", "nop"}, {4, -1}, "90"},
      {{"mov ax,[bx+nowhere]"}, {11}, ""},
      {{"mov ax,here+there", "here:"}, {12, -1}, ""},
      {{"dw 1,nowhere"}, {5}, ""},
      {{"x: nop", "x: inc ax", "  x:"}, {-1, 0, 2}, "90"},
      // The first definition stands; uses see it.
      {{"x: nop", "x: nop", "jmp x"}, {-1, 0, -1}, "90EBFD"},
      // A rejected line defines nothing.
      {{"oops: mov ax,", "jmp oops"}, {13, 4}, ""},
  };
  for (const Case& c : cases) {
    Block b = assemble(c.lines);
    EXPECT_EQ(b.errors, c.errors) << c.lines.front();
    EXPECT_EQ(b.hex, c.bytes) << c.lines.front();
  }
}

TEST(LabelTest, ARejectedLineRejectsEveryLineThatNeedsItsLabel) {
  // A chain of 100 labels, each line jumping to the next one's label (or,
  // the other way, the one before), whose end is a JZ out of reach: the
  // chain is rejected whole, each line with the marker under the name it
  // jumps to, and what follows stands where the chain began.
  for (bool forward : {true, false}) {
    std::vector<std::string> lines;
    if (forward) {
      for (int i = 0; i < 100; ++i) {
        lines.push_back(std::string("k")
                            .append(std::to_string(i))
                            .append(": jmp k")
                            .append(std::to_string(i + 1)));
      }
      lines.push_back("k100: jz far1");
    } else {
      lines.push_back("k0: jz far1");
      for (int i = 1; i <= 100; ++i) {
        lines.push_back(std::string("k")
                            .append(std::to_string(i))
                            .append(": jmp k")
                            .append(std::to_string(i - 1)));
      }
    }
    for (const std::string& f : filler(0x80)) lines.push_back(f);
    lines.push_back("far1: nop");
    Block b = assemble(lines);
    for (int i = 0; i <= 100; ++i) {
      const std::string& text = lines[static_cast<size_t>(i)];
      EXPECT_EQ(b.errors[static_cast<size_t>(i)], static_cast<int>(text.rfind(' ') + 1)) << text;
    }
    EXPECT_EQ(b.addresses[101], 0x100) << forward;
    EXPECT_EQ(b.hex, zeros(0x80) + "90") << forward;
  }
}

TEST(LabelTest, LineByLineAssemblyTakesLongFormsAndFillsThemIn) {
  LabelTable labels;
  std::vector<BlockLine> lines;
  for (const char* text :
       {"start:", "jmp done", "mov al,len-start", "jz done", "jmp nowhere", "len:", "done: ret"}) {
    lines.push_back({text, 0, {}});
  }
  EXPECT_EQ(assembleLineByLine(lines, 0x100, labels), 0x10B);
  std::string hex;
  for (const BlockLine& line : lines) {
    for (int i = 0; i < line.result.length(); ++i) appendHex2(hex, line.result.bytes[i]);
  }
  // A near JMP to 010A, MOV AL,0A, JZ 010A; the JMP to NOWHERE rejected at
  // the end, its place (0107-0109) kept, so LEN and DONE are 010A.
  EXPECT_EQ(hex, "E90700B00A7403C3");
  EXPECT_FALSE(lines[4].result.ok);
  EXPECT_EQ(lines[4].result.errorColumn, 4);
  EXPECT_EQ(lines[6].address, 0x10A);
  ASSERT_NE(labels.find("DONE"), nullptr);
  EXPECT_EQ(*labels.find("DONE"), 0x10A);
}

TEST(LabelTest, TheSameRoutineWithOffsetsAndWithLabelsGivesTheSameBytes) {
  // The length of a $-terminated string at DS:SI, counted into CX, then
  // upper-cased in place.
  const std::vector<std::string> withOffsets = {
      "xor cx,cx",   "mov bx,si",    "cmp byte ptr [bx],24",
      "jz 010D",     "inc cx",       "inc bx",
      "jmp 0104",    "jcxz 0122",    "mov bx,si",
      "mov al,[bx]", "cmp al,61",    "jb 011F",
      "cmp al,7a",   "ja 011F",      "sub al,20",
      "mov [bx],al", "inc bx",       "loop 0111",
      "retf",        "db 'text',24", "mov ax,[0132]",
      "mov ax,0123", "dw 0123,0005",
  };
  const std::vector<std::string> withLabels = {
      "xor cx,cx",
      "mov bx,si",
      "count: cmp byte ptr [bx],24",
      "jz counted",
      "inc cx",
      "inc bx",
      "jmp count",
      "counted: jcxz done",
      "mov bx,si",
      "next: mov al,[bx]",
      "cmp al,61",
      "jb keep",
      "cmp al,7a",
      "ja keep",
      "sub al,20",
      "mov [bx],al",
      "keep: inc bx",
      "loop next",
      "done: retf",
      "text: db 'text',24",
      "textEnd:",
      "mov ax,[after]",
      "mov ax,text",
      "dw text,textEnd-text",
      "after:",
  };
  Block offsets = assemble(withOffsets, 0x100);
  Block labels = assemble(withLabels, 0x100);
  for (int e : offsets.errors) EXPECT_EQ(e, -1);
  for (int e : labels.errors) EXPECT_EQ(e, -1);
  EXPECT_EQ(labels.hex, offsets.hex);
}

// --- Whole sessions ---------------------------------------------------------

using sessiontest::crlf;
using sessiontest::runScript;

TEST(LabelSessionTest, ABlockFromAPipeShowsPromptsEchoAndMarkersInLineOrder) {
  EXPECT_EQ(
      runScript("a100\njmp done\nbeef: nop\nx: db 1\njz nowhere\ndone: ret\n\nu100 l4\nq\n"),
      crlf({"-a100", "0B3C:0100 jmp done", "0B3C:0102 beef: nop", "          ^ Error",
            "0B3C:0102 x: db 1", "0B3C:0103 jz nowhere", "             ^ Error",
            "0B3C:0103 done: ret", "0B3C:0104 ", "-u100 l4", "0B3C:0100 EB01          JMP     0103",
            "0B3C:0102 01            DB      01", "0B3C:0103 C3            RET", "-q"}));
  // The listing has no label lines and the usual columns.
  EXPECT_EQ(runScript("a100\nstart: jmp done\nmsg: db 'hi'\ndone: mov si,msg\n\nu100 l7\nq\n"),
            crlf({"-a100", "0B3C:0100 start: jmp done", "0B3C:0102 msg: db 'hi'",
                  "0B3C:0104 done: mov si,msg", "0B3C:0107 ", "-u100 l7",
                  "0B3C:0100 EB02          JMP     0104", "0B3C:0102 6869          DB      68,69",
                  "0B3C:0104 BE0201        MOV     SI,0102", "-q"}));
  // The end of input ends the block like an empty line.
  EXPECT_EQ(runScript("a0\njmp x\nx:"),
            crlf({"-a0", "0B3C:0000 jmp x", "0B3C:0002 x:", "0B3C:0002 "}));
}

TEST(LabelSessionTest, LabelsLiveForTheSessionAndServeAsCommandAddresses) {
  // A label of an earlier block is known in later ones; defined again, it
  // is an error; "lab" is the label, not "L AB"; "l1" (undefined) a range.
  const std::string out = runScript(
      "a100\nstart: mov ax,start\nret\n\na200\ntable: dw start\nlab: db 41,42\n\n"
      "a110\njmp start\ntable: nop\n\n"
      "u start l3\nd table l2\nu lab l1\nu l1\ne table 5\nd table l1\nd cs:table l1\nq\n");
  EXPECT_EQ(out, crlf({"-a100",
                       "0B3C:0100 start: mov ax,start",
                       "0B3C:0103 ret",
                       "0B3C:0104 ",
                       "-a200",
                       "0B3C:0200 table: dw start",
                       "0B3C:0202 lab: db 41,42",
                       "0B3C:0204 ",
                       "-a110",
                       "0B3C:0110 jmp start",
                       "0B3C:0112 table: nop",
                       "          ^ Error",
                       "0B3C:0112 ",
                       "-u start l3",
                       "0B3C:0100 B80001        MOV     AX,0100",
                       "-d table l2",
                       "0B3C:0200  00 01                                             ..",
                       "-u lab l1",
                       "0B3C:0202 4142          DB      41,42",
                       "-u l1",
                       "0B3C:0204 0000          ADD     [BX+SI],AL",
                       "-e table 5",
                       "-d table l1",
                       "0B3C:0200  05                                                .",
                       "-d cs:table l1",
                       "0B3C:0200  05                                                .",
                       "-q"}));
}

TEST(LabelSessionTest, LabelsServeAsAddressesForGoToo) {
  const std::string out = runScript(
      "a100\nstart: mov ax,1\nadd ax,ax\ndone: nop\nint 20\n\n"
      "g =start done\nq\n");
  const size_t g = out.find("-g =start done\r\n");
  ASSERT_NE(g, std::string::npos) << out;
  EXPECT_NE(out.find("AX=0002", g), std::string::npos) << out;
  EXPECT_NE(out.find("IP=0105", g), std::string::npos) << out;
}

TEST(LabelSessionTest, ABlockTooLongToHoldGoesOnLineByLine) {
  // 900 lines of 5000 characters pass the 4 MiB held: the lines after that
  // are assembled as they come, a forward label taking the long form.
  std::string script = "a100\nstart: nop\n";
  const std::string padded = "nop ;" + std::string(5000, 'x') + "\n";
  for (int i = 0; i < 900; ++i) script += padded;
  script += "jmp start\njmp fwd\nfwd: ret\n\nu 0485 l7\nq\n";
  const std::string out = runScript(script);
  EXPECT_NE(out.find(crlf({"0B3C:0485 jmp start", "0B3C:0488 jmp fwd", "0B3C:048B fwd: ret",
                           "0B3C:048C ", "-u 0485 l7", "0B3C:0485 E978FC        JMP     0100",
                           "0B3C:0488 E90000        JMP     NEAR 048B",
                           "0B3C:048B C3            RET", "-q"})),
            std::string::npos);
  // Every line has its prompt and echo, in order, the held ones and the rest.
  size_t prompts = 0;
  for (size_t at = 0; (at = out.find("\r\n0B3C:0", at)) != std::string::npos; ++at) ++prompts;
  EXPECT_EQ(prompts, 1u + 900 + 3 + 1 + 3);
}

TEST(LabelSessionTest, AtATerminalForwardLabelsTakeLongFormsFilledInWhenDefined) {
  // Line by line: the forward JMP is near, the forward displacement 16-bit,
  // the immediate 16-bit (81, not 83); backward ones are short.
  const std::string out = runScript(
      "a100\njmp done\nadd bx,done\nmov al,[si+done]\njz done\nback: nop\ndone: jmp back\n\n"
      "u100 l10\nq\n",
      true);
  EXPECT_EQ(out, crlf({"-0B3C:0100 0B3C:0103 0B3C:0107 0B3C:010B 0B3C:010D 0B3C:010E 0B3C:0110 "
                       "-0B3C:0100 E90B00        JMP     NEAR 010E",
                       "0B3C:0103 81C30E01      ADD     BX,010E",
                       "0B3C:0107 8A840E01      MOV     AL,[SI+010E]",
                       "0B3C:010B 7401          JZ      010E", "0B3C:010D 90            NOP",
                       "0B3C:010E EBFD          JMP     010D"}) +
                     "-");
  // The same lines from a pipe: the shortest forms.
  const std::string piped = runScript(
      "a100\njmp done\nadd bx,done\nmov al,[si+done]\njz done\nback: nop\ndone: jmp back\n\n"
      "u100 l0c\nq\n");
  EXPECT_NE(piped.find(crlf({"0B3C:0100 EB0B          JMP     010D",
                             "0B3C:0102 81C30D01      ADD     BX,010D",
                             "0B3C:0106 8A840D01      MOV     AL,[SI+010D]",
                             "0B3C:010A 7401          JZ      010D"})),
            std::string::npos)
      << piped;
}

TEST(LabelSessionTest, AtATerminalUndefinedAndOutOfReachAreReportedNamingTheLine) {
  std::string script = "a100\njz far1\njmp nowhere\n";
  for (int i = 0; i < 0x20; ++i) script += "db 0,0,0,0\n";
  script += "far1: nop\n\nq\n";
  const std::string out = runScript(script, true);
  std::string prompts = "-0B3C:0100 0B3C:0102 ";
  for (int i = 0; i < 0x21; ++i) {
    char p[16];
    std::snprintf(p, sizeof p, "0B3C:%04X ", 0x105 + 4 * i);
    prompts += p;
  }
  EXPECT_EQ(out, prompts +
                     crlf({"Label FAR1 does not fit:", "0B3C:0100 jz far1", "             ^ Error",
                           "Hint: FAR1 is too far, 131 bytes on: JZ reaches 128 bytes back or 127 "
                           "on; JNZ over a JMP reaches any offset",
                           "0B3C:0186 Undefined label NOWHERE:", "0B3C:0102 jmp nowhere",
                           "              ^ Error"}) +
                     "-");
}

// At a terminal a rejected line gets, after its error marker, the hint
// hexweld's report gives for it, from the labels defined so far; from a pipe
// the output stays DEBUG's, the marker alone.
TEST(LabelSessionTest, AtATerminalARejectedLineGetsTheHintThatNamesItsFault) {
  const std::string script =
      "a100\nmov ds,1234\ntop: nop\ntop: nop\npush al\n\na300\njcxz top\nmov al,[bx+cx]\n\nq\n";
  EXPECT_EQ(runScript(script, true),
            "-0B3C:0100 " +
                crlf({"                 ^ Error",
                      "Hint: the 8086 has no MOV of a number into a segment register: load a "
                      "general register first (MOV AX,1234 then MOV DS,AX)"}) +
                "0B3C:0100 0B3C:0101 " +
                crlf({"          ^ Error",
                      "Hint: TOP cannot be a label here: it is defined already at 0100"}) +
                "0B3C:0101 " +
                crlf({"               ^ Error",
                      "Hint: PUSH takes a word, and AL is a byte register: PUSH AX"}) +
                "0B3C:0101 -0B3C:0300 " +
                crlf({"               ^ Error",
                      "Hint: TOP is too far, 514 bytes back: JCXZ reaches 128 bytes back or 127 "
                      "on from the next instruction"}) +
                "0B3C:0300 " +
                crlf({"                     ^ Error",
                      "Hint: CX cannot address memory: the 8086 addresses it with BX, BP, SI, DI, "
                      "or BX or BP plus SI or DI"}) +
                "0B3C:0300 -");
  const std::string piped = runScript(script);
  EXPECT_EQ(piped.find("Hint"), std::string::npos) << piped;
  EXPECT_NE(piped.find(crlf({"0B3C:0300 jcxz top", "               ^ Error",
                             "0B3C:0300 mov al,[bx+cx]", "                     ^ Error"})),
            std::string::npos)
      << piped;
}

// At a terminal the hint knows the level the line is assembled at.
TEST(LabelSessionTest, AtATerminalTheHintSaysWhatTheLinesLevelAllows) {
  EXPECT_EQ(runScript("a100\n.186\nimul ax,bx\n.286\nlmsw ax\n.386\n\nq\n", true),
            "-0B3C:0100 0B3C:0100 " +
                crlf({"                  ^ Error",
                      "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, "
                      "or three with a number last (IMUL AX,BX,3)"}) +
                "0B3C:0100 0B3C:0100 " +
                crlf({"          ^ Error",
                      "Hint: LMSW is a protected-mode instruction of the 80286 (the 0F group), "
                      "which debug takes at no level"}) +
                "0B3C:0100 " +
                crlf({"          ^ Error",
                      "Hint: .386 is no processor level; the levels debug takes are .8086, .186 "
                      "and .286"}) +
                "0B3C:0100 -");
}

// At a terminal whose locale is not UTF-8 quoted bytes stand as they are: a
// UTF-8 character where one byte stands is its bytes, and the hint names the
// locale; under UTF-8 the same line assembles to the CP437 byte.
TEST(LabelSessionTest, AtANonUtf8TerminalAUtf8CharacterGetsTheLocaleHint) {
  const std::string script = "a100\nmov al,'\xE2\x95\x94'\n\nq\n";
  EXPECT_EQ(runScript(script, true, TextCoding::kBytes),
            "-0B3C:0100 " +
                crlf({"                   ^ Error",
                      "Hint: under this locale, which is not UTF-8, the UTF-8 character U+2554 is "
                      "3 bytes (E2 95 94), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) it is "
                      "its CP437 byte C9"}) +
                "0B3C:0100 -");
  EXPECT_EQ(runScript(script, true, TextCoding::kUtf8), "-0B3C:0100 0B3C:0102 -");
}

}  // namespace
}  // namespace dbg
