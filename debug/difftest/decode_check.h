// Checking debug's unassembly of memory against objdump's decoding of the same
// bytes, with what the 8086 leaves undefined shown as DB by debug.
#pragma once

#include <string>
#include <vector>

#include "binutils.h"
#include "session.h"

namespace difftest {

enum class OpcodeKind {
  kDefined,       // an 8086 instruction: debug must decode it as objdump does
  kUndocumented,  // an alias the 8086 executes: DB or objdump's decoding
  kUndefined,     // no 8086 instruction (later CPUs' opcodes included): DB
};

// The kind of the instruction whose opcode is bytes[at] (after any prefixes).
OpcodeKind classify(const Bytes& bytes, size_t at);

// Joins each run of prefix-only items to the instruction that follows it, so
// "ES:" + "MOV AX,[BX]" compares like objdump's one instruction; a prefix before
// DB or at the end stays alone.
std::vector<Item> mergePrefixes(const std::vector<Item>& items);

// Checks one (merged) item. `memory` holds the bytes from the item's address on
// (at least as many as the longest instruction); `reference` is objdump's first
// instruction decoded from exactly those bytes. Returns "" or what is wrong.
std::string checkItem(const Item& item, const Bytes& memory, const Insn& reference);

}  // namespace difftest
