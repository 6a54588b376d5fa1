#include "isa/block_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "isa/labels.h"

namespace dbg {
namespace {

// Line-by-line assembly looks at a waiting line again only when a label it
// waits for is defined: the work grows with the lines and the labels they
// use, never with the lines times the labels.
TEST(LineAssemblerTest, RevisitsEachWaitingLineOncePerLabelItWaitsFor) {
  constexpr int kLines = 3000;
  struct Shape {
    const char* what;
    std::vector<std::string> lines;
    long labelsWaitedFor;  // over all lines
  };
  std::vector<Shape> shapes;
  {
    // Every word waits for a label defined after all of them.
    Shape s{"forward words", {}, kLines};
    for (int i = 0; i < kLines; ++i) s.lines.push_back("dw w" + std::to_string(i));
    for (int i = 0; i < kLines; ++i) s.lines.push_back('w' + std::to_string(i) + ":");
    shapes.push_back(std::move(s));
  }
  {
    // A chain: each line defines a label and waits for the next two.
    Shape s{"chained labels", {}, 2L * kLines};
    for (int i = 0; i < kLines; ++i) {
      s.lines.push_back('k' + std::to_string(i) + ": dw k" + std::to_string(i + 1) + "-k" +
                        std::to_string(i + 2));
    }
    s.lines.push_back("k" + std::to_string(kLines) + ":");
    s.lines.push_back("k" + std::to_string(kLines + 1) + ":");
    shapes.push_back(std::move(s));
  }
  {
    // All the lines wait for one label.
    Shape s{"one label", std::vector<std::string>(kLines, "dw last"), kLines};
    s.lines.push_back("last:");
    shapes.push_back(std::move(s));
  }
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    LabelTable labels;
    LineAssembler assembler(labels);
    std::vector<LateLine> late;
    uint16_t address = 0;
    for (const std::string& text : shape.lines) {
      const AssembleResult r = assembler.assemble(text, address, late);
      ASSERT_TRUE(r.ok) << text;
      address = static_cast<uint16_t>(address + r.length());
    }
    assembler.finish(late);
    EXPECT_EQ(assembler.revisits(), shape.labelsWaitedFor);
    // Every word was filled in, with its label's value, and none is left.
    long words = 0;
    for (const LateLine& reported : late) {
      const BlockLine& line = reported.line;
      ASSERT_TRUE(line.result.ok) << line.text;
      ASSERT_EQ(line.result.length(), 2) << line.text;
      ++words;
    }
    EXPECT_EQ(words, kLines);
  }
}

TEST(LineAssemblerTest, AFilledInWordHoldsItsLabelsValue) {
  LabelTable labels;
  LineAssembler assembler(labels);
  std::vector<LateLine> late;
  const char* const lines[] = {"dw two-one", "dw two", "one: nop", "dw one", "two: nop"};
  uint16_t address = 0x100;
  for (const char* text : lines) {
    address = static_cast<uint16_t>(address + assembler.assemble(text, address, late).length());
  }
  assembler.finish(late);
  // two-one waits for both and is filled in when two is defined, before dw two.
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].line.text, "dw two-one");
  EXPECT_EQ(late[0].line.address, 0x100);
  EXPECT_EQ(late[0].line.result.bytes, (std::vector<uint8_t>{0x03, 0x00}));
  EXPECT_EQ(late[1].line.text, "dw two");
  EXPECT_EQ(late[1].line.result.bytes, (std::vector<uint8_t>{0x07, 0x01}));
}

// A held block starts every jump to one of its labels short and lengthens
// only those that do not reach, so in the end no jump within reach of its
// target keeps the long form. Random blocks of jumps forward and back over
// items of every size, their targets near the edge of reach or past it.
TEST(BlockAssemblerTest, NoJumpWithinReachKeepsTheLongForm) {
  std::mt19937 random(20270103);
  const char* const fillers[] = {
      "nop",     "inc ax",  "mov ax,1234", "db 1,2,3,4,5", "mov word ptr [bx+1234],5678",
      "push ax", "add bx,5"};
  int longJumps = 0, shortJumps = 0;
  for (int block = 0; block < 60; ++block) {
    SCOPED_TRACE(block);
    constexpr int kLines = 2000;
    constexpr int kLabelEvery = 4;
    std::vector<BlockLine> lines;
    for (int i = 0; i < kLines; ++i) {
      std::string text;
      if (i % kLabelEvery == 0) text = 'l' + std::to_string(i / kLabelEvery) + ": ";
      const int here = i / kLabelEvery;
      const int lastLabel = (kLines - 1) / kLabelEvery;
      const auto near = [&](int span) {
        const int offset = static_cast<int>(random() % (2 * span + 1)) - span;
        return 'l' + std::to_string(std::clamp(here + offset, 0, lastLabel));
      };
      const unsigned kind = random() % 12;
      if (kind < 4) {
        // A target up to 30 labels away (about 120 lines, past 127 bytes).
        text += "jmp " + near(30);
      } else if (kind == 4) {
        text += "jmp l" + std::to_string(random() % (lastLabel + 1));  // anywhere
      } else if (kind == 5) {
        text += "jz " + near(2);
      } else if (kind == 6) {
        text += "add bx," + near(8) + "-l" + std::to_string(here);  // 8 or 16 bits
      } else if (kind == 7) {
        text += "mov si," + near(40);
      } else {
        text += fillers[random() % std::size(fillers)];
      }
      lines.push_back({text, 0, {}});
    }
    LabelTable labels;
    assembleBlock(lines, 0x100, labels);
    for (const BlockLine& line : lines) {
      if (!line.result.ok) continue;  // a JZ out of reach, and what needs its label
      const std::vector<uint8_t>& b = line.result.bytes;
      if (b.empty() || (b[0] != 0xE9 && b[0] != 0xEB)) continue;
      if (b[0] == 0xEB) {
        ++shortJumps;
        continue;
      }
      ++longJumps;
      const int target = line.address + 3 + static_cast<int16_t>(b[1] | b[2] << 8);
      const int shortReach = target - (line.address + 2);
      EXPECT_TRUE(shortReach < -128 || shortReach > 127)
          << std::hex << line.address << " " << line.text << " to " << target
          << " takes E9 where EB reaches";
    }
  }
  // Both forms were met, so the blocks did test the choice.
  EXPECT_GT(longJumps, 1000);
  EXPECT_GT(shortJumps, 1000);
}

// Every name of a held block keeps its own value, however many there are and
// however alike they are: words that point at one another across the block,
// held and line by line, and the labels the table takes afterwards.
TEST(BlockAssemblerTest, ManyNamesEachKeepTheirValue) {
  constexpr int kNames = 1500;
  const auto name = [](int i) {
    // Names alike in their letters and lengths: n7, n7., n7$, n_7 ...
    static const char* const kShapes[] = {"n%d", "n%d.", "n%d$", "n_%d", "@n%d"};
    char buf[16];
    std::snprintf(buf, sizeof buf, kShapes[i % 5], i / 5);
    return std::string(buf);
  };
  const auto target = [](int i) { return (i * 7 + 3) % kNames; };
  std::vector<BlockLine> held;
  for (int i = 0; i < kNames; ++i) held.push_back({name(i) + ": dw " + name(target(i)), 0, {}});
  std::vector<BlockLine> typed = held;
  LabelTable heldLabels, typedLabels;
  assembleBlock(held, 0x100, heldLabels);
  assembleLineByLine(typed, 0x100, typedLabels);
  for (int i = 0; i < kNames; ++i) {
    SCOPED_TRACE(held[static_cast<size_t>(i)].text);
    const uint16_t at = static_cast<uint16_t>(0x100 + 2 * i);
    const uint16_t to = static_cast<uint16_t>(0x100 + 2 * target(i));
    const std::vector<uint8_t> word{static_cast<uint8_t>(to & 0xFF), static_cast<uint8_t>(to >> 8)};
    for (const std::vector<BlockLine>* lines : {&held, &typed}) {
      const BlockLine& line = (*lines)[static_cast<size_t>(i)];
      EXPECT_EQ(line.address, at);
      EXPECT_EQ(line.result.bytes, word);
    }
    std::string upper = name(i);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    for (const LabelTable* labels : {&heldLabels, &typedLabels}) {
      const uint16_t* value = labels->find(upper);
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(*value, at);
    }
  }
  EXPECT_EQ(heldLabels.find("N7.X"), nullptr);
}

}  // namespace
}  // namespace dbg
