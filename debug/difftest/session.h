// Running the debug program on a command script and reading its output back:
// the assemble prompts and error markers, and the unassembly listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "binutils.h"
#include "hex_text.h"

namespace difftest {

// One "SSSS:OOOO " assemble prompt with the line echoed after it.
struct Prompt {
  uint16_t addr = 0;
  std::string echo;
  bool rejected = false;  // followed by a "^ Error" line
};

// One listing line: address, byte column and the text from the mnemonic on.
struct Item {
  uint16_t addr = 0;
  Bytes bytes;
  std::string text;  // mnemonic and operands, trailing blanks removed
};

// The output that follows one echoed command.
struct Block {
  std::string command;
  std::vector<Prompt> prompts;     // for "a"
  std::vector<Item> items;         // for "u"
  std::vector<std::string> stray;  // lines that fit neither shape
};

// Runs debug with `commands` (one per line, "q" appended) and splits its output
// at the command echoes.
std::vector<Block> runDebug(const std::vector<std::string>& commands);

// Parses a listing line; false if it does not have the listing shape.
bool parseItem(const std::string& line, Item* item);

using hextext::hex2;  // "0F"
using hextext::hex4;  // "0B3C"

}  // namespace difftest
