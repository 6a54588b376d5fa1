// The report for an error that no trap can take.
#pragma once

#include <string>

#include "runtime/errors.h"

namespace hexweld {

// The report's line without line ends: 'File not found in line 0 of module
// HEXWELD  at address 1A2B:0040'.
std::string lastResortLine(const RuntimeError& e);

// Writes the report, closes all files and, when both standard input and
// output are the console, waits for a key. Returns the exit status to end with.
int lastResortReport(const RuntimeError& e);

}  // namespace hexweld
