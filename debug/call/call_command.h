// debug --call ROUTINE [ARG ...] [--trace] [--limit N]: runs ROUTINE as
// QuickBASIC 4.5's CALL ABSOLUTE runs it with the ARGs (call_args.h), twice
// at two SADD(asm$) offsets, and prints the variables after the far return,
// one line per rule broken and a line for what it used outside DGROUP. With
// --trace, DEBUG's prompt at the routine's first instruction instead.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "isa/operation.h"

namespace dbg {

class LineReader;

// The exit statuses of --call.
enum CallStatus : int {
  kCallKept = 0,        // no rule broken
  kCallBroken = 1,      // a rule broken, the bound hit, or the session ended before the return
  kCallUnreadable = 2,  // the ROUTINE or an ARG cannot be read
};

// `words` are the command-line words after --call. Reads keys for the
// routine (and with --trace the commands) from `in`; writes to `out`, and
// the reason a ROUTINE or ARG cannot be read to `err`. With --trace the
// session is `interactive` (a user at a terminal) and reads its lines
// through `reader` when there is one. The routine runs on processor `level`,
// or the highest its lines .186 or .286 name.
int runCallCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                   std::ostream& err, bool interactive, LineReader* reader,
                   Level level = Level::k8086);

}  // namespace dbg
