#include "isa/block_assembler.h"

#include <gtest/gtest.h>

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
    for (int i = 0; i < kLines; ++i) s.lines.push_back("w" + std::to_string(i) + ":");
    shapes.push_back(std::move(s));
  }
  {
    // A chain: each line defines a label and waits for the next two.
    Shape s{"chained labels", {}, 2L * kLines};
    for (int i = 0; i < kLines; ++i) {
      s.lines.push_back("k" + std::to_string(i) + ": dw k" + std::to_string(i + 1) + "-k" +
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
    std::vector<BlockLine> late;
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
    for (const BlockLine& line : late) {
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
  std::vector<BlockLine> late;
  const char* const lines[] = {"dw two-one", "dw two", "one: nop", "dw one", "two: nop"};
  uint16_t address = 0x100;
  for (const char* text : lines) {
    address = static_cast<uint16_t>(address + assembler.assemble(text, address, late).length());
  }
  assembler.finish(late);
  // two-one waits for both and is filled in when two is defined, before dw two.
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].text, "dw two-one");
  EXPECT_EQ(late[0].address, 0x100);
  EXPECT_EQ(late[0].result.bytes, (std::vector<uint8_t>{0x03, 0x00}));
  EXPECT_EQ(late[1].text, "dw two");
  EXPECT_EQ(late[1].result.bytes, (std::vector<uint8_t>{0x07, 0x01}));
}

}  // namespace
}  // namespace dbg
