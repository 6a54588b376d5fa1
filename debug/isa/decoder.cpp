#include "isa/decoder.h"

#include <algorithm>

namespace dbg {

CodeBytes::CodeBytes(std::span<const uint8_t> bytes) {
  size_ = static_cast<int>(std::min(bytes.size(), bytes_.size()));
  std::copy_n(bytes.begin(), size_, bytes_.begin());
}

CodeBytes CodeBytes::inSegment(std::span<const uint8_t> segment, uint16_t offset) {
  return inMemory(segment, 0, offset);
}

CodeBytes CodeBytes::inMemory(std::span<const uint8_t> memory, uint16_t segment, uint16_t offset) {
  CodeBytes out;
  if (memory.empty()) return out;
  const uint32_t base = uint32_t{segment} << 4;
  out.size_ = kDecodeWindow;
  if (offset <= 0x10000 - kDecodeWindow && base + offset + kDecodeWindow <= memory.size()) {
    std::copy_n(memory.begin() + base + offset, kDecodeWindow, out.bytes_.begin());
    return out;
  }
  for (int i = 0; i < kDecodeWindow; ++i) {
    const uint32_t linear = base + static_cast<uint16_t>(offset + i);
    out.bytes_[static_cast<size_t>(i)] = memory[linear % memory.size()];
  }
  return out;
}

CodeBytes CodeBytes::from(int i) const {
  CodeBytes out;
  if (i >= size_) return out;
  out.size_ = size_ - i;
  std::copy_n(bytes_.begin() + i, out.size_, out.bytes_.begin());
  return out;
}

namespace {

using T = OperandType;

uint16_t signExtend(uint8_t b) { return static_cast<uint16_t>(static_cast<int8_t>(b)); }

Operand registerOperand(T type, int reg) {
  Operand op;
  op.type = type;
  op.reg = static_cast<uint8_t>(reg);
  return op;
}

// The instruction after the prefixes, read in order: opcode, any fixed second
// byte or ModRM byte with its displacement, then the operands' own bytes.
class BodyReader {
 public:
  BodyReader(const CodeBytes& bytes, int start) : bytes_(bytes), start_(start) {}

  uint8_t at(int i) const { return bytes_[start_ + i]; }
  uint16_t wordAt(int i) const { return static_cast<uint16_t>(at(i) | at(i + 1) << 8); }
  int available() const { return bytes_.size() - start_; }

  // The row the bytes hold: the first (most specific) that fits.
  const OpcodeEntry* findRow(Decoding decoding, Level level) const {
    for (const OpcodeEntry* row : rowsForOpcode(at(0))) {
      if (row->flags & (kPrefix | kAsmOnly)) continue;
      if ((row->flags & kDecodeOnly) && decoding != Decoding::kExecution) continue;
      if (!rowHolds(*row, level)) continue;
      // Later processors have no segment registers 4 to 7.
      if (level != Level::k8086 && takesSegmentRegister(*row) && ((at(1) >> 3) & 7) >= 4) continue;
      if (available() < 2 && (row->modrm != kNoModrm || (row->flags & kSecondByte))) continue;
      if (rowFitsBytes(*row, at(0), at(1))) return row;
    }
    return nullptr;
  }

  // The body's length by the row and its ModRM byte.
  static int lengthOf(const OpcodeEntry& row, uint8_t modrm) {
    int length = 1 + ((row.flags & kSecondByte) ? 1 : 0);
    if (row.modrm != kNoModrm) length += 1 + displacementBytes(modrm);
    return length + tailBytes(row);
  }

  // The bytes the operands add after the opcode and ModRM.
  static int tailBytes(const OpcodeEntry& row) {
    return formInfo(row.op1).bytes + formInfo(row.op2).bytes + formInfo(row.op3).bytes;
  }

  static bool takesSegmentRegister(const OpcodeEntry& row) {
    return row.op1 == Form::kSreg || row.op2 == Form::kSreg;
  }

  static int displacementBytes(uint8_t modrm) {
    const int mod = modrm >> 6, rm = modrm & 7;
    if (mod == 0) return rm == 6 ? 2 : 0;
    return mod == 3 ? 0 : mod;
  }

  // The r/m operand of the ModRM byte at 1 and its displacement.
  Operand rmOperand(const FormInfo& form) const {
    const uint8_t modrm = at(1);
    const int mod = modrm >> 6, rm = modrm & 7;
    if (mod == 3) return registerOperand(form.reg, rm);
    Operand op;
    op.type = T::kMemory;
    op.size = form.size;
    op.dispSize = static_cast<uint8_t>(displacementBytes(modrm));
    op.base = mod == 0 && rm == 6 ? Base::kDirect : static_cast<Base>(rm);
    op.disp = op.dispSize == 2 ? wordAt(2) : op.dispSize == 1 ? signExtend(at(2)) : 0;
    return op;
  }

  // The operand of `form`; `tail` is where its own bytes start, moved past them.
  Operand operand(const FormInfo& form, int& tail) const {
    const int reg = (at(1) >> 3) & 7;
    Operand op;
    switch (form.slot) {
      case Slot::kNone:
        break;
      case Slot::kFixed:
        if (form.reg != T::kNone) {
          op = registerOperand(form.reg, form.fixed);
          // The implied stack top is ST, as the assembler reads it.
          op.stackTop = form.reg == T::kSt && form.fixed == 0;
          return op;
        }
        op.type = T::kImmediate;
        op.value = static_cast<uint16_t>(form.fixed);
        break;
      case Slot::kRegField:
        // The 8086 reads segment registers 4 to 7 as 0 to 3 (8C E0 is MOV AX,ES).
        return registerOperand(form.reg, form.reg == T::kSreg ? reg & 3 : reg);
      case Slot::kOpcodeLow:
        return registerOperand(form.reg, at(0) & 7);
      case Slot::kRmField:
        return rmOperand(form);
      case Slot::kEscField:
        op.type = T::kImmediate;
        op.value = static_cast<uint16_t>((at(0) & 7) << 3 | reg);
        break;
      case Slot::kDirect:
        op.type = T::kMemory;
        op.size = form.size;
        op.base = Base::kDirect;
        op.disp = wordAt(tail);
        op.dispSize = 2;
        break;
      case Slot::kImmediate:
      case Slot::kRelative:
        op.type = T::kImmediate;
        if (form.bytes == 2) {
          op.value = wordAt(tail);
        } else if (form.imm == ImmRange::kByte) {
          op.value = at(tail);
        } else {
          op.value = signExtend(at(tail));
          op.negative = form.imm == ImmRange::kSignedByte && op.value >= 0x8000;
        }
        break;
      case Slot::kFarPointer:
        op.type = T::kFarPointer;
        op.value = wordAt(tail);
        op.segment = wordAt(tail + 2);
        break;
    }
    tail += form.bytes;
    return op;
  }

 private:
  const CodeBytes& bytes_;
  int start_;
};

// Decodes the instruction after the prefixes into `inst`; its length, or 0
// if the bytes hold none.
int decodeBody(const CodeBytes& bytes, uint16_t address, Decoding decoding, Level level,
               Instruction& inst) {
  const BodyReader body(bytes, inst.prefixCount);
  if (body.available() < 1) return 0;
  const OpcodeEntry* row = body.findRow(decoding, level);
  if (!row) return 0;
  const int length = BodyReader::lengthOf(*row, body.at(1));
  if (length > body.available()) return 0;
  inst.entry = row;
  inst.mnemonic = row->mnemonic;
  inst.operandCount = operandCount(*row);
  int tail = length - BodyReader::tailBytes(*row);
  // The operands the row has; the others stay empty, as `inst` came.
  const Form forms[3] = {row->op1, row->op2, row->op3};
  for (int i = 0; i < inst.operandCount; ++i) {
    const FormInfo& form = formInfo(forms[i]);
    inst.operands[i] = body.operand(form, tail);
    // ESC's register operand is named as DEBUG names it: a byte register
    // under an even opcode (DA, DE), a word register under an odd one.
    if (forms[i] == Form::kRMAny && inst.operands[i].type == T::kReg16 && !(body.at(0) & 1)) {
      inst.operands[i].type = T::kReg8;
    }
    // Jump targets are relative to the end of the whole item, prefixes included.
    if (form.slot == Slot::kRelative) {
      inst.operands[i].value =
          static_cast<uint16_t>(inst.operands[i].value + address + inst.prefixCount + length);
    }
  }
  return length;
}

// Up to three prefixes, each kind (segment, repeat, lock) at most once.
void readPrefixes(const CodeBytes& bytes, Decoding decoding, Instruction& inst) {
  bool seg = false, rep = false, lock = false;
  while (inst.prefixCount < 3 && inst.prefixCount < bytes.size()) {
    auto rows = rowsForOpcode(bytes[inst.prefixCount]);
    if (rows.empty() || !(rows[0]->flags & kPrefix)) break;
    const OpcodeEntry& row = *rows[0];
    if ((row.flags & kDecodeOnly) && decoding != Decoding::kExecution) break;
    const bool isLock = row.mnemonic == std::string_view("LOCK");
    bool& seen = (row.flags & kSegPrefix) ? seg : isLock ? lock : rep;
    if (seen) break;
    seen = true;
    inst.prefixes[static_cast<size_t>(inst.prefixCount++)] = row.opcode;
  }
}

Instruction dataItem(const CodeBytes& bytes, uint16_t address, ItemKind kind, int length) {
  Instruction inst;
  inst.kind = kind;
  inst.address = address;
  for (int i = 0; i < length; ++i) inst.data[static_cast<size_t>(i)] = bytes[i];
  inst.dataCount = length;
  inst.length = length;
  return inst;
}

Instruction prefixesOnly(const CodeBytes& bytes, uint16_t address, int count) {
  Instruction inst;
  inst.kind = ItemKind::kPrefixes;
  inst.address = address;
  for (int i = 0; i < count; ++i) inst.prefixes[static_cast<size_t>(i)] = bytes[i];
  inst.prefixCount = count;
  inst.length = count;
  return inst;
}

}  // namespace

Instruction decode(const CodeBytes& bytes, uint16_t address, Decoding decoding, Level level) {
  Instruction inst;
  inst.address = address;
  readPrefixes(bytes, decoding, inst);
  const int body = decodeBody(bytes, address, decoding, level, inst);
  if (body == 0 || inst.prefixCount + body > kMaxItemBytes) {
    if (inst.prefixCount > 0) return prefixesOnly(bytes, address, 1);
    return dataItem(bytes, address, ItemKind::kBytes, 1);
  }
  inst.length = inst.prefixCount + body;
  return inst;
}

Instruction decodeItem(const CodeBytes& bytes, uint16_t address, ItemKind kind, int length,
                       Level level) {
  if (kind == ItemKind::kPrefixes) return prefixesOnly(bytes, address, length);
  if (kind == ItemKind::kBytes || kind == ItemKind::kWords) {
    return dataItem(bytes, address, kind, length);
  }
  // An assembled line may hold any prefixes (ES: CS: NOP): all of them
  // before an instruction that ends where the item does.
  Instruction inst;
  inst.address = address;
  while (inst.prefixCount < length - 1 && inst.prefixCount < kMaxPrefixes) {
    auto rows = rowsForOpcode(bytes[inst.prefixCount]);
    if (rows.empty() || !(rows[0]->flags & kPrefix)) break;
    inst.prefixes[static_cast<size_t>(inst.prefixCount++)] = rows[0]->opcode;
  }
  if (decodeBody(bytes, address, Decoding::kListing, level, inst) == length - inst.prefixCount) {
    inst.length = length;
    return inst;
  }
  return decode(bytes, address, Decoding::kListing, level);
}

}  // namespace dbg
