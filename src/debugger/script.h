// The debugger script: the source lines DEBUG is to assemble, framed by the
// commands that assemble them at offset 0, unassemble them again and quit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/exchange_files.h"
#include "debugger/routine_labels.h"

namespace hexweld {

// What the script phase hands on. `lineCount` fixes the number of extra
// unassembly commands and the number of listing lines the hex phase reads;
// `sourceLines` holds each kept line's number in the source file (counting
// every line read, kept or not), in order, to name a line the debugger
// rejects. The kept lines' text stays in the script file only (see
// ScriptLines), so however long the lines are, memory holds one number each;
// `labels` notes which kept line defines each label, for the hints.
struct Script {
  long lineCount = 0;
  std::vector<long> sourceLines;
  RoutineLabels labels;
};

// How many "u" commands follow "u0": one for every full 31 kept lines, so the
// listing reaches past the last assembled instruction.
long extraUnassembleCommands(long lineCount);

// More than 16,383 kept lines raise 5 as soon as the next one is read, before
// the debugger runs. Creates the hex file (left open on channel 2 for the hex
// phase), reads the
// source from channel 1 and writes the script file on channel 3, which it closes.
// A source line ends at CR LF, CR or LF (see readSourceLine), so a file reads
// as its editor shows it; a UTF-8 byte-order mark at the start is skipped;
// the lines kept and their trimming are source::keptLine's
// (common/source_lines.h), which debug's --call reads sources with too.
Script writeScript();

// Reads kept lines back from the script file, which holds them in order after
// its first command line, each as written. A kept line holds no CR, LF, NUL
// or Ctrl-Z, so it reads back byte for byte. Opens the script file on channel
// 3 at the first call and leaves it open (closeChannel ends the reading).
// Lines asked in ascending order take one pass over the file together; an
// earlier line than the last one read starts again from the top.
class ScriptLines {
 public:
  // `lineCount` is the script's number of kept lines.
  explicit ScriptLines(long lineCount) : lineCount_(lineCount) {}
  // The text of the n-th kept line (1-based). Raises 5 for an n outside 1 to
  // lineCount; raises what reading the file raises (53 when the script file
  // is gone, 62 when it ends early).
  std::string operator()(long n);

 private:
  long lineCount_;
  long nextLine_ = 0;  // the kept line the next read returns; 0 before the file is open
};

}  // namespace hexweld
