// The scan of the debugger's listing: which lines are unassembled
// instructions, and which source lines the assembler rejected.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/rejection_hint.h"
#include "debugger/routine_labels.h"
#include "debugger/script.h"
#include "runtime/visible_text.h"

namespace hexweld {

// The hints, which debug gives at a terminal too.
using hints::LabelDefinition;
using hints::nonUtf8LocaleHint;
using hints::quotedCharacterHint;
using hints::rejectionHint;
using hints::RoutineFacts;
using hints::StopPlace;

enum class ScanStep {
  kSkip,  // the line is not copied
  kCopy,  // the line is copied to the instruction file
  kStop,  // the line is exactly "q": the scan ends, the line is not copied
};

// A rejected line: its 1-based prompt number (prompt n took the n-th kept
// line; 0 stands for a marker before any prompt) and where the debugger
// stopped in it.
struct Rejection {
  long prompt;
  StopPlace stop;
};

// Fed the trimmed listing lines in order. Nothing before the first line
// that begins "-u" is copied, a "-u" line never is, every other line after it is. Before that first
// "-u" line it also follows the assemble echo: every address prompt ("SSSS:OOOO", after the "-a"
// echo) takes one script line, and a marker line (starting "^" and holding "Error") says the line
// just prompted was rejected.
class ListingScan {
 public:
  ScanStep next(std::string_view line) { return next(line, line); }
  // The same, given also the line as the debugger wrote it (`line` is it
  // trimmed), from which a marker's caret column is read.
  ScanStep next(std::string_view line, std::string_view raw);

  // The rejected lines as 1-based prompt numbers, in order, each once. Prompt n
  // took the n-th kept line; 0 stands for a marker before any prompt.
  const std::vector<long>& rejectedPrompts() const { return rejected_; }
  // The same rejections with where the debugger stopped: the marker's caret
  // column less that of the text after the prompt ("SSSS:OOOO "), and the
  // prompt's offset.
  const std::vector<Rejection>& rejections() const { return rejections_; }
  // The address prompts of the assemble echo; 0 when the debugger shows none.
  long prompts() const { return prompts_; }
  // The offset each of those prompts shows ("OOOO" of "SSSS:OOOO"), in order.
  const std::vector<long>& promptOffsets() const { return offsets_; }

 private:
  void followAssembleEcho(std::string_view line, std::string_view raw);

  bool seenUnassemble_ = false;
  bool seenAssemble_ = false;
  long prompts_ = 0;
  std::vector<long> offsets_;
  std::vector<long> rejected_;
  std::vector<Rejection> rejections_;
  long promptTextColumn_ = -1;  // where the echoed text starts in the last prompt line
  long promptOffset_ = -1;      // the last prompt's offset
};

// True when `line` begins with an address prompt: four hexadecimal digits, ":",
// four hexadecimal digits.
bool beginsWithAddress(std::string_view line);

// The kept lines' text for a report: the n-th kept line's (1-based). A report
// asks for the lines it names only, in ascending order, so a ScriptLines
// reads them in one pass over the script file.
using KeptText = std::function<std::string(long n)>;
// Takes each report line as it is made, so no report is ever held whole.
using ReportLine = std::function<void(std::string_view line)>;

// The console lines for the rejected prompts, given the kept lines' numbers in
// the source. Each rejected source line gets its number and text (bytes outside
// printable ASCII shown as <XX>), a caret under the place the debugger stopped
// (when known) and, when a common cause fits, one hint line:
//   Line 12 rejected by DEBUG: inc [bx]
//                                  ^
//   Hint: say the size of the memory operand: BYTE PTR [BX] or WORD PTR [BX]
// With `view` kUtf8 (a UTF-8 locale) valid UTF-8 shows as its characters,
// the caret counted in characters, and a quoted character CP437 lacks gets
// its hint (quotedCharacterHint). The hints about labels learn from `labels`
// which kept line defines a name, from `promptOffsets` (the assemble echo's,
// one a kept line and the closing one) where that line stands, and from
// `rejections` whether the debugger took it. True when it gave any line.
bool rejectionReport(const std::vector<Rejection>& rejections, const std::vector<long>& sourceLines,
                     const KeptText& text, const ReportLine& emit, TextView view = TextView::kBytes,
                     const RoutineLabels& labels = RoutineLabels(),
                     const std::vector<long>& promptOffsets = {});

// The assemble echo prompts each kept line once, and the empty line that ends
// the assembly. Any other number of prompts means the debugger split or
// joined lines, so its listing lines no longer stand for the source lines.
// Returns nothing when the count fits or no prompts were seen; otherwise one
// console line saying the counts differ.
std::vector<std::string> promptCountReport(long prompts, long keptLines);

// One listing line shows at most this many bytes of an item.
inline constexpr long kMaxListedItemBytes = 7;

// A kept line whose item takes more bytes than one listing line shows would be
// listed on several lines, and the listing would no longer stand for the
// source lines. The item's length is the step from its prompt to the next
// one, which any DEBUG shows. One console line per such kept line, e.g.
// "Line 4 takes 16 bytes; split it into items of at most 7 bytes: db ...";
// nothing when every item fits or the prompts do not match the kept lines.
// True when it gave any line.
bool longItemReport(const std::vector<long>& promptOffsets, const std::vector<long>& sourceLines,
                    const KeptText& text, const ReportLine& emit);

}  // namespace hexweld
