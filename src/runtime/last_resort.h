// The report for an error that no trap can take.
#pragma once

#include <string>
#include <string_view>

#include "runtime/errors.h"

namespace hexweld {

// The report's line without line ends, with `moduleName` padded to eight
// characters: 'File not found in line 0 of module HEXWELD  at address 1A2B:0040'.
std::string lastResortLine(const RuntimeError& e, std::string_view moduleName);

// Writes the report, closes all files and, when both standard input and
// output are the console, waits for a key.
void lastResortReport(const RuntimeError& e, std::string_view moduleName);

}  // namespace hexweld
