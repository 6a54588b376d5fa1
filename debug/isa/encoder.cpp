#include "isa/encoder.h"

#include <algorithm>
#include <bit>

namespace dbg {
namespace {

using T = OperandType;

class Emitter {
 public:
  void byte(int b) { bytes_[static_cast<size_t>(length_++)] = static_cast<uint8_t>(b); }
  void word(int w) {
    byte(w & 0xFF);
    byte((w >> 8) & 0xFF);
  }
  uint8_t& at(int i) { return bytes_[static_cast<size_t>(i)]; }
  int length() const { return length_; }
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, 16> bytes_{};
  int length_ = 0;
};

bool fitsSigned8(uint16_t v) { return v <= 0x7F || v >= 0xFF80; }

uint8_t distanceBit(Distance d) { return static_cast<uint8_t>(1u << static_cast<int>(d)); }
static_assert(kShortDistance == 1 << static_cast<int>(Distance::kShort) &&
              kNearDistance == 1 << static_cast<int>(Distance::kNear) &&
              kFarDistance == 1 << static_cast<int>(Distance::kFar));

bool immediateFits(const FormInfo& form, const Operand& op) {
  // A stand-in value fits every width; it never picks a form of its own.
  if (op.placeholder) return form.imm != ImmRange::kNone && form.imm != ImmRange::kFixedValue;
  switch (form.imm) {
    case ImmRange::kNone:
      return false;
    case ImmRange::kWord:
      return true;
    case ImmRange::kByte:
      return op.negative ? op.value >= 0xFF80 : op.value <= 0xFF;
    case ImmRange::kSignedByte:
      return fitsSigned8(op.value);
    case ImmRange::kFixedValue:
      return !op.negative && op.value == form.fixed;
    case ImmRange::kSixBits:
      return !op.negative && op.value <= 0x3F;
    case ImmRange::kOffset:
      return !op.negative;
  }
  return false;
}

// The displacement bytes a memory operand takes: none for [BX] (but [BP]
// needs one, and so does a displacement written as 0, as DEBUG assembles
// it), one where a signed byte holds it, else two; two when written LONG,
// and for a label defined further on.
uint8_t displacementSize(const Operand& rm) {
  if (rm.base == Base::kDirect || rm.longForm || rm.forward) return 2;
  if (rm.disp == 0 && rm.base != Base::kBp && !rm.dispWritten) return 0;
  return fitsSigned8(rm.disp) ? 1 : 2;
}

void emitModrm(Emitter& out, int reg, const Operand& rm) {
  if (rm.type != T::kMemory) {
    out.byte(0xC0 | reg << 3 | rm.reg);
    return;
  }
  const int code = rm.base == Base::kDirect ? 6 : static_cast<int>(rm.base);
  const uint8_t size = displacementSize(rm);
  const int mod = rm.base == Base::kDirect ? 0 : size == 0 ? 0 : size == 1 ? 0x40 : 0x80;
  out.byte(mod | reg << 3 | code);
  if (size == 1) out.byte(rm.disp & 0xFF);
  if (size == 2) out.word(rm.disp);
}

// What the listing of an encoded instruction needs beyond the parser's
// operands: the row, where it stands, its length, its displacement sizes.
void recordEncoding(Instruction& inst, const OpcodeEntry& row, uint16_t address, int length) {
  inst.entry = &row;
  inst.address = address;
  inst.length = length;
  for (Operand& op : inst.operands) {
    if (op.type == T::kMemory) op.dispSize = displacementSize(op);
  }
}

// The opcode byte and the ModRM byte's reg field, with the operands that
// sit in them put in.
struct OpcodeFields {
  int opcode;
  int reg;
};

OpcodeFields opcodeFields(const OpcodeEntry& row, const Instruction& inst) {
  OpcodeFields fields{row.opcode, row.modrm >= 0 ? row.modrm : 0};
  const Form forms[2] = {row.op1, row.op2};
  for (size_t i = 0; i < 2; ++i) {
    const Operand& op = inst.operands[i];
    switch (formInfo(forms[i]).slot) {
      case Slot::kRegField:
        fields.reg = op.reg;
        break;
      case Slot::kOpcodeLow:
        fields.opcode |= op.reg;
        break;
      case Slot::kEscField:
        fields.opcode |= op.value >> 3;
        fields.reg = op.value & 7;
        break;
      default:
        break;
    }
  }
  return fields;
}

// Emits the bytes an operand adds after the opcode and ModRM; false if a
// short jump target is out of reach.
bool emitTail(const FormInfo& form, const Operand& op, uint16_t address, Emitter& out) {
  switch (form.slot) {
    case Slot::kImmediate:
      if (form.bytes == 2) {
        out.word(op.value);
      } else {
        out.byte(op.value & 0xFF);
      }
      return true;
    case Slot::kDirect:
      out.word(op.disp);
      return true;
    case Slot::kFarPointer:
      out.word(op.value);
      out.word(op.segment);
      return true;
    case Slot::kRelative: {
      const int at = out.length();
      for (int i = 0; i < form.bytes; ++i) out.byte(0);
      auto rel = static_cast<int16_t>(op.value - (address + out.length()));
      if (form.bytes == 1 && !op.placeholder && (rel < -128 || rel > 127)) return false;
      out.at(at) = static_cast<uint8_t>(rel & 0xFF);
      if (form.bytes == 2) out.at(at + 1) = static_cast<uint8_t>((rel >> 8) & 0xFF);
      return true;
    }
    default:
      return true;
  }
}

// Encodes one row whose forms `inst` matches; false if a short jump target
// is out of reach or the row's r/m operand is missing.
bool emitRow(const OpcodeEntry& row, const Instruction& inst, uint16_t address, Emitter& out) {
  for (int i = 0; i < inst.prefixCount; ++i) out.byte(inst.prefixes[static_cast<size_t>(i)]);
  const OpcodeFields fields = opcodeFields(row, inst);
  out.byte(fields.opcode);
  if (row.flags & kSecondByte) out.byte(row.second);
  if (row.modrm != kNoModrm) {
    const int rm = rmPosition(row);
    if (rm < 0) return false;
    emitModrm(out, fields.reg, inst.operands[static_cast<size_t>(rm)]);
  }
  return emitTail(formInfo(row.op1), inst.operands[0], address, out) &&
         emitTail(formInfo(row.op2), inst.operands[1], address, out) &&
         emitTail(formInfo(row.op3), inst.operands[2], address, out);
}

bool rowMatches(const OpcodeEntry& row, const Instruction& inst) {
  return formMatches(row.op1, inst.operands[0]) && formMatches(row.op2, inst.operands[1]) &&
         formMatches(row.op3, inst.operands[2]);
}

// Whether a form suits an operand whose label is defined further on: the
// value must not choose the form (the shift count 1, INT 3), and with `wide`
// the form must hold any 16-bit value, so that filling the value in later
// moves nothing.
bool formSuitsForward(Form f, bool wide) {
  const FormInfo& form = formInfo(f);
  if (form.imm == ImmRange::kFixedValue) return false;
  const bool narrow =
      (form.slot == Slot::kRelative || form.slot == Slot::kImmediate) && form.bytes == 1;
  return !wide || !narrow;
}

bool suitsForward(Form f, const Operand& op, bool wide) {
  return !op.forward || formSuitsForward(f, wide);
}

bool rowSuitsForward(const OpcodeEntry& row, const Instruction& inst, bool wide) {
  return suitsForward(row.op1, inst.operands[0], wide) &&
         suitsForward(row.op2, inst.operands[1], wide) &&
         suitsForward(row.op3, inst.operands[2], wide);
}

}  // namespace

bool keepsLengthWhenForward(const Instruction& encoded, const std::array<bool, 3>& forward) {
  if (!encoded.entry) return false;
  const Form forms[3] = {encoded.entry->op1, encoded.entry->op2, encoded.entry->op3};
  for (size_t i = 0; i < forward.size(); ++i) {
    if (!forward[i]) continue;
    const Operand& op = encoded.operands[i];
    // displacementSize() widens it.
    if (op.type == OperandType::kMemory && op.base != Base::kDirect) return false;
    // A narrow field, or one the value chooses.
    if (!formSuitsForward(forms[i], true)) return false;
  }
  return true;
}

namespace {

// An immediate written LONG takes the widest immediate field that the
// matching rows have for it (81 rather than 83, CD 03 rather than CC): the
// bytes a row gives each such operand, or -1 for the rows' widest.
struct WidestImmediates {
  int bytes[2] = {-1, -1};

  static bool applies(const Operand& op) {
    return op.longForm && op.type == OperandType::kImmediate;
  }
  void add(const OpcodeEntry& row, const Instruction& inst) {
    const Form forms[2] = {row.op1, row.op2};
    for (int i = 0; i < 2; ++i) {
      if (applies(inst.operands[static_cast<size_t>(i)])) {
        bytes[i] = std::max(bytes[i], static_cast<int>(formInfo(forms[i]).bytes));
      }
    }
  }
  bool widest(const OpcodeEntry& row, const Instruction& inst) const {
    const Form forms[2] = {row.op1, row.op2};
    for (int i = 0; i < 2; ++i) {
      if (applies(inst.operands[static_cast<size_t>(i)]) && formInfo(forms[i]).bytes < bytes[i]) {
        return false;
      }
    }
    return true;
  }
};

EncodeResult encodeData(const Instruction& inst) {
  EncodeResult result;
  const uint8_t* src = inst.kind == ItemKind::kPrefixes ? inst.prefixes.data() : inst.data.data();
  result.length = inst.kind == ItemKind::kPrefixes ? inst.prefixCount : inst.dataCount;
  for (int i = 0; i < result.length; ++i) result.bytes[static_cast<size_t>(i)] = src[i];
  return result;
}

// The first operand that no row of the mnemonic takes, else the last one.
int unmatchedOperand(std::span<const OpcodeEntry* const> rows, const Instruction& inst) {
  for (int i = 0; i < 3; ++i) {
    bool taken = false;
    for (const OpcodeEntry* row : rows) {
      taken |= formMatches(rowForm(*row, i), inst.operands[static_cast<size_t>(i)]);
    }
    if (!taken) return i;
  }
  return inst.operandCount > 2 ? 2 : inst.operandCount > 1 ? 1 : 0;
}

// Whether a memory operand without BYTE PTR or WORD PTR leaves the size open
// among the matching rows: some take it as a byte, others as a word.
struct SizesSeen {
  bool byteForm[2] = {};
  bool wordForm[2] = {};

  void add(const OpcodeEntry& row) {
    const Form forms[2] = {row.op1, row.op2};
    for (int i = 0; i < 2; ++i) {
      const FormInfo& form = formInfo(forms[i]);
      const bool memory = form.slot == Slot::kRmField || form.slot == Slot::kDirect;
      byteForm[i] |= memory && form.size == 1;
      wordForm[i] |= memory && form.size == 2;
    }
  }
  int openOperand(const Instruction& inst) const {
    for (int i = 0; i < 2; ++i) {
      const Operand& op = inst.operands[static_cast<size_t>(i)];
      if (op.type == T::kMemory && op.size == 0 && byteForm[i] && wordForm[i]) return i;
    }
    return -1;
  }
};

}  // namespace

// What LONG asks of a form: a register or a direct address in the r/m field
// (not in the opcode, implied, or after the opcode without a ModRM byte). A
// based memory operand takes LONG as its displacement's size, an immediate
// as the widest field (WidestImmediates); a far pointer has no long form.
bool longFits(const FormInfo& form, const Operand& op) {
  switch (op.type) {
    case T::kMemory:
      return op.base != Base::kDirect || form.slot == Slot::kRmField;
    case T::kImmediate:
      return true;
    case T::kFarPointer:
    case T::kNone:
      return false;
    default:
      return form.slot == Slot::kRmField;
  }
}

bool formMatches(Form f, const Operand& op) {
  const FormInfo& form = formInfo(f);
  if (op.longForm && !longFits(form, op)) return false;
  const uint8_t distance = distanceBit(op.distance);
  switch (op.type) {
    case T::kNone:
      return form.slot == Slot::kNone;
    case T::kReg8:
    case T::kReg16:
    case T::kSreg:
      return (form.regTypes & typeBit(op.type)) && (form.fixed < 0 || op.reg == form.fixed) &&
             (form.regDistances & distance);
    case T::kSt:
      // The implied stack top is written ST, as DEBUG has it: FADD ST(0),ST
      // is DC C0, FADD ST,ST(0) D8 C0. ST(i) may be written ST for ST(0).
      if (!(form.regTypes & typeBit(op.type)) || !(form.regDistances & distance)) return false;
      return form.fixed < 0 || (op.reg == form.fixed && op.stackTop == (form.fixed == 0));
    case T::kMemory:
      return (form.memSizes & sizeBit(op.size)) && (form.memDistances & distance) &&
             (form.slot != Slot::kDirect || op.base == Base::kDirect);
    case T::kImmediate:
      return (form.immDistances & distance) && immediateFits(form, op);
    case T::kFarPointer:
      return form.slot == Slot::kFarPointer && (form.immDistances & distance);
  }
  return false;
}

EncodeResult encode(Instruction& inst, uint16_t address, Level level) {
  if (inst.kind != ItemKind::kInstruction) return encodeData(inst);
  inst.entry = nullptr;
  EncodeResult result;
  auto rows = rowsForMnemonic(inst.mnemonic, level);
  if (rows.empty()) {
    result.error = EncodeError::kUnknownMnemonic;
    return result;
  }
  bool outOfRange = false;
  SizesSeen sizes;
  Emitter best;
  const OpcodeEntry* bestRow = nullptr;
  // A form the assembler passes over (the 83 form of OR) is taken when the
  // line asks for it: an immediate written with a plus sign, as its listing
  // writes it (OR CX,+0005).
  const bool plus = inst.operands[0].plus || inst.operands[1].plus;
  auto takes = [&](const OpcodeEntry& row) {
    return (!(row.flags & kListOnly) || plus) && rowMatches(row, inst);
  };
  WidestImmediates widest;
  if (WidestImmediates::applies(inst.operands[0]) || WidestImmediates::applies(inst.operands[1])) {
    for (const OpcodeEntry* row : rows) {
      if (takes(*row)) widest.add(*row, inst);
    }
  }
  // An operand with a label defined further on takes a form that holds any
  // value when the mnemonic has one (a near JMP), else the short one (Jcc).
  const bool forward = inst.operands[0].forward || inst.operands[1].forward;
  for (int attempt = forward ? 0 : 1; attempt < 2 && !bestRow; ++attempt) {
    for (const OpcodeEntry* row : rows) {
      if (!takes(*row)) continue;
      sizes.add(*row);
      if (!widest.widest(*row, inst)) continue;
      if (forward && !rowSuitsForward(*row, inst, attempt == 0)) continue;
      Emitter out;
      if (!emitRow(*row, inst, address, out)) {
        outOfRange = true;
        continue;
      }
      if (!bestRow || out.length() < best.length()) {
        best = out;
        bestRow = row;
      }
    }
  }
  if (int open = sizes.openOperand(inst); open >= 0) {
    result.error = EncodeError::kNoSize;
    result.operand = open;
    return result;
  }
  if (!bestRow) {
    result.error = outOfRange ? EncodeError::kOutOfRange : EncodeError::kOperands;
    result.operand = outOfRange ? 0 : unmatchedOperand(rows, inst);
    return result;
  }
  std::copy(best.bytes().begin(), best.bytes().end(), result.bytes.begin());
  result.length = best.length();
  result.entry = bestRow;
  recordEncoding(inst, *bestRow, address, result.length);
  return result;
}

EncodeResult encodeWithRow(const Instruction& inst, const OpcodeEntry& row, uint16_t address) {
  EncodeResult result;
  Emitter out;
  if (!rowMatches(row, inst)) {
    result.error = EncodeError::kOperands;
    return result;
  }
  if (!emitRow(row, inst, address, out)) {
    result.error = EncodeError::kOutOfRange;
    return result;
  }
  std::copy(out.bytes().begin(), out.bytes().end(), result.bytes.begin());
  result.length = out.length();
  result.entry = &row;
  return result;
}

namespace {

// A decoded instruction as its listing's text reads back: a displacement is
// written wherever the encoding has one, a sign-extended byte with its sign
// (a plus asks for the 83 form of OR, AND and XOR again), a near jump as
// near (the listing says NEAR where a short one would reach).
Instruction asListed(const Instruction& decoded) {
  Instruction inst = decoded;
  const Form forms[2] = {decoded.entry->op1, decoded.entry->op2};
  for (size_t i = 0; i < 2; ++i) {
    Operand& op = inst.operands[i];
    op.longForm = false;
    if (forms[i] == Form::kRel16) op.distance = Distance::kNear;
    if (op.type == T::kMemory) op.dispWritten = op.base != Base::kDirect && op.dispSize > 0;
    if (op.type == T::kImmediate && formInfo(forms[i]).imm == ImmRange::kSignedByte) {
      const bool listOnly = decoded.entry->flags & kListOnly;
      op.plus = listOnly || op.value < 0x8000;
      op.negative = !listOnly && op.value >= 0x8000;
    }
  }
  return inst;
}

// Whether a shorter encoding of the same operands may exist, so that the
// listing is worth checking against the assembler: a register or direct
// address in the r/m field where a form without ModRM byte takes the operands
// (the opcode's low bits, an accumulator form, A0-A3), a word displacement
// or immediate that a byte would hold, an immediate byte that a constant form
// takes (CD 03 beside CC). The round-trip tests check that nothing else is.
bool mayBeLong(const Instruction& inst, std::span<const OpcodeEntry* const> rows) {
  const Form forms[2] = {inst.entry->op1, inst.entry->op2};
  std::array<Operand, 3> unmarked = inst.operands;
  for (Operand& op : unmarked) op.longForm = false;
  for (size_t i = 0; i < 2; ++i) {
    const Operand& op = inst.operands[i];
    const FormInfo& form = formInfo(forms[i]);
    if (form.slot == Slot::kRmField && op.type == T::kMemory && op.base != Base::kDirect) {
      if (op.dispSize == 2 && fitsSigned8(op.disp)) return true;
    } else if (form.slot == Slot::kRmField) {
      for (const OpcodeEntry* row : rows) {
        if (row->modrm == kNoModrm && formMatches(row->op1, unmarked[0]) &&
            formMatches(row->op2, unmarked[1]) && formMatches(row->op3, unmarked[2])) {
          return true;
        }
      }
    } else if (form.slot == Slot::kImmediate && form.bytes == 2) {
      if (fitsSigned8(op.value)) return true;
    } else if (form.slot == Slot::kImmediate) {
      for (const OpcodeEntry* row : rows) {
        for (Form f : {row->op1, row->op2}) {
          if (formInfo(f).imm == ImmRange::kFixedValue && formInfo(f).fixed == op.value)
            return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

std::array<bool, 2> longOperands(const Instruction& decoded) {
  std::array<bool, 2> marks{};
  if (decoded.kind != ItemKind::kInstruction || !decoded.entry ||
      (decoded.entry->flags & kDecodeOnly)) {
    return marks;
  }
  // The rows beside the decoded one on the first processor that has it.
  const Level level = decoded.entry->levels.from;
  const auto rows = rowsForMnemonic(decoded.mnemonic, level);
  if (rows.empty() || !mayBeLong(decoded, rows)) return marks;
  const Instruction listed = asListed(decoded);
  // Unmarked first, then one mark, then both: the fewest marks that give
  // the decoded length, among them the one that gives the decoded row.
  bool found = false;
  for (int count = 0; count <= decoded.operandCount && !found; ++count) {
    for (int mask = 0; mask < 1 << decoded.operandCount; ++mask) {
      if (std::popcount(static_cast<unsigned>(mask)) != count) continue;
      Instruction trial = listed;
      for (size_t i = 0; i < 2; ++i) trial.operands[i].longForm = (mask >> i) & 1;
      const EncodeResult result = encode(trial, decoded.address, level);
      if (result.error != EncodeError::kNone || result.length != decoded.length) continue;
      if (!found || result.entry == decoded.entry) {
        marks = {(mask & 1) != 0, (mask & 2) != 0};
        found = true;
      }
      if (result.entry == decoded.entry) break;
    }
  }
  return marks;
}

void markLongOperands(Instruction& decoded) {
  const std::array<bool, 2> marks = longOperands(decoded);
  for (size_t i = 0; i < marks.size(); ++i) decoded.operands[i].longForm = marks[i];
}

}  // namespace dbg
