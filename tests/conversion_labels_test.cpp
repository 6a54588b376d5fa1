// Whole runs of hexweld with the project's debug on a routine written with
// labels: it converts to the same code as the routine written with offsets
// computed by hand, followed by one more listed item (zero memory: 0000) for
// every line that holds a label alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_support.h"

namespace {

namespace fs = std::filesystem;

std::string dosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string convert(const std::vector<std::string>& source) {
  fault::World w;
  blackbox::writeFile(w.work() / "prog.asm", dosText(source));
  const auto r = w.hexweld({"prog", "out"});
  EXPECT_EQ(r.status, 0) << r.out;
  return blackbox::readFile(w.work() / "out.bas").value_or("");
}

// Counts the characters of a $-terminated string at DS:SI into CX (a
// forward JZ, a backward JMP), then skips the table after RETF with a
// forward jump that a short one reaches; the table's offset and length are
// immediates.
const std::vector<std::string> kWithOffsets = {
    "; counts up to the $",
    "xor cx,cx",
    "cmp byte ptr [si],24",
    "jz 000B",
    "inc cx",
    "inc si",
    "jmp 0002",
    "jmp 0011",
    "db 'abcd'",
    "mov bx,000D",
    "mov dx,0004",
    "mov al,cs:[bx+000D]",
    "retf",
};

const std::vector<std::string> kWithLabels = {
    "; counts up to the $",
    "xor cx,cx",
    "count: cmp byte ptr [si],24",
    "jz counted",
    "inc cx",
    "inc si",
    "jmp count",
    "counted:",
    "jmp over",
    "table: db 'abcd'",
    "tableEnd:",
    "over: mov bx,table",
    "mov dx,tableEnd-table",
    "mov al,cs:[bx+table]",
    "retf",
    "end:",
};

TEST(Labels, RoutineWithLabelsConvertsToTheCodeWithHandComputedOffsets) {
  const std::string code =
      "31C9"
      "803C24"
      "7404"
      "41"
      "46"
      "EBF7"
      "EB04"
      "61626364"
      "BB0D00"
      "BA0400"
      "2E8A470D"
      "CB";
  EXPECT_EQ(convert(kWithOffsets), fault::expectedLoader(code + "0000"));
  // Three lines hold a label alone: three more listed items of zero memory.
  EXPECT_EQ(convert(kWithLabels), fault::expectedLoader(code + "0000" + "000000000000"));
}

TEST(Labels, RejectedLabelLinesAreNamedWithTheMarkerUnderTheName) {
  fault::World w;
  blackbox::writeFile(w.work() / "prog.asm",
                      dosText({"again: nop", "jmp nowhere", "again: nop", "ffh: retf"}));
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  const auto r = w.hexweld({"prog", "out"}, "y");
  EXPECT_EQ(r.status, 1);
  for (const std::string& line :
       {std::string("Line 2 rejected by DEBUG: jmp nowhere\r\n") + std::string(30, ' ') + "^",
        std::string("Line 3 rejected by DEBUG: again: nop\r\n") + std::string(26, ' ') + "^",
        std::string("Line 4 rejected by DEBUG: ffh: retf\r\n") + std::string(26, ' ') + "^"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), fault::kOldDest);
}

// The README shows examples/upper.asm written with labels (every label
// before an instruction): it converts to the very same loader.
TEST(Labels, TheReadmesRoutineWithLabelsIsUpperAsmWithOffsets) {
  const std::string readme = blackbox::readFile(fs::path(SOURCE_DIR) / "README.md").value_or("");
  const std::size_t start = readme.find("    ; CALL ABSOLUTE(text$, SADD(asm$))");
  const std::size_t end = readme.find("    retf 2\n", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::vector<std::string> source;
  for (std::size_t at = start; at <= end; at = readme.find('\n', at) + 1) {
    source.push_back(readme.substr(at + 4, readme.find('\n', at) - at - 4));
  }
  ASSERT_EQ(source.size(), 20u);
  const std::string upper =
      blackbox::readFile(fs::path(SOURCE_DIR) / "examples" / "upper.asm").value_or("");
  fault::World w;
  blackbox::writeFile(w.work() / "upper.asm", upper);
  ASSERT_EQ(w.hexweld({"upper", "upper"}).status, 0);
  EXPECT_EQ(convert(source), blackbox::readFile(w.work() / "upper.bas").value_or("none"));
}

}  // namespace
