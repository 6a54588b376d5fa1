// One canonical text for an instruction, whether DEBUG's listing or objdump's
// Intel syntax describes it, so the two can be compared as strings.
//
// Lower case; aliases resolved to one name (JZ -> je, REPE -> repz, SAL -> shl);
// prefixes as sorted leading words, segment overrides among them wherever they
// were written; numbers as 0x values reduced to 16 bits (so -02 and 0xfffe
// agree); memory as [regs+0xdisp]; BYTE/WORD PTR kept only where no register
// operand gives the size; far indirect jumps and calls as "far [..]"; string
// instructions as movsb, cmpsw and so on; jump targets as absolute offsets.
#pragma once

#include <cstdint>
#include <string>

#include "binutils.h"

namespace difftest {

std::string canonDebug(const std::string& text);

// `origin` is the address of the instruction's first byte: objdump prints jump
// targets relative to the start of the chunk it decoded, DEBUG absolute ones.
// Prefixes come from the bytes, not from objdump's wording of them. The 8087
// (D8-DF) is described as DEBUG lists it: objdump's name where the 8087 has
// the instruction, its alias encodings by the instruction DEBUG lists, the
// rest as ESC from the bytes. 0F is POP CS, as the 8086 runs it.
std::string canonObjdump(const Insn& insn, uint16_t origin);

bool isPrefixByte(uint8_t b);
size_t prefixCount(const Bytes& bytes);  // leading prefix bytes

}  // namespace difftest
