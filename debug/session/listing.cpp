#include "session/listing.h"

#include <algorithm>

#include "isa/decoder.h"
#include "isa/encoder.h"

namespace dbg {

void Listing::record(Address at, int length, ItemKind kind) {
  const int piece = kind == ItemKind::kWords ? kMaxItemBytes - 1 : kMaxItemBytes;
  while (length > kMaxItemBytes) {
    const bool prefixes = kind == ItemKind::kInstruction;
    const int first = prefixes ? std::min(length - kMaxItemBytes, kMaxItemBytes) : piece;
    recordOne(at, first, prefixes ? ItemKind::kPrefixes : kind);
    at.offset = static_cast<uint16_t>(at.offset + first);
    length -= first;
  }
  recordOne(at, length, kind);
}

void Listing::recordOne(Address at, int length, ItemKind kind) {
  const uint32_t linear = place(at.segment, at.offset);
  itemLength_[linear] = static_cast<uint8_t>(length);
  itemKind_[linear] = static_cast<uint8_t>(kind);
}

void Listing::forget(Address at, int length) {
  int first = at.offset - (kMaxItemBytes - 1);
  if (first < 0) first = 0;
  for (int o = first; o < at.offset + length && o < 0x10000; ++o) {
    const uint32_t linear = place(at.segment, static_cast<uint16_t>(o));
    if (itemLength_[linear] != 0 && o + itemLength_[linear] > at.offset) itemLength_[linear] = 0;
  }
}

Instruction Listing::item(const Memory& memory, Address at) const {
  const uint16_t offset = at.offset;
  const CodeBytes bytes = CodeBytes::inMemory(memory.bytes(), at.segment, offset);
  Instruction inst;
  const uint32_t linear = place(at.segment, offset);
  const int assembled = itemLength_[linear];
  if (assembled != 0) {
    inst = decodeItem(bytes, offset, static_cast<ItemKind>(itemKind_[linear]), assembled, level_);
  } else {
    inst = decode(bytes, offset, Decoding::kListing, level_);
    // Never run into an item assembled further on.
    for (int i = 1; i < inst.length; ++i) {
      if (offset + i < 0x10000 &&
          itemLength_[place(at.segment, static_cast<uint16_t>(offset + i))] != 0) {
        inst = decodeItem(bytes, offset, ItemKind::kBytes, 1, level_);
        break;
      }
    }
  }
  markLongOperands(inst);
  // The assembler takes a jump or call to SEG:OFF as near when SEG is the
  // segment it assembles in: the listing's own segment, or the start-up
  // segment that "a" assembles in by default. A far one there is written
  // FAR, so that its text assembles far again.
  for (Operand& op : inst.operands) {
    if (op.type == OperandType::kFarPointer &&
        (op.segment == at.segment || op.segment == kStartSegment)) {
      op.distance = Distance::kFar;
    }
  }
  return inst;
}

void Listing::appendLine(std::string& out, const Memory& memory, Address at,
                         const Instruction& inst) {
  formatInstruction(inst, text_);
  const CodeBytes bytes = CodeBytes::inMemory(memory.bytes(), at.segment, at.offset);
  appendListingLine(out, at.segment, at.offset, bytes.data(), inst.length, text_);
}

}  // namespace dbg
