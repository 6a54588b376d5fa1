// What "u" lists: a record of the items assembled into memory, so that their
// bytes list along the boundaries they were assembled with, and the text each
// item is listed as, with the marks that make the text assemble to the same
// bytes again (LONG, FAR).
#pragma once

#include <cstdint>
#include <string>

#include "cpu/cpu.h"
#include "isa/formatter.h"
#include "isa/instruction.h"
#include "session/address.h"

namespace dbg {

class Listing {
 public:
  // Records an item of `length` bytes assembled at `at`, as listing items of
  // at most kMaxItemBytes: a longer DB or DW line in pieces of that many bytes
  // (whole words for DW), a longer instruction with its leading prefixes on
  // lines of their own.
  void record(Address at, int length, ItemKind kind);
  // Forgets the items that the `length` bytes from `at` overlap: memory
  // written there by other means lists as it decodes.
  void forget(Address at, int length);

  // The item at `at` in `memory`, ready to format: as it was assembled, else
  // as it decodes (never running into an item assembled further on); LONG on
  // the operands the assembler would otherwise encode shorter, FAR on a far
  // target the assembler would otherwise take as near.
  Instruction item(const Memory& memory, Address at) const;
  // Appends the listing line of `inst`, the item at `at` in `memory`, without
  // a line end.
  void appendLine(std::string& out, const Memory& memory, Address at, const Instruction& inst);

  // The processor level whose instructions the bytes decode as.
  void setLevel(Level level) { level_ = level; }

 private:
  void recordOne(Address at, int length, ItemKind kind);

  // The linear address of SEGMENT:OFFSET on the level (past 1 MiB on the
  // 80286's, as its memory goes on).
  uint32_t place(uint16_t segment, uint16_t offset) const {
    const uint32_t mask = level_ == Level::k8086 ? kMemorySize - 1 : kHighMemorySize - 1;
    return ((uint32_t{segment} << 4) + offset) & mask;
  }

  // Per linear address: the length of the item assembled there (0 for none)
  // and its ItemKind.
  ZeroedBytes itemLength_{kHighMemorySize};
  ZeroedBytes itemKind_{kHighMemorySize};
  // Scratch space for one item's text, reused.
  InstructionText text_;
  Level level_ = Level::k8086;
};

}  // namespace dbg
