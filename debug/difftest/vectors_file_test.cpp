// Reading the vector table: fields, tags, groups and the address placeholders,
// which must name the same target in both tools' notation.
#include <gtest/gtest.h>

#include "blackbox.h"
#include "vectors.h"

namespace difftest {
namespace {

TEST(VectorFile, ReadsFieldsTagsGroupsAndPlaceholders) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "v.txt",
                      "# comment\n"
                      "## Jumps: near\n"
                      "JMP {.+7F}            | jmp {.+7f}   | bytes=EB7D\n"
                      "\n"
                      "## Data\n"
                      "ES: // JZ {.-10}      | es; jz {.-10}\n"
                      "DB 1,2,3,4,5,6,7,8    | error        | at=FFF0 known-gap: too long, kept\n");
  auto v = loadVectors((dir / "v.txt").string());
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].line, 3);
  EXPECT_EQ(v[0].group, "Jumps: near");
  EXPECT_EQ(v[0].bytes, "EB7D");
  EXPECT_EQ(debugSource(v[0], 0x1000), std::vector<std::string>{"JMP 107F"});
  EXPECT_EQ(gasSource(v[0], 4), "jmp c4+0x7f");

  EXPECT_EQ(v[1].group, "Data");
  EXPECT_EQ(debugSource(v[1], 0x1000), (std::vector<std::string>{"ES:", "JZ 0FF0"}));
  EXPECT_EQ(gasSource(v[1], 0), "es; jz c0-0x10");
  EXPECT_FALSE(v[1].expectError);

  EXPECT_TRUE(v[2].expectError);
  EXPECT_EQ(v[2].at, 0xFFF0);
  EXPECT_EQ(v[2].gap, "too long, kept");

  EXPECT_EQ(vectorGroups(v), (std::vector<std::string>{"Jumps: near", "Data"}));
  EXPECT_EQ(groupName("Jumps: near"), "Jumps");
  EXPECT_EQ(groupName("String instructions with every prefix"),
            "StringInstructionsWithEveryPrefix");
}

TEST(VectorFile, RejectsMalformedLines) {
  blackbox::TempDir dir;
  blackbox::writeFile(dir / "a.txt", "NOP\n");
  EXPECT_THROW(loadVectors((dir / "a.txt").string()), std::runtime_error);
  blackbox::writeFile(dir / "b.txt", "NOP | nop | bytez=90\n");
  EXPECT_THROW(loadVectors((dir / "b.txt").string()), std::runtime_error);
  EXPECT_THROW(loadVectors((dir / "missing.txt").string()), std::runtime_error);
}

}  // namespace
}  // namespace difftest
