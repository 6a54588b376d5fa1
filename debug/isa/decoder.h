// The decoder: machine code to an Instruction, by the table's rows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "isa/instruction.h"

namespace dbg {

// Decoding reads at most this many bytes: three prefixes and the longest
// instruction, with room to spare.
inline constexpr int kDecodeWindow = 16;

// The bytes one item is decoded from: up to kDecodeWindow of them, taken
// from wherever they lie, and how many there are. The decoder never reads
// past size(); an instruction that would run past it does not decode.
class CodeBytes {
 public:
  CodeBytes() = default;
  // The first bytes of a buffer, at most kDecodeWindow of them.
  CodeBytes(std::span<const uint8_t> bytes);  // NOLINT: a buffer is its bytes
  CodeBytes(const uint8_t* bytes, size_t size) : CodeBytes(std::span(bytes, size)) {}
  template <size_t N>
  CodeBytes(const uint8_t (&bytes)[N]) : CodeBytes(std::span<const uint8_t>(bytes)) {}  // NOLINT
  // The bytes at `offset` of a 64 KiB segment, wrapping from FFFF to 0000.
  static CodeBytes inSegment(std::span<const uint8_t> segment, uint16_t offset);
  // The bytes at SEGMENT:OFFSET of a memory of 1 MiB (or any size): the
  // offset wraps within the segment, the linear address at the memory's end.
  static CodeBytes inMemory(std::span<const uint8_t> memory, uint16_t segment, uint16_t offset);

  int size() const { return size_; }
  // Byte `i`; 0 past size().
  uint8_t operator[](int i) const { return i < size_ ? bytes_[static_cast<size_t>(i)] : 0; }
  // The bytes from `i` on, as a shorter view.
  CodeBytes from(int i) const;
  const uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<uint8_t, kDecodeWindow> bytes_{};
  int size_ = 0;
};

// Which rows the decoder takes: the listing's (what DEBUG shows), or the
// processor's, which adds the encodings the 8086 runs but DEBUG lists as DB
// (rows marked kDecodeOnly).
enum class Decoding : uint8_t { kListing, kExecution };

// Decodes one listing item from `bytes`, standing at offset `address`: an
// instruction with its prefixes, a prefix alone when no instruction follows
// it, or a one-byte DB item for a byte that starts no instruction (or bytes
// that end before it does). Items never exceed kMaxItemBytes; every
// instruction carries its row in `entry`. The rows are those the processors
// of `level` have.
Instruction decode(const CodeBytes& bytes, uint16_t address, Decoding decoding = Decoding::kListing,
                   Level level = Level::k8086);

// An item as it was assembled: `length` bytes of the given kind. For
// kInstruction this decodes and returns a shorter or longer item only when the
// bytes no longer hold one instruction of that length.
Instruction decodeItem(const CodeBytes& bytes, uint16_t address, ItemKind kind, int length,
                       Level level = Level::k8086);

}  // namespace dbg
