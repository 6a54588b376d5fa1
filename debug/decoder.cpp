#include "decoder.h"

namespace dbg {
namespace {

using F = Form;
using T = OperandType;

bool isMemoryOnly(Form f) { return f == F::kMem || f == F::kMemFar; }

// Checks a row against the bytes after the prefixes.
bool rowFits(const OpcodeEntry& row, const uint8_t* p) {
  if (row.flags & (kPrefix | kAsmOnly)) return false;
  if (row.flags & kSecond0A) return p[1] == 0x0A;
  if (row.modrm == kNoModrm) return true;
  uint8_t modrm = p[1];
  int mod = modrm >> 6, reg = (modrm >> 3) & 7;
  if (row.modrm >= 0 && reg != row.modrm) return false;
  const Form forms[2] = {row.op1, row.op2};
  for (Form f : forms) {
    if (isMemoryOnly(f) && mod == 3) return false;
    if (f == F::kSreg && reg > 3) return false;
  }
  return true;
}

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t signExtend(uint8_t b) { return static_cast<uint16_t>(static_cast<int8_t>(b)); }

Operand registerOperand(T type, int reg) {
  Operand op;
  op.type = type;
  op.reg = static_cast<uint8_t>(reg);
  return op;
}

// Reads the ModRM byte's r/m operand and its displacement; returns the bytes used.
int readRm(const uint8_t* p, Form form, Operand& op) {
  int mod = p[0] >> 6, rm = p[0] & 7;
  if (mod == 3) {
    // ESC's register operand has no size of its own; it is shown as a word register.
    op = registerOperand(form == F::kRM8 ? T::kReg8 : T::kReg16, rm);
    return 1;
  }
  op.type = T::kMemory;
  op.size = form == F::kRM8 ? 1 : form == F::kRM16 ? 2 : form == F::kMemFar ? 4 : 0;
  if (mod == 0 && rm == 6) {
    op.base = Base::kDirect;
    op.disp = word(p + 1);
    op.dispSize = 2;
    return 3;
  }
  op.base = static_cast<Base>(rm);
  if (mod == 1) {
    op.disp = signExtend(p[1]);
    op.dispSize = 1;
    return 2;
  }
  if (mod == 2) {
    op.disp = word(p + 1);
    op.dispSize = 2;
    return 3;
  }
  return 1;
}

// Decodes the instruction after the prefixes; its length, or 0 if none.
int decodeBody(const uint8_t* p, uint16_t address, Instruction& inst) {
  const OpcodeEntry* row = nullptr;
  for (const OpcodeEntry* candidate : rowsForOpcode(p[0])) {
    if (rowFits(*candidate, p)) {
      row = candidate;
      break;
    }
  }
  if (!row) return 0;
  inst.entry = row;
  inst.mnemonic = row->mnemonic;
  inst.operandCount = operandCount(*row);
  int pos = 1 + ((row->flags & kSecond0A) ? 1 : 0);
  const Form forms[2] = {row->op1, row->op2};
  int reg = (p[1] >> 3) & 7;
  if (row->modrm != kNoModrm) {
    for (int i = 0; i < 2; ++i) {
      Form f = forms[i];
      if (f == F::kRM8 || f == F::kRM16 || f == F::kMem || f == F::kMemFar || f == F::kRMAny) {
        pos += readRm(p + 1, f, inst.operands[i]);
      }
    }
    if (pos == 1) pos = 2;
  }
  for (int i = 0; i < 2; ++i) {
    Operand& op = inst.operands[i];
    switch (forms[i]) {
      case F::kAL:
        op = registerOperand(T::kReg8, 0);
        break;
      case F::kCL:
        op = registerOperand(T::kReg8, 1);
        break;
      case F::kAX:
        op = registerOperand(T::kReg16, 0);
        break;
      case F::kDX:
        op = registerOperand(T::kReg16, 2);
        break;
      case F::kES:
      case F::kCS:
      case F::kSS:
      case F::kDS:
        op = registerOperand(T::kSreg, static_cast<int>(forms[i]) - static_cast<int>(F::kES));
        break;
      case F::kOne:
      case F::kThree:
        op.type = T::kImmediate;
        op.value = forms[i] == F::kOne ? 1 : 3;
        break;
      case F::kR8:
        op = registerOperand(T::kReg8, reg);
        break;
      case F::kR16:
        op = registerOperand(T::kReg16, reg);
        break;
      case F::kSreg:
        op = registerOperand(T::kSreg, reg);
        break;
      case F::kOpReg8:
        op = registerOperand(T::kReg8, p[0] & 7);
        break;
      case F::kOpReg16:
        op = registerOperand(T::kReg16, p[0] & 7);
        break;
      case F::kMoffs8:
      case F::kMoffs16:
        op.type = T::kMemory;
        op.size = forms[i] == F::kMoffs8 ? 1 : 2;
        op.base = Base::kDirect;
        op.disp = word(p + pos);
        op.dispSize = 2;
        pos += 2;
        break;
      case F::kImm8:
        op.type = T::kImmediate;
        op.value = p[pos++];
        break;
      case F::kSImm8:
        op.type = T::kImmediate;
        op.value = signExtend(p[pos++]);
        op.negative = op.value >= 0x8000;
        break;
      case F::kImm16:
        op.type = T::kImmediate;
        op.value = word(p + pos);
        pos += 2;
        break;
      case F::kEscNum:
        op.type = T::kImmediate;
        op.value = static_cast<uint16_t>((p[0] & 7) << 3 | reg);
        break;
      case F::kRel8:
        op.type = T::kImmediate;
        op.value = signExtend(p[pos++]);
        break;
      case F::kRel16:
        op.type = T::kImmediate;
        op.value = word(p + pos);
        pos += 2;
        break;
      case F::kFarPtr:
        op.type = T::kFarPointer;
        op.value = word(p + pos);
        op.segment = word(p + pos + 2);
        pos += 4;
        break;
      default:
        break;
    }
  }
  // Jump targets are relative to the end of the whole item, prefixes included.
  for (int i = 0; i < 2; ++i) {
    if (forms[i] == F::kRel8 || forms[i] == F::kRel16) {
      inst.operands[i].value =
          static_cast<uint16_t>(inst.operands[i].value + address + inst.prefixCount + pos);
    }
  }
  return pos;
}

Instruction dataByte(const uint8_t* bytes, uint16_t address) {
  Instruction inst;
  inst.kind = ItemKind::kBytes;
  inst.address = address;
  inst.data[0] = bytes[0];
  inst.dataCount = 1;
  inst.length = 1;
  return inst;
}

Instruction prefixesOnly(const uint8_t* bytes, uint16_t address, int count) {
  Instruction inst;
  inst.kind = ItemKind::kPrefixes;
  inst.address = address;
  for (int i = 0; i < count; ++i) inst.prefixes[i] = bytes[i];
  inst.prefixCount = count;
  inst.length = count;
  return inst;
}

}  // namespace

Instruction decode(const uint8_t* bytes, uint16_t address) {
  Instruction inst;
  inst.address = address;
  bool seg = false, rep = false, lock = false;
  while (inst.prefixCount < 3) {
    auto rows = rowsForOpcode(bytes[inst.prefixCount]);
    if (rows.empty() || !(rows[0]->flags & kPrefix)) break;
    const OpcodeEntry& row = *rows[0];
    bool& seen = (row.flags & kSegPrefix) ? seg : row.opcode == 0xF0 ? lock : rep;
    if (seen) break;
    seen = true;
    inst.prefixes[inst.prefixCount] = row.opcode;
    ++inst.prefixCount;
  }
  int body = decodeBody(bytes + inst.prefixCount, address, inst);
  if (body == 0 || inst.prefixCount + body > kMaxItemBytes) {
    if (inst.prefixCount > 0) return prefixesOnly(bytes, address, 1);
    return dataByte(bytes, address);
  }
  inst.length = inst.prefixCount + body;
  return inst;
}

Instruction decodeItem(const uint8_t* bytes, uint16_t address, ItemKind kind, int length) {
  if (kind == ItemKind::kPrefixes) return prefixesOnly(bytes, address, length);
  if (kind == ItemKind::kBytes || kind == ItemKind::kWords) {
    Instruction inst;
    inst.kind = kind;
    inst.address = address;
    for (int i = 0; i < length; ++i) inst.data[i] = bytes[i];
    inst.dataCount = length;
    inst.length = length;
    return inst;
  }
  return decode(bytes, address);
}

}  // namespace dbg
