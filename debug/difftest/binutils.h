// GNU as and objdump as the reference 8086 assembler and disassembler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace difftest {

using Bytes = std::vector<uint8_t>;

// One instruction as objdump decodes it: offset in its chunk, bytes, Intel text.
struct Insn {
  uint32_t offset = 0;
  Bytes bytes;
  std::string text;
};

// Decodes every chunk on its own, as 16-bit code starting at offset 0 (each
// chunk is its own section, so no instruction runs from one into the next).
std::vector<std::vector<Insn>> objdumpChunks(const std::vector<Bytes>& chunks);

struct GasResult {
  std::vector<std::vector<Insn>> insns;  // per source, decoded by objdump
  std::vector<std::string> errors;       // per source: as's message, empty if it assembled
};

// Assembles every source (GAS Intel syntax, 8086 and 8087 only) in a section of
// its own that starts with the label "c<index>", then decodes the result.
GasResult gasChunks(const std::vector<std::string>& sources);

std::string hexBytes(const Bytes& bytes);  // "B80100"

}  // namespace difftest
