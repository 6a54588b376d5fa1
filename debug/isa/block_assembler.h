// Assembling with labels. Two ways, as the lines arrive:
//  - a whole block at once (commands from a file or a pipe): every label of
//    the block is known, so forward and backward targets get the shortest
//    encodings, found in passes until the sizes settle;
//  - line by line (at a terminal): a label not defined yet takes the long
//    form, whose bytes are filled in when the label is defined; one still
//    undefined at the end of the block is reported then.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "isa/assembler.h"
#include "isa/labels.h"

namespace dbg {

// One source line of a block and what it gave.
struct BlockLine {
  std::string text;
  uint16_t address = 0;   // where it stands: the address of its prompt
  AssembleResult result;  // its bytes, nothing, or its error
};

// Assembles `lines` (their text set) one after the other from `start`, with
// the labels in `labels` and those the block defines, and fills in each
// line's address and result. A rejected line assembles nothing and defines
// nothing. The labels the block defines are added to `labels`. Returns the
// address after the block. `segment` is the segment assembled in and `coding`
// how quoted text is taken (see assembleLine); the lines are assembled at
// processor `level` up to a line .8086, .186 or .286, then at the level it
// names.
uint16_t assembleBlock(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                       std::optional<uint16_t> segment = std::nullopt,
                       TextCoding coding = TextCoding::kBytes, Level level = Level::k8086);

// The same block assembled line by line, as at a terminal: a label defined
// further on takes the long form, filled in when it is defined; a line that
// the label does not fit then, or whose label stays undefined, is rejected
// (its place stays taken).
uint16_t assembleLineByLine(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                            std::optional<uint16_t> segment = std::nullopt,
                            TextCoding coding = TextCoding::kBytes, Level level = Level::k8086);

// A line reported after it was assembled: its bytes changed when a label it
// waited for was defined, or that label does not fit, or it was never defined.
struct LateLine {
  BlockLine line;  // its text, its address and what it gives now
  // For a line that gives an error: the label it is about, and whether that
  // label was never defined (else it does not fit).
  std::string label;
  bool undefined = false;
};

// Line-by-line assembly with labels into one session's table.
class LineAssembler {
 public:
  explicit LineAssembler(LabelTable& labels, std::optional<uint16_t> segment = std::nullopt,
                         TextCoding coding = TextCoding::kBytes, Level level = Level::k8086)
      : labels_(labels), segment_(segment), coding_(coding), level_(level) {}

  // Assembles `text` at `address`; a label the line defines is defined. Lines
  // assembled before that waited for this label are re-assembled into `late`:
  // their new bytes (of the length they had), or an error about the label
  // that does not fit.
  AssembleResult assemble(const std::string& text, uint16_t address, std::vector<LateLine>& late);

  // The end of the block: every line still waiting for a label is reported
  // into `late` with the label it still misses, and forgotten.
  void finish(std::vector<LateLine>& late);

  // How many times a line waiting for labels has been looked at again since
  // the assembler was made: once for each label it waits for, when that
  // label is defined, so the count stays in proportion to the lines.
  long revisits() const { return revisits_; }

 private:
  struct Waiting {
    std::string text;
    uint16_t address;
    int length;
    Level level;                               // the processor level it was assembled at
    std::set<std::string, std::less<>> names;  // labels not defined when it was assembled
    size_t missing;                            // how many of them are still undefined
    bool settled = false;                      // filled in and reported
  };
  // Re-assembles the lines that waited for `defined` and need no other label.
  void settle(const std::string& defined, std::vector<LateLine>& late);

  LabelTable& labels_;
  std::optional<uint16_t> segment_;
  TextCoding coding_;
  Level level_;                   // from a line .8086, .186 or .286 on, the level it names
  std::vector<Waiting> waiting_;  // in the order assembled
  std::map<std::string, std::vector<size_t>, std::less<>> waitingFor_;  // label: lines in waiting_
  long revisits_ = 0;
};

}  // namespace dbg
