// Assembling with labels. Two ways, as the lines arrive:
//  - a whole block at once (commands from a file or a pipe): every label of
//    the block is known, so forward and backward targets get the shortest
//    encodings, found in passes until the sizes settle;
//  - line by line (at a terminal): a label not defined yet takes the long
//    form, whose bytes are filled in when the label is defined; one still
//    undefined at the end of the block is reported then.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "isa/assembler.h"
#include "isa/labels.h"

namespace dbg {

// What a line of a block gave: an AssembleResult without the room for the
// longest item, as a block may hold many lines.
struct LineResult {
  LineResult() = default;
  explicit LineResult(const AssembleResult& r)
      : ok(r.ok),
        empty(r.empty),
        kind(r.kind),
        bytes(r.bytes.begin(), r.bytes.begin() + r.length),
        length(r.length),
        errorColumn(r.errorColumn),
        missing(r.missing),
        label(r.label),
        labelColumn(r.labelColumn) {}

  bool ok = false;
  bool empty = false;  // nothing to assemble: a comment, a label alone
  ItemKind kind = ItemKind::kInstruction;
  std::vector<uint8_t> bytes;  // `length` of them
  int length = 0;
  int errorColumn = 0;
  char32_t missing = 0;  // a quoted character CP437 lacks, where it failed
  std::string label;     // the label the line defines, in upper case
  int labelColumn = 0;
};

// One source line of a block and what it gave.
struct BlockLine {
  std::string text;
  uint16_t address = 0;  // where it stands: the address of its prompt
  LineResult result;     // its bytes, nothing, or its error
};

// Assembles `lines` (their text set) one after the other from `start`, with
// the labels in `labels` and those the block defines, and fills in each
// line's address and result. A rejected line assembles nothing and defines
// nothing. The labels the block defines are added to `labels`. Returns the
// address after the block. `segment` is the segment assembled in and `coding`
// how quoted text is taken (see assembleLine).
uint16_t assembleBlock(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                       std::optional<uint16_t> segment = std::nullopt,
                       TextCoding coding = TextCoding::kBytes);

// The same block assembled line by line, as at a terminal: a label defined
// further on takes the long form, filled in when it is defined; a line that
// the label does not fit then, or whose label stays undefined, is rejected
// (its place stays taken).
uint16_t assembleLineByLine(std::vector<BlockLine>& lines, uint16_t start, LabelTable& labels,
                            std::optional<uint16_t> segment = std::nullopt,
                            TextCoding coding = TextCoding::kBytes);

// A line whose bytes changed after it was assembled, or a line that a label
// defined later does not fit, or one whose label was never defined.
struct LateLine {
  std::string text;
  uint16_t address = 0;
  AssembleResult result;   // ok: the bytes to store there; else the error
  std::string label;       // for an error: the label it is about
  bool undefined = false;  // the label was never defined in the block
};

// Line-by-line assembly with labels into one session's table.
class LineAssembler {
 public:
  explicit LineAssembler(LabelTable& labels, std::optional<uint16_t> segment = std::nullopt,
                         TextCoding coding = TextCoding::kBytes)
      : labels_(labels), segment_(segment), coding_(coding) {}

  // Assembles `text` at `address`; a label the line defines is defined. Lines
  // assembled before that waited for this label are re-assembled into `late`.
  AssembleResult assemble(const std::string& text, uint16_t address, std::vector<LateLine>& late);

  // The end of the block: every line still waiting for a label is reported
  // into `late`, and forgotten.
  void finish(std::vector<LateLine>& late);

 private:
  struct Waiting {
    std::string text;
    uint16_t address;
    int length;
    std::set<std::string, std::less<>> names;  // labels not defined when it was assembled
  };
  // Re-assembles the lines that waited for `defined` and need no other label.
  void settle(const std::string& defined, std::vector<LateLine>& late);

  LabelTable& labels_;
  std::optional<uint16_t> segment_;
  TextCoding coding_;
  std::vector<Waiting> waiting_;
};

}  // namespace dbg
