// debug's 80186 instructions against nasm and objdump: each line assembled by
// debug at .186 (and .286) gives the bytes nasm gives its twin under
// `cpu 186` (and `cpu 286`), objdump takes those bytes as one instruction of
// that length, and debug's listing of them assembles to the same bytes again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binutils.h"
#include "blackbox.h"
#include "session.h"

namespace difftest {
namespace {

struct Twin {
  const char* debug;  // DEBUG's syntax
  const char* nasm;   // the same instruction in NASM's
};

const Twin kTwins[] = {
    {"push 1234", "push 0x1234"},
    {"push 5", "push 5"},
    {"push -80", "push -0x80"},
    {"push 80", "push 0x80"},
    {"push -81", "push -0x81"},
    {"pusha", "pusha"},
    {"popa", "popa"},
    {"bound bx,[si]", "bound bx,[si]"},
    {"bound cx,[bp+7]", "bound cx,[bp+7]"},
    {"imul ax,bx,1c", "imul ax,bx,28"},
    {"imul si,[bx+di+100],7f", "imul si,[bx+di+0x100],0x7f"},
    {"imul di,cx,-80", "imul di,cx,-0x80"},
    {"imul bx,word ptr [1234],8000", "imul bx,word [0x1234],0x8000"},
    {"insb", "insb"},
    {"rep insw", "rep insw"},
    {"outsb", "outsb"},
    {"rep outsw", "rep outsw"},
    {"enter 8,0", "enter 8,0"},
    {"enter 100,3", "enter 0x100,3"},
    {"leave", "leave"},
    {"shl ax,4", "shl ax,4"},
    {"shr byte ptr [di],3", "shr byte [di],3"},
    {"sar word ptr [bp+si],f", "sar word [bp+si],15"},
    {"rol dl,2", "rol dl,2"},
    {"ror sp,1f", "ror sp,31"},
    {"rcl byte ptr [bx+10],9", "rcl byte [bx+0x10],9"},
    {"rcr di,ff", "rcr di,255"},
};

Bytes nasmBytes(const std::string& cpu, const std::string& line) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "t.asm", "cpu " + cpu + "\nbits 16\n" + line + "\n");
  auto r = blackbox::run(NASM_BIN,
                         {"-f", "bin", "-o", (dir / "t.bin").string(), (dir / "t.asm").string()},
                         blackbox::RunOptions{});
  if (r.status != 0) return {};
  const std::string bin = blackbox::readFile(dir / "t.bin").value_or("");
  return Bytes(bin.begin(), bin.end());
}

// The bytes debug assembles each line to at `level`, and its listing of them.
std::vector<Item> debugItems(const std::string& level, const std::vector<std::string>& lines) {
  std::vector<std::string> commands = {"a0", "." + level};
  commands.insert(commands.end(), lines.begin(), lines.end());
  commands.push_back("");
  commands.push_back("u0 l100");
  std::vector<Item> items;
  for (const Block& block : runDebug(commands)) {
    if (block.command == "u0 l100") items = block.items;
  }
  items.resize(std::min(items.size(), lines.size()));
  return items;
}

TEST(LevelsAgainstNasm, EveryLineGivesNasmsBytesAndItsListingAssemblesBack) {
  for (const std::string level : {"186", "286"}) {
    std::vector<std::string> lines;
    for (const Twin& t : kTwins) lines.push_back(t.debug);
    const std::vector<Item> items = debugItems(level, lines);
    ASSERT_EQ(items.size(), lines.size()) << level;
    std::vector<Bytes> chunks;
    std::vector<std::string> listings;
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      EXPECT_EQ(hexBytes(items[i].bytes), hexBytes(nasmBytes(level, kTwins[i].nasm)));
      chunks.push_back(items[i].bytes);
      listings.push_back(items[i].text);
    }
    const auto decoded = objdumpChunks(chunks);
    for (size_t i = 0; i < chunks.size(); ++i) {
      ASSERT_EQ(decoded[i].size(), 1u) << lines[i];
      EXPECT_EQ(decoded[i][0].bytes, chunks[i]) << lines[i] << ": " << decoded[i][0].text;
    }
    const std::vector<Item> again = debugItems(level, listings);
    ASSERT_EQ(again.size(), listings.size());
    for (size_t i = 0; i < listings.size(); ++i) {
      EXPECT_EQ(hexBytes(again[i].bytes), hexBytes(chunks[i])) << listings[i];
      EXPECT_EQ(again[i].text, listings[i]);
    }
  }
}

}  // namespace
}  // namespace difftest
