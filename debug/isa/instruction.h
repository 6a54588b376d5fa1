// The value where the assembler's parser, the encoder, the decoder and the
// formatter meet: one listing item (an instruction with its prefixes, prefixes
// alone, or a DB/DW data line), independent of its text and of its bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "isa/opcodes.h"

namespace dbg {

// The most prefixes one line may write before its instruction.
inline constexpr int kMaxPrefixes = 8;

// ES:, CS:, SS: or DS: (26, 2E, 36, 3E).
inline bool isSegmentPrefix(uint8_t b) { return (b & 0xE7) == 0x26; }
// REPNZ or REPZ (F2, F3).
inline bool isRepeatPrefix(uint8_t b) { return b == 0xF2 || b == 0xF3; }

// The most bytes one DB or DW line may give.
inline constexpr int kMaxDataBytes = 256;

// A jump or call distance written before the operand.
enum class Distance : uint8_t { kDefault, kShort, kNear, kFar };

// Memory addressing: the r/m codes 0-7 of the ModRM byte, plus a direct address.
enum class Base : uint8_t { kBxSi, kBxDi, kBpSi, kBpDi, kSi, kDi, kBp, kBx, kDirect };

struct Operand {
  OperandType type = OperandType::kNone;
  uint8_t reg = 0;   // register number of kReg8, kReg16, kSreg, kSt
  uint8_t size = 0;  // memory: 0 not given, else its bytes (4 also a far pointer)
  Base base = Base::kDirect;
  uint16_t disp = 0;     // memory displacement or direct address
  uint8_t dispSize = 0;  // decoded memory: 0, 1 or 2 displacement bytes
  // Parsed memory: a displacement was written, which is assembled even when
  // it is 0 ([BX+SI+0] takes a displacement byte, as in DEBUG).
  bool dispWritten = false;
  uint16_t value = 0;     // immediate, jump target, or far pointer offset
  uint16_t segment = 0;   // far pointer segment
  bool negative = false;  // immediate written with a minus sign
  bool plus = false;      // immediate written with a plus sign: a sign-extended byte
  bool stackTop = false;  // parsed kSt: written as ST, not ST(0) to ST(7)
  // Written with LONG, which asks for an encoding longer than the shortest:
  // a register or direct address in the ModRM byte's r/m field, a two-byte
  // displacement, the widest immediate the mnemonic has for it. Parsed: the
  // source wrote it; to be listed: the listing writes it (markLongOperands).
  bool longForm = false;
  // Parsed: the value names a label defined further on, so the encoder takes
  // the long form (near jump, 16-bit immediate or displacement) that any
  // value fits; with `placeholder` the value is a stand-in and the checks of
  // reach and width wait for the real one.
  bool forward = false;
  bool placeholder = false;
  Distance distance = Distance::kDefault;
};

enum class ItemKind : uint8_t { kInstruction, kPrefixes, kBytes, kWords };

struct Instruction {
  ItemKind kind = ItemKind::kInstruction;
  // The mnemonic as the parser read it (upper case); the decoder sets it from
  // `entry`. `entry` is the table row the decoder decoded or the encoder
  // chose; the parser leaves it empty, and the formatter refuses an
  // instruction without one.
  std::string_view mnemonic;
  const OpcodeEntry* entry = nullptr;
  std::array<Operand, 3> operands{};
  int operandCount = 0;
  // Prefix bytes in the order they come before the opcode. A segment override
  // written inside a memory operand is the last one.
  std::array<uint8_t, kMaxPrefixes> prefixes{};
  int prefixCount = 0;
  // DB and DW items: their bytes; DW words are stored low byte first.
  std::array<uint8_t, kMaxDataBytes> data;  // `dataCount` of them are set
  int dataCount = 0;
  // Decoded items: where they stand and their length in bytes.
  uint16_t address = 0;
  int length = 0;
};

// The most bytes one listing item may take: the width of the listing's byte
// column.
inline constexpr int kMaxItemBytes = 7;

}  // namespace dbg
