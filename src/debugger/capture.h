// Running the debugger on the script and keeping the unassembly part of its
// listing in the instruction file.
#pragma once

#include <string_view>
#include <vector>

#include "debugger/exchange_files.h"
#include "debugger/listing_scan.h"

namespace hexweld {

// The command line the interpreter runs: the script is the debugger's input,
// the listing its output.
inline constexpr std::string_view kDebuggerCommand = "debug < $!temp!$.a2h   > !$temp$!.a2h";

// What the assemble echo of the listing showed (see ListingScan).
struct AssembleEcho {
  std::vector<long> rejectedPrompts;  // empty when the debugger took every line
  std::vector<Rejection> rejections;  // the same, with where the debugger stopped
  long prompts = 0;                   // 0 when the debugger shows no prompts
  std::vector<long> promptOffsets;    // the offset each prompt shows
};

// Runs the debugger, then scans the listing (left open on channel 4) into the
// instruction file (channel 5, closed).
AssembleEcho runDebugger();

}  // namespace hexweld
