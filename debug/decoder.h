// The decoder: machine code to an Instruction, by the table's rows.
#pragma once

#include <cstdint>

#include "instruction.h"

namespace dbg {

// Decoding reads at most this many bytes: three prefixes and the longest
// instruction, with room to spare.
inline constexpr int kDecodeWindow = 16;

// Decodes one listing item from `bytes` (kDecodeWindow of them readable),
// standing at offset `address`: an instruction with its prefixes,
// a prefix alone when no instruction follows it, or a one-byte DB item for a
// byte that starts no instruction. Items never exceed kMaxItemBytes.
Instruction decode(const uint8_t* bytes, uint16_t address);

// An item as it was assembled: `length` bytes of the given kind. For
// kInstruction this decodes and returns a shorter or longer item only when the
// bytes no longer hold one instruction of that length.
Instruction decodeItem(const uint8_t* bytes, uint16_t address, ItemKind kind, int length);

}  // namespace dbg
