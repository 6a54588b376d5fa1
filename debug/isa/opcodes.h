// The 8086's, the 80186's and the 8087's instruction set as one table of
// rows, and one table of the operand forms those rows use. The assembler picks rows by mnemonic and
// operand forms; the disassembler picks them by opcode byte. Both, and the formatter, learn what an
// operand form means from kForms alone.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "isa/operation.h"

namespace dbg {

// What an operand position of a row takes, and how it is encoded: see kForms.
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
  // Coprocessor operands: the stack top, a stack register in the r/m field,
  // and memory of 32, 64 and 80 bits, always written with its size.
  kST,
  kSTi,
  kMem32,
  kMem64,
  kMem80,
  kST1,        // ST(1), implied (FCOMPP)
  kMem16,      // a 16-bit integer in memory, always written with WORD PTR
  kMemWord,    // a control or status word in memory: [BX] or WORD PTR [BX]
  kMemNoSize,  // a coprocessor state area in memory, written without a size
};
inline constexpr int kFormCount = static_cast<int>(Form::kMemNoSize) + 1;

// Where an operand form sits in the encoding.
enum class Slot : uint8_t {
  kNone,        // no operand
  kFixed,       // implied by the opcode: a fixed register or constant
  kRegField,    // the reg field of the ModRM byte
  kRmField,     // the r/m field of the ModRM byte, with its displacement
  kOpcodeLow,   // the low three bits of the opcode byte
  kEscField,    // the opcode's low three bits and the reg field together
  kDirect,      // a 16-bit address after the opcode
  kImmediate,   // 1 or 2 bytes after the opcode and ModRM
  kRelative,    // 1 or 2 bytes of jump distance, relative to the item's end
  kFarPointer,  // offset and segment words
};

// What kind of value an operand holds, as the parser, the decoder and the
// formatter see it.
enum class OperandType : uint8_t {
  kNone,
  kReg8,
  kReg16,
  kSreg,
  kMemory,
  kImmediate,   // also a near or short jump target, as an absolute offset
  kFarPointer,  // SEG:OFF
  kSt,          // a coprocessor stack register ST(0) to ST(7)
};

// Bit masks (1 << Distance) of the distances an operand may be written with.
inline constexpr uint8_t kAnyDistance = 0x0F;
inline constexpr uint8_t kDefaultDistance = 1;  // none written
inline constexpr uint8_t kShortDistance = 2;    // SHORT
inline constexpr uint8_t kNearDistance = 4;     // NEAR
inline constexpr uint8_t kFarDistance = 8;      // FAR
// Bit masks of the memory sizes (Operand::size) a memory form takes.
inline constexpr uint8_t kSizeUnset = 1;
inline constexpr uint8_t kSize1 = 2;
inline constexpr uint8_t kSize2 = 4;
inline constexpr uint8_t kSize4 = 8;
inline constexpr uint8_t kSize8 = 16;
inline constexpr uint8_t kSize10 = 32;
inline constexpr uint8_t kAnySize = 0x3F;

// Which immediates an immediate form takes.
enum class ImmRange : uint8_t {
  kNone,
  kWord,        // any 16-bit value
  kByte,        // 00-FF, or -80 to -1 written with a minus
  kSignedByte,  // a value that a sign-extended byte gives
  kFixedValue,  // exactly `fixed`, without a minus
  kSixBits,     // 00-3F, without a minus
  kOffset,      // a jump target: any offset, without a minus
};

constexpr uint8_t typeBit(OperandType t) { return static_cast<uint8_t>(1u << static_cast<int>(t)); }

struct FormInfo {
  Form form;  // the form described: kForms[f].form == f
  Slot slot;
  // The registers this form takes (typeBit masks; 0 none), the type a decoded
  // register gets, and its number: `fixed`, or -1 for any register of the
  // type. For a kFixed constant, `fixed` is its value.
  uint8_t regTypes;
  OperandType reg;
  int8_t fixed;
  uint8_t regDistances;  // register: distances it may be written with
  // Memory this form takes: the sizes and distances it may be written with;
  // a memory-only form in the r/m field refuses a register there.
  uint8_t memSizes;
  uint8_t memDistances;
  // Immediates this form takes (slots kImmediate, kRelative, kEscField,
  // kFixed) and the distances they may be written with; a far pointer's too.
  ImmRange imm;
  uint8_t immDistances;
  // Bytes the operand adds after the opcode and ModRM (immediates, direct
  // addresses, jump distances, far pointers).
  uint8_t bytes;
  // The operand's size in bytes: register width, memory size (0 any), the
  // decoded memory operand's size.
  uint8_t size;
  bool sizeGiving;  // a register whose width tells the other operand's size
  // The memory size word the listing writes, and whether it writes it always
  // (FAR [BX]) or only where the mnemonic's other rows leave the size open.
  const char* sizeWord;
  bool sizeWordAlways;
};

namespace forms {
using T = OperandType;
using S = Slot;
using R = ImmRange;
constexpr uint8_t kB8 = typeBit(T::kReg8), kB16 = typeBit(T::kReg16), kBS = typeBit(T::kSreg),
                  kBSt = typeBit(T::kSt);
constexpr uint8_t kDef = kDefaultDistance, kAny = kAnyDistance;
constexpr uint8_t kNotShort = kAnyDistance & ~kShortDistance;

constexpr FormInfo fixedReg(Form f, uint8_t types, T type, int8_t n, uint8_t size, bool giving) {
  return {f, S::kFixed, types, type, n, kAny, 0, 0, R::kNone, 0, 0, size, giving, nullptr, false};
}
constexpr FormInfo constant(Form f, int8_t value) {
  return {f,    S::kFixed, 0, T::kNone, value,   0,    0, 0, R::kFixedValue,
          kDef, 0,         0, false,    nullptr, false};
}
constexpr FormInfo reg(Form f, S slot, uint8_t types, T type, uint8_t size) {
  return {f, slot, types, type, -1, kAny, 0, 0, R::kNone, 0, 0, size, true, nullptr, false};
}
// An r/m form: the registers it takes with their distances, the memory
// sizes and distances, and the size word.
constexpr FormInfo rm(Form f, uint8_t types, T type, uint8_t regDist, uint8_t sizes,
                      uint8_t memDist, uint8_t size, const char* word, bool always) {
  return {f,        S::kRmField, types, type, -1,    regDist, sizes, memDist,
          R::kNone, 0,           0,     size, false, word,    always};
}
constexpr FormInfo direct(Form f, uint8_t sizes, uint8_t size) {
  return {f,        S::kDirect, 0, T::kNone, -1,    0,       sizes, kAny,
          R::kNone, 0,          2, size,     false, nullptr, false};
}
constexpr FormInfo imm(Form f, S slot, R range, uint8_t dist, uint8_t bytes) {
  return {f, slot, 0, T::kNone, -1, 0, 0, 0, range, dist, bytes, bytes, false, nullptr, false};
}
}  // namespace forms

// What each form means, indexed by Form. Columns of rm(): form, registers
// taken, decoded register type, register distances, memory sizes, memory
// distances, operand size, size word, size word always shown.
inline constexpr std::array<FormInfo, kFormCount> kForms = [] {
  using namespace forms;
  using F = Form;
  return std::array<FormInfo, kFormCount>{{
      {F::kNone, S::kNone, 0, T::kNone, -1, 0, 0, 0, R::kNone, 0, 0, 0, false, nullptr, false},
      fixedReg(F::kAL, kB8, T::kReg8, 0, 1, true),
      fixedReg(F::kAX, kB16, T::kReg16, 0, 2, true),
      fixedReg(F::kCL, kB8, T::kReg8, 1, 1, false),
      fixedReg(F::kDX, kB16, T::kReg16, 2, 2, false),
      fixedReg(F::kES, kBS, T::kSreg, 0, 2, false),
      fixedReg(F::kCS, kBS, T::kSreg, 1, 2, false),
      fixedReg(F::kSS, kBS, T::kSreg, 2, 2, false),
      fixedReg(F::kDS, kBS, T::kSreg, 3, 2, false),
      constant(F::kOne, 1),
      constant(F::kThree, 3),
      reg(F::kR8, S::kRegField, kB8, T::kReg8, 1),
      reg(F::kR16, S::kRegField, kB16, T::kReg16, 2),
      reg(F::kSreg, S::kRegField, kBS, T::kSreg, 2),
      reg(F::kOpReg8, S::kOpcodeLow, kB8, T::kReg8, 1),
      reg(F::kOpReg16, S::kOpcodeLow, kB16, T::kReg16, 2),
      rm(F::kRM8, kB8, T::kReg8, kDef, kSizeUnset | kSize1, kAny, 1, "BYTE PTR ", false),
      rm(F::kRM16, kB16, T::kReg16, kDef | kNearDistance, kSizeUnset | kSize2, kNotShort, 2,
         "WORD PTR ", false),
      rm(F::kMem, 0, T::kNone, 0, kAnySize, kDef, 0, nullptr, false),
      rm(F::kMemFar, 0, T::kNone, 0, kSize4, kAny, 4, "FAR ", true),
      // ESC's register operand has no size of its own; it is shown as a word register.
      rm(F::kRMAny, kB8 | kB16, T::kReg16, kAny, kAnySize, kDef, 0, nullptr, false),
      direct(F::kMoffs8, kSizeUnset | kSize1, 1),
      direct(F::kMoffs16, kSizeUnset | kSize2, 2),
      imm(F::kImm8, S::kImmediate, R::kByte, kDef, 1),
      imm(F::kImm16, S::kImmediate, R::kWord, kDef, 2),
      imm(F::kSImm8, S::kImmediate, R::kSignedByte, kDef, 1),
      imm(F::kEscNum, S::kEscField, R::kSixBits, kDef, 0),
      imm(F::kRel8, S::kRelative, R::kOffset, kDef | kShortDistance, 1),
      imm(F::kRel16, S::kRelative, R::kOffset, kDef | kNearDistance, 2),
      imm(F::kFarPtr, S::kFarPointer, R::kNone, kDef | kFarDistance, 4),
      fixedReg(F::kST, kBSt, T::kSt, 0, 10, false),
      rm(F::kSTi, kBSt, T::kSt, kDef, 0, 0, 10, nullptr, false),
      rm(F::kMem32, 0, T::kNone, 0, kSize4, kDef, 4, "DWORD PTR ", true),
      rm(F::kMem64, 0, T::kNone, 0, kSize8, kDef, 8, "QWORD PTR ", true),
      rm(F::kMem80, 0, T::kNone, 0, kSize10, kDef, 10, "TBYTE PTR ", true),
      fixedReg(F::kST1, kBSt, T::kSt, 1, 10, false),
      rm(F::kMem16, 0, T::kNone, 0, kSize2, kDef, 2, "WORD PTR ", true),
      rm(F::kMemWord, 0, T::kNone, 0, kSizeUnset | kSize2, kDef, 2, nullptr, false),
      rm(F::kMemNoSize, 0, T::kNone, 0, kSizeUnset, kDef, 0, nullptr, false),
  }};
}();

constexpr const FormInfo& formInfo(Form f) { return kForms[static_cast<int>(f)]; }

// A memory size (Operand::size) as its kSize bit; 0 for a size no form takes.
constexpr uint8_t sizeBit(int size) {
  switch (size) {
    case 0:
      return kSizeUnset;
    case 1:
      return kSize1;
    case 2:
      return kSize2;
    case 4:
      return kSize4;
    case 8:
      return kSize8;
    case 10:
      return kSize10;
    default:
      return 0;
  }
}

static_assert(
    [] {
      for (int i = 0; i < kFormCount; ++i) {
        if (static_cast<int>(kForms[i].form) != i) return false;
      }
      return true;
    }(),
    "kForms lists every form in the order of Form");

// How the ModRM byte is used.
inline constexpr int8_t kNoModrm = -1;
inline constexpr int8_t kModrmReg = -2;  // the reg field holds an operand
inline constexpr int8_t kModrmEsc = -3;  // the reg field holds part of ESC's number
// 0 to 7: the reg field holds this opcode extension.

// Row flags.
inline constexpr uint8_t kAsmOnly = 1;     // an alias the disassembler never shows
inline constexpr uint8_t kPrefix = 2;      // a prefix byte (REP, LOCK, ES: ...)
inline constexpr uint8_t kSegPrefix = 4;   // a segment override prefix
inline constexpr uint8_t kSecondByte = 8;  // a fixed second byte `second` (AAM's 0A)
// An encoding the processor runs but the listing shows as DB (60-6F, C0, D6):
// the assembler never picks it; the decoder takes it only when asked for
// what the processor executes.
inline constexpr uint8_t kDecodeOnly = 16;
// An encoding the listing shows that the assembler never picks, where DEBUG
// assembles the line another way (OR, AND, XOR with the 83 form).
inline constexpr uint8_t kListOnly = 32;

struct OpcodeEntry {
  const char* mnemonic;
  Form op1;
  Form op2;
  uint8_t opcode;
  int8_t modrm;  // kNoModrm, kModrmReg, kModrmEsc or an extension 0 to 7
  uint8_t flags;
  uint8_t second = 0;  // the fixed second byte of a kSecondByte row
  // A third operand, after the other two: the immediate of IMUL r,r/m,imm.
  Form op3 = Form::kNone;
  // What the processor does with the row (kUnknown for rows it never runs:
  // prefixes and the assembler's other names), which chip runs it, and the
  // processors on which its bytes mean it.
  Op op = Op::kUnknown;
  Unit unit = Unit::kProcessor;
  LevelRange levels{};
};

// Every row, in table order.
std::span<const OpcodeEntry> opcodeTable();

// The rows of one mnemonic (upper case) that the processors of `level` have,
// in table order; empty if unknown there. Among encodings of equal length
// the encoder takes the first.
std::span<const OpcodeEntry* const> rowsForMnemonic(std::string_view mnemonic,
                                                    Level level = Level::k8086);

// The rows whose encoding starts with this byte, the most specific first
// (fixed second byte, then exact opcode, then fixed reg field), so that the
// first one that fits the bytes is the one to show.
std::span<const OpcodeEntry* const> rowsForOpcode(uint8_t byte);

// True if a memory operand in `position` (0 or 1) of `row` must be written
// with BYTE PTR or WORD PTR, because the mnemonic has rows of both sizes that
// the other operand does not tell apart.
bool needsSizeSpecifier(const OpcodeEntry& row, int position);

// Number of operands a row takes (0 to 3).
constexpr int operandCount(const OpcodeEntry& row) {
  return row.op1 == Form::kNone ? 0 : row.op2 == Form::kNone ? 1 : row.op3 == Form::kNone ? 2 : 3;
}

// The form of a row's operand in `position` (0 to 2).
constexpr Form rowForm(const OpcodeEntry& row, int position) {
  return position == 0 ? row.op1 : position == 1 ? row.op2 : row.op3;
}

// True if the processors of `level` run the row as it says (the coprocessor's
// rows hold on every level).
constexpr bool rowHolds(const OpcodeEntry& row, Level level) { return row.levels.holds(level); }

// The r/m operand's position in a row (0 or 1), or -1 if it has none.
int rmPosition(const OpcodeEntry& row);

// True if `row` fits an encoding whose first bytes after the prefixes are
// `opcode` and `next`: same opcode (or its low bits a register or ESC's
// number), same fixed second byte or reg field extension, and a ModRM byte
// whose mod and reg fields the row's forms take. Row flags are the
// caller's to weigh.
bool rowFitsBytes(const OpcodeEntry& row, uint8_t opcode, uint8_t next);

// Register names by number: 8-bit, 16-bit and segment registers.
extern const char* const kReg8Names[8];
extern const char* const kReg16Names[8];
extern const char* const kSregNames[4];

}  // namespace dbg
