#include "encoder.h"

namespace dbg {
namespace {

using F = Form;
using T = OperandType;

bool isReg(const Operand& op, T type, int reg) { return op.type == type && op.reg == reg; }

bool isPlainImmediate(const Operand& op) {
  return op.type == T::kImmediate && op.distance == Distance::kDefault;
}

bool memorySize(const Operand& op, int size) {
  return op.type == T::kMemory && (op.size == 0 || op.size == size);
}

bool registerDistanceOk(const Operand& op) {
  return op.distance == Distance::kDefault || op.distance == Distance::kNear;
}

class Emitter {
 public:
  void byte(int b) { bytes_[length_++] = static_cast<uint8_t>(b); }
  void word(int w) {
    byte(w & 0xFF);
    byte((w >> 8) & 0xFF);
  }
  uint8_t& at(int i) { return bytes_[i]; }
  int length() const { return length_; }
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, 16> bytes_{};
  int length_ = 0;
};

bool fitsSigned8(uint16_t v) { return v <= 0x7F || v >= 0xFF80; }

void emitModrm(Emitter& out, int reg, const Operand& rm) {
  if (rm.type == T::kReg8 || rm.type == T::kReg16) {
    out.byte(0xC0 | reg << 3 | rm.reg);
    return;
  }
  if (rm.base == Base::kDirect) {
    out.byte(reg << 3 | 6);
    out.word(rm.disp);
    return;
  }
  int code = static_cast<int>(rm.base);
  if (rm.disp == 0 && rm.base != Base::kBp) {
    out.byte(reg << 3 | code);
  } else if (fitsSigned8(rm.disp)) {
    out.byte(0x40 | reg << 3 | code);
    out.byte(rm.disp & 0xFF);
  } else {
    out.byte(0x80 | reg << 3 | code);
    out.word(rm.disp);
  }
}

// Encodes one row; false if a short jump target is out of reach.
bool encodeRow(const OpcodeEntry& row, const Instruction& inst, uint16_t address, Emitter& out) {
  for (int i = 0; i < inst.prefixCount; ++i) out.byte(inst.prefixes[i]);
  const Form forms[2] = {row.op1, row.op2};
  const Operand* rm = nullptr;
  int reg = row.modrm >= 0 ? row.modrm : 0;
  int opcode = row.opcode;
  for (int i = 0; i < 2; ++i) {
    const Operand& op = inst.operands[i];
    switch (forms[i]) {
      case F::kR8:
      case F::kR16:
      case F::kSreg:
        reg = op.reg;
        break;
      case F::kOpReg8:
      case F::kOpReg16:
        opcode |= op.reg;
        break;
      case F::kRM8:
      case F::kRM16:
      case F::kMem:
      case F::kMemFar:
      case F::kRMAny:
        rm = &op;
        break;
      case F::kEscNum:
        opcode |= op.value >> 3;
        reg = op.value & 7;
        break;
      default:
        break;
    }
  }
  out.byte(opcode);
  if (row.flags & kSecond0A) out.byte(0x0A);
  if (row.modrm != kNoModrm) emitModrm(out, reg, *rm);
  for (int i = 0; i < 2; ++i) {
    const Operand& op = inst.operands[i];
    switch (forms[i]) {
      case F::kImm8:
      case F::kSImm8:
        out.byte(op.value & 0xFF);
        break;
      case F::kImm16:
        out.word(op.value);
        break;
      case F::kMoffs8:
      case F::kMoffs16:
        out.word(op.disp);
        break;
      case F::kFarPtr:
        out.word(op.value);
        out.word(op.segment);
        break;
      case F::kRel8: {
        int at = out.length();
        out.byte(0);
        auto rel = static_cast<int16_t>(op.value - (address + out.length()));
        if (rel < -128 || rel > 127) return false;
        out.at(at) = static_cast<uint8_t>(rel & 0xFF);
        break;
      }
      case F::kRel16: {
        out.word(0);
        auto rel = static_cast<uint16_t>(op.value - (address + out.length()));
        out.at(out.length() - 2) = rel & 0xFF;
        out.at(out.length() - 1) = rel >> 8;
        break;
      }
      default:
        break;
    }
  }
  return true;
}

bool rowMatches(const OpcodeEntry& row, const Instruction& inst) {
  return formMatches(row.op1, inst.operands[0]) && formMatches(row.op2, inst.operands[1]);
}

bool isByteMemoryForm(Form f) { return f == F::kRM8 || f == F::kMoffs8; }
bool isWordMemoryForm(Form f) { return f == F::kRM16 || f == F::kMoffs16; }

EncodeResult encodeData(const Instruction& inst) {
  EncodeResult result;
  const uint8_t* src = inst.kind == ItemKind::kPrefixes ? inst.prefixes.data() : inst.data.data();
  result.length = inst.kind == ItemKind::kPrefixes ? inst.prefixCount : inst.dataCount;
  for (int i = 0; i < result.length; ++i) result.bytes[i] = src[i];
  if (result.length > kMaxItemBytes) result.error = EncodeError::kTooLong;
  return result;
}

}  // namespace

bool formMatches(Form form, const Operand& op) {
  switch (form) {
    case F::kNone:
      return op.type == T::kNone;
    case F::kAL:
      return isReg(op, T::kReg8, 0);
    case F::kCL:
      return isReg(op, T::kReg8, 1);
    case F::kAX:
      return isReg(op, T::kReg16, 0);
    case F::kDX:
      return isReg(op, T::kReg16, 2);
    case F::kES:
    case F::kCS:
    case F::kSS:
    case F::kDS:
      return isReg(op, T::kSreg, static_cast<int>(form) - static_cast<int>(F::kES));
    case F::kOne:
      return isPlainImmediate(op) && !op.negative && op.value == 1;
    case F::kThree:
      return isPlainImmediate(op) && !op.negative && op.value == 3;
    case F::kR8:
    case F::kOpReg8:
      return op.type == T::kReg8;
    case F::kR16:
    case F::kOpReg16:
      return op.type == T::kReg16;
    case F::kSreg:
      return op.type == T::kSreg;
    case F::kRM8:
      return (op.type == T::kReg8 && op.distance == Distance::kDefault) || memorySize(op, 1);
    case F::kRM16:
      return (op.type == T::kReg16 && registerDistanceOk(op)) ||
             (memorySize(op, 2) && op.distance != Distance::kShort);
    case F::kMem:
      return op.type == T::kMemory && op.distance == Distance::kDefault;
    case F::kMemFar:
      return op.type == T::kMemory && op.size == 4;
    case F::kRMAny:
      return op.type == T::kReg8 || op.type == T::kReg16 ||
             (op.type == T::kMemory && op.distance == Distance::kDefault);
    case F::kMoffs8:
      return memorySize(op, 1) && op.base == Base::kDirect;
    case F::kMoffs16:
      return memorySize(op, 2) && op.base == Base::kDirect;
    case F::kImm8:
      return isPlainImmediate(op) && (op.negative ? op.value >= 0xFF80 : op.value <= 0xFF);
    case F::kImm16:
      return isPlainImmediate(op);
    case F::kSImm8:
      return isPlainImmediate(op) && fitsSigned8(op.value);
    case F::kEscNum:
      return isPlainImmediate(op) && !op.negative && op.value <= 0x3F;
    case F::kRel8:
      return op.type == T::kImmediate && !op.negative &&
             (op.distance == Distance::kDefault || op.distance == Distance::kShort);
    case F::kRel16:
      return op.type == T::kImmediate && !op.negative &&
             (op.distance == Distance::kDefault || op.distance == Distance::kNear);
    case F::kFarPtr:
      return op.type == T::kFarPointer &&
             (op.distance == Distance::kDefault || op.distance == Distance::kFar);
  }
  return false;
}

EncodeResult encode(const Instruction& inst, uint16_t address) {
  if (inst.kind != ItemKind::kInstruction) return encodeData(inst);
  EncodeResult result;
  auto rows = rowsForMnemonic(inst.mnemonic);
  if (rows.empty()) {
    result.error = EncodeError::kUnknownMnemonic;
    return result;
  }
  bool outOfRange = false;
  bool sizes[2][2] = {};  // [operand][byte, word] memory forms among matching rows
  Emitter best;
  const OpcodeEntry* bestRow = nullptr;
  for (const OpcodeEntry* row : rows) {
    if (!rowMatches(*row, inst)) continue;
    const Form forms[2] = {row->op1, row->op2};
    for (int i = 0; i < 2; ++i) {
      sizes[i][0] |= isByteMemoryForm(forms[i]);
      sizes[i][1] |= isWordMemoryForm(forms[i]);
    }
    Emitter out;
    if (!encodeRow(*row, inst, address, out)) {
      outOfRange = true;
      continue;
    }
    if (!bestRow || out.length() < best.length()) {
      best = out;
      bestRow = row;
    }
  }
  for (int i = 0; i < 2; ++i) {
    const Operand& op = inst.operands[i];
    if (op.type == T::kMemory && op.size == 0 && sizes[i][0] && sizes[i][1]) {
      result.error = EncodeError::kNoSize;
      result.operand = i;
      return result;
    }
  }
  if (!bestRow) {
    result.error = outOfRange ? EncodeError::kOutOfRange : EncodeError::kOperands;
    // Point at the first operand that no form of the mnemonic takes.
    result.operand = inst.operandCount > 1 ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
      bool taken = false;
      for (const OpcodeEntry* row : rows) {
        taken |= formMatches(i == 0 ? row->op1 : row->op2, inst.operands[i]);
      }
      if (!taken) {
        result.operand = i;
        break;
      }
    }
    if (outOfRange) result.operand = 0;
    return result;
  }
  result.bytes = best.bytes();
  result.length = best.length();
  result.entry = bestRow;
  if (result.length > kMaxItemBytes) result.error = EncodeError::kTooLong;
  return result;
}

}  // namespace dbg
