#include "isa/formatter.h"

namespace dbg {
namespace {

using T = OperandType;

constexpr const char* kBaseNames[] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};

// The prefix row of a prefix byte, or nullptr for a byte that is none.
const OpcodeEntry* prefixRow(uint8_t byte) {
  auto rows = rowsForOpcode(byte);
  return !rows.empty() && (rows[0]->flags & kPrefix) ? rows[0] : nullptr;
}

bool isMemoryForm(Form f) {
  const Slot slot = formInfo(f).slot;
  return slot == Slot::kRmField || slot == Slot::kDirect;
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

// The word that marks a long encoding: it stands right before the register,
// immediate, displacement or direct address that is encoded long.
constexpr const char* kLong = "LONG ";

void appendMemory(std::string& out, const Operand& op, const char* override, bool marked) {
  if (override) out += override;
  out += '[';
  if (op.base == Base::kDirect) {
    if (marked) out += kLong;
    appendHex4(out, op.disp);
  } else {
    out += kBaseNames[static_cast<int>(op.base)];
    if (op.dispSize == 1) {
      appendSigned8(out, op.disp);
    } else if (op.dispSize == 2) {
      out += '+';
      if (marked) out += kLong;
      appendHex4(out, op.disp);
    }
  }
  out += ']';
}

// A near jump that a short one would also reach is written NEAR, so that
// assembling the listing gives the same bytes.
bool shortWouldReach(const Instruction& inst, uint16_t target) {
  auto rel = static_cast<int16_t>(target - (inst.address + inst.prefixCount + 2));
  auto rows = rowsForMnemonic(inst.mnemonic);
  return rel >= -128 && rel <= 127 && !rows.empty() && rows[0]->op1 == Form::kRel8;
}

// An immediate, a constant or a jump target, as its form writes it.
void appendValue(std::string& out, const Instruction& inst, const FormInfo& form,
                 const Operand& op) {
  if (form.slot == Slot::kFixed) {
    out += static_cast<char>('0' + form.fixed);  // shift count 1, INT 3
  } else if (form.imm == ImmRange::kSignedByte && (inst.entry->flags & kListOnly)) {
    // A form DEBUG never assembles (the 83 form of OR, AND, XOR): the plus
    // sign asks for it again, with the word the byte stands for.
    out += '+';
    appendHex4(out, op.value);
  } else if (form.imm == ImmRange::kSignedByte) {
    appendSigned8(out, op.value);
  } else if (form.slot == Slot::kEscField || (form.slot == Slot::kImmediate && form.bytes == 1)) {
    appendHex2(out, op.value);
  } else {
    if (form.slot == Slot::kRelative && form.bytes == 2 && shortWouldReach(inst, op.value)) {
      out += "NEAR ";
    }
    appendHex4(out, op.value);
  }
}

void appendOperand(std::string& out, const Instruction& inst, int pos, const char* override) {
  const OpcodeEntry& row = *inst.entry;
  const FormInfo& form = formInfo(rowForm(row, pos));
  const Operand& op = inst.operands[static_cast<size_t>(pos)];
  const bool marked = op.longForm;
  if (marked && op.type != T::kMemory) out += kLong;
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
    case T::kSt:
      // The stack top implied by the row is ST; any other register ST(i).
      if (form.slot == Slot::kFixed && op.reg == 0) {
        out += "ST";
        return;
      }
      out += "ST(";
      out += static_cast<char>('0' + op.reg);
      out += ')';
      return;
    case T::kMemory:
      if (form.sizeWord && (form.sizeWordAlways || needsSizeSpecifier(row, pos))) {
        out += form.sizeWord;
      }
      appendMemory(out, op, override, marked);
      return;
    case T::kFarPointer:
      // A far target in the listing's own segment says FAR, so that it
      // assembles far again.
      if (op.distance == Distance::kFar) out += "FAR ";
      appendAddress(out, op.segment, op.value);
      return;
    case T::kImmediate:
      appendValue(out, inst, form, op);
      return;
    case T::kNone:
      return;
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

FormatStatus formatInstruction(const Instruction& inst, InstructionText& text) {
  text.mnemonic.clear();
  text.operands.clear();
  if (inst.kind == ItemKind::kBytes || inst.kind == ItemKind::kWords) {
    appendData(text, inst);
    return FormatStatus::kOk;
  }
  if (inst.kind == ItemKind::kInstruction && !inst.entry) return FormatStatus::kNoRow;
  for (int i = 0; i < inst.prefixCount; ++i) {
    if (!prefixRow(inst.prefixes[static_cast<size_t>(i)])) return FormatStatus::kNotAPrefix;
  }
  int memoryPos = -1;
  if (inst.kind == ItemKind::kInstruction) {
    if (isMemoryForm(inst.entry->op1) && inst.operands[0].type == T::kMemory) memoryPos = 0;
    if (isMemoryForm(inst.entry->op2) && inst.operands[1].type == T::kMemory) memoryPos = 1;
  }
  // A segment override right before the opcode is shown inside the memory operand.
  const char* override = nullptr;
  int shownPrefixes = inst.prefixCount;
  if (inst.kind == ItemKind::kInstruction && memoryPos >= 0 && inst.prefixCount > 0) {
    const OpcodeEntry& last = *prefixRow(inst.prefixes[static_cast<size_t>(inst.prefixCount - 1)]);
    if (last.flags & kSegPrefix) {
      override = last.mnemonic;
      --shownPrefixes;
    }
  }
  for (int i = 0; i < shownPrefixes; ++i) {
    if (i > 0) text.mnemonic += ' ';
    text.mnemonic += prefixRow(inst.prefixes[static_cast<size_t>(i)])->mnemonic;
  }
  if (inst.kind == ItemKind::kPrefixes) return FormatStatus::kOk;
  if (!text.mnemonic.empty()) text.mnemonic += ' ';
  text.mnemonic += inst.mnemonic;
  for (int i = 0; i < inst.operandCount; ++i) {
    if (i > 0) text.operands += ',';
    appendOperand(text.operands, inst, i, i == memoryPos ? override : nullptr);
  }
  return FormatStatus::kOk;
}

void appendListingLine(std::string& out, uint16_t segment, uint16_t offset, const uint8_t* bytes,
                       int length, const InstructionText& text) {
  size_t start = out.size();
  appendAddress(out, segment, offset);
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
