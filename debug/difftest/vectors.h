// The assembler vector table: one case a line,
//   DEBUG line[ // DEBUG line...] | GAS Intel line[; GAS line...] | tags
// "error" as the GAS side means debug must reject the case. Tags: bytes=HEX
// (debug must give exactly these bytes), at=XXXX (assemble the case there rather
// than in a slot of its own; for the segment's end), known-gap: reason (a known fault of
// debug: reported as skipped while it lasts). {.+N} and {.-N} (N hex) stand for
// the case's own address plus or minus N, written in each tool's notation.
// A comment line "## Name" starts a group of cases; each group is one test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace difftest {

struct Vector {
  int line = 0;                         // in the vector file
  std::vector<std::string> debugLines;  // placeholders still in
  std::string gas;
  bool expectError = false;
  std::string bytes;  // upper-case hex, or empty
  std::string gap;    // reason, or empty
  int at = -1;        // a fixed address, or -1
  std::string group;  // the "## " heading above the case
};

std::vector<Vector> loadVectors(const std::string& path);

// The case's lines with placeholders resolved for an address `base`.
std::vector<std::string> debugSource(const Vector& v, uint16_t base);
// The GAS side, relative to the label "c<index>" that starts the case's section.
std::string gasSource(const Vector& v, size_t index);

// The groups in file order, as test names ("Arithmetic and logic" -> ArithmeticAndLogic).
std::vector<std::string> vectorGroups(const std::vector<Vector>& vectors);
std::string groupName(const std::string& group);

}  // namespace difftest
