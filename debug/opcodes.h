// The 8086 instruction set as one table. The assembler picks rows by mnemonic
// and operand forms; the disassembler picks them by opcode byte. Where several
// rows fit one encoding, the first one in table order is what the disassembler
// shows, so aliases and reversed operand orders come after the preferred row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dbg {

// What an operand position of a row takes, and how it is encoded.
enum class Form : uint8_t {
  kNone,
  // Fixed registers and constants, not encoded.
  kAL,
  kAX,
  kCL,
  kDX,
  kES,
  kCS,
  kSS,
  kDS,
  kOne,    // the shift count 1
  kThree,  // INT 3
  // Registers in the reg field of the ModRM byte.
  kR8,
  kR16,
  kSreg,
  // Registers in the low three bits of the opcode.
  kOpReg8,
  kOpReg16,
  // The r/m field of the ModRM byte.
  kRM8,
  kRM16,
  kMem,     // memory of any size (LEA, LDS, LES)
  kMemFar,  // a far pointer in memory (JMP FAR [BX])
  kRMAny,   // register or memory of any size (ESC)
  // A direct address without ModRM byte (MOV AL,[1234]).
  kMoffs8,
  kMoffs16,
  // Immediates.
  kImm8,
  kImm16,
  kSImm8,   // a byte that the processor sign-extends to a word
  kEscNum,  // ESC's six-bit number, spread over the opcode and the reg field
  // Jump targets.
  kRel8,
  kRel16,
  kFarPtr,  // SEG:OFF
};

// How the ModRM byte is used.
inline constexpr int8_t kNoModrm = -1;
inline constexpr int8_t kModrmReg = -2;  // the reg field holds an operand
inline constexpr int8_t kModrmEsc = -3;  // the reg field holds part of ESC's number
// 0 to 7: the reg field holds this opcode extension.

// Row flags.
inline constexpr uint8_t kAsmOnly = 1;    // an alias the disassembler never shows
inline constexpr uint8_t kPrefix = 2;     // a prefix byte (REP, LOCK, ES: ...)
inline constexpr uint8_t kSegPrefix = 4;  // a segment override prefix
inline constexpr uint8_t kSecond0A = 8;   // a second opcode byte 0A (AAM, AAD)

struct OpcodeEntry {
  const char* mnemonic;
  Form op1;
  Form op2;
  uint8_t opcode;
  int8_t modrm;  // kNoModrm, kModrmReg, kModrmEsc or an extension 0 to 7
  uint8_t flags;
};

// Every row, in table order.
std::span<const OpcodeEntry> opcodeTable();

// The rows of one mnemonic (upper case), in table order; empty if unknown.
std::span<const OpcodeEntry* const> rowsForMnemonic(std::string_view mnemonic);

// The rows whose encoding starts with this byte, in table order.
std::span<const OpcodeEntry* const> rowsForOpcode(uint8_t byte);

// True if a memory operand in `position` (0 or 1) of `row` must be written
// with BYTE PTR or WORD PTR, because the mnemonic has rows of both sizes that
// the other operand does not tell apart.
bool needsSizeSpecifier(const OpcodeEntry& row, int position);

// Number of operands a row takes (0 to 2).
int operandCount(const OpcodeEntry& row);

// Register names by number: 8-bit, 16-bit and segment registers.
extern const char* const kReg8Names[8];
extern const char* const kReg16Names[8];
extern const char* const kSregNames[4];

}  // namespace dbg
