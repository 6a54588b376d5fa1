#include "formatter.h"

namespace dbg {
namespace {

using F = Form;
using T = OperandType;

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr const char* kBaseNames[] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};

const char* prefixName(uint8_t byte) { return rowsForOpcode(byte)[0]->mnemonic; }

bool isMemoryForm(Form f) {
  return f == F::kRM8 || f == F::kRM16 || f == F::kMem || f == F::kMemFar || f == F::kRMAny ||
         f == F::kMoffs8 || f == F::kMoffs16;
}

// A signed byte as +XX or -XX.
void appendSigned8(std::string& out, uint16_t value) {
  if (value >= 0x8000) {
    out += '-';
    appendHex2(out, (0x10000 - value) & 0xFF);
  } else {
    out += '+';
    appendHex2(out, value);
  }
}

void appendMemory(std::string& out, const Operand& op, const char* override) {
  if (override) out += override;
  out += '[';
  if (op.base == Base::kDirect) {
    appendHex4(out, op.disp);
  } else {
    out += kBaseNames[static_cast<int>(op.base)];
    if (op.dispSize == 1) {
      appendSigned8(out, op.disp);
    } else if (op.dispSize == 2) {
      out += '+';
      appendHex4(out, op.disp);
    }
  }
  out += ']';
}

// A near jump that a short one would also reach is written NEAR, so that
// assembling the listing gives the same bytes.
bool shortWouldReach(const Instruction& inst, uint16_t target) {
  auto rel = static_cast<int16_t>(target - (inst.address + inst.prefixCount + 2));
  return rel >= -128 && rel <= 127 && !rowsForMnemonic(inst.mnemonic).empty() &&
         rowsForMnemonic(inst.mnemonic)[0]->op1 == F::kRel8;
}

void appendOperand(std::string& out, const Instruction& inst, int pos, const char* override) {
  const OpcodeEntry& row = *inst.entry;
  Form form = pos == 0 ? row.op1 : row.op2;
  const Operand& op = inst.operands[pos];
  switch (op.type) {
    case T::kReg8:
      out += kReg8Names[op.reg];
      return;
    case T::kReg16:
      out += kReg16Names[op.reg];
      return;
    case T::kSreg:
      out += kSregNames[op.reg];
      return;
    case T::kMemory:
      if (form == F::kMemFar) {
        out += "FAR ";
      } else if (needsSizeSpecifier(row, pos)) {
        out += form == F::kRM8 ? "BYTE PTR " : "WORD PTR ";
      }
      appendMemory(out, op, override);
      return;
    case T::kFarPointer:
      appendHex4(out, op.segment);
      out += ':';
      appendHex4(out, op.value);
      return;
    case T::kImmediate:
      break;
    case T::kNone:
      return;
  }
  switch (form) {
    case F::kOne:
      out += '1';
      break;
    case F::kThree:
      out += '3';
      break;
    case F::kImm8:
    case F::kEscNum:
      appendHex2(out, op.value);
      break;
    case F::kSImm8:
      appendSigned8(out, op.value);
      break;
    case F::kRel16:
      if (shortWouldReach(inst, op.value)) out += "NEAR ";
      appendHex4(out, op.value);
      break;
    default:
      appendHex4(out, op.value);
      break;
  }
}

void appendData(InstructionText& text, const Instruction& inst) {
  bool words = inst.kind == ItemKind::kWords;
  text.mnemonic = words ? "DW" : "DB";
  int step = words ? 2 : 1;
  for (int i = 0; i + step <= inst.dataCount; i += step) {
    if (i > 0) text.operands += ',';
    if (words) {
      appendHex4(text.operands, inst.data[i] | inst.data[i + 1] << 8);
    } else {
      appendHex2(text.operands, inst.data[i]);
    }
  }
}

}  // namespace

void appendHex2(std::string& out, unsigned value) {
  const char digits[2] = {kHexDigits[(value >> 4) & 15], kHexDigits[value & 15]};
  out.append(digits, 2);
}

void appendHex4(std::string& out, unsigned value) {
  const char digits[4] = {kHexDigits[(value >> 12) & 15], kHexDigits[(value >> 8) & 15],
                          kHexDigits[(value >> 4) & 15], kHexDigits[value & 15]};
  out.append(digits, 4);
}

InstructionText formatInstruction(const Instruction& inst) {
  InstructionText text;
  formatInstruction(inst, text);
  return text;
}

void formatInstruction(const Instruction& inst, InstructionText& text) {
  text.mnemonic.clear();
  text.operands.clear();
  if (inst.kind == ItemKind::kBytes || inst.kind == ItemKind::kWords) {
    appendData(text, inst);
    return;
  }
  int memoryPos = -1;
  if (inst.entry) {
    if (isMemoryForm(inst.entry->op1) && inst.operands[0].type == T::kMemory) memoryPos = 0;
    if (isMemoryForm(inst.entry->op2) && inst.operands[1].type == T::kMemory) memoryPos = 1;
  }
  // A segment override right before the opcode is shown inside the memory operand.
  const char* override = nullptr;
  int shownPrefixes = inst.prefixCount;
  if (inst.kind == ItemKind::kInstruction && memoryPos >= 0 && inst.prefixCount > 0) {
    const OpcodeEntry& last = *rowsForOpcode(inst.prefixes[inst.prefixCount - 1])[0];
    if (last.flags & kSegPrefix) {
      override = last.mnemonic;
      --shownPrefixes;
    }
  }
  for (int i = 0; i < shownPrefixes; ++i) {
    if (i > 0) text.mnemonic += ' ';
    text.mnemonic += prefixName(inst.prefixes[i]);
  }
  if (inst.kind == ItemKind::kPrefixes) return;
  if (!text.mnemonic.empty()) text.mnemonic += ' ';
  text.mnemonic += inst.mnemonic;
  for (int i = 0; i < inst.operandCount; ++i) {
    if (i > 0) text.operands += ',';
    appendOperand(text.operands, inst, i, i == memoryPos ? override : nullptr);
  }
}

void appendListingLine(std::string& out, uint16_t segment, uint16_t offset, const uint8_t* bytes,
                       int length, const InstructionText& text) {
  size_t start = out.size();
  appendHex4(out, segment);
  out += ':';
  appendHex4(out, offset);
  out += ' ';
  for (int i = 0; i < length; ++i) appendHex2(out, bytes[i]);
  if (out.size() < start + 24) out.append(start + 24 - out.size(), ' ');
  out += text.mnemonic;
  if (text.operands.empty()) return;
  size_t column = start + 32;
  out.append(out.size() < column ? column - out.size() : 1, ' ');
  out += text.operands;
}

}  // namespace dbg
