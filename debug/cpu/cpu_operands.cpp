// Operands and addressing: the effective address of a memory operand, its
// segment, and reading and writing registers, memory and immediates.
#include "cpu/cpu_exec.h"

namespace dbg {

// The first operand that states a width decides, and a 4-byte memory operand counts as word. If
// none does, as with memory of size 0, bit 0 of the opcode decides.
bool Executor::wordOp() const {
  // OUT's port (DX or a number) says nothing of the width; AL or AX does.
  const int first = op_ == Op::kOut ? 1 : 0;
  for (int i = first; i < inst_.operandCount; ++i) {
    const Operand& op = inst_.operands[static_cast<size_t>(i)];
    switch (op.type) {
      case OperandType::kReg8:
        return false;
      case OperandType::kReg16:
      case OperandType::kSreg:
        return true;
      case OperandType::kMemory:
        if (op.size != 0) return op.size != 1;
        break;
      default:
        break;
    }
  }
  return inst_.entry->opcode & 1;
}

// Gives the offset alone; segmentOf supplies the segment. Sums wrap at 64K: BX = FFFE with SI =
// 0004 gives 0002.
uint16_t Executor::effectiveAddress(const Operand& op) const {
  const auto& g = r_.r;
  uint16_t base = 0;
  switch (op.base) {
    case Base::kBxSi:
      base = static_cast<uint16_t>(g[kRegBX] + g[kRegSI]);
      break;
    case Base::kBxDi:
      base = static_cast<uint16_t>(g[kRegBX] + g[kRegDI]);
      break;
    case Base::kBpSi:
      base = static_cast<uint16_t>(g[kRegBP] + g[kRegSI]);
      break;
    case Base::kBpDi:
      base = static_cast<uint16_t>(g[kRegBP] + g[kRegDI]);
      break;
    case Base::kSi:
      base = g[kRegSI];
      break;
    case Base::kDi:
      base = g[kRegDI];
      break;
    case Base::kBp:
      base = g[kRegBP];
      break;
    case Base::kBx:
      base = g[kRegBX];
      break;
    case Base::kDirect:
      break;
  }
  return static_cast<uint16_t>(base + op.disp);
}

// An override beats the default even for BP forms, which otherwise use SS.
uint16_t Executor::segmentOf(const Operand& op) const {
  if (segOverride_ >= 0) return r_.s[static_cast<size_t>(segOverride_)];
  switch (op.base) {
    case Base::kBpSi:
    case Base::kBpDi:
    case Base::kBp:
      return r_.s[kSregSS];
    default:
      return r_.s[kSregDS];
  }
}

// For accesses without a memory operand to inspect, such as XLAT's, so the BP rule doesn't apply.
uint16_t Executor::dataSegment() const {
  return r_.s[static_cast<size_t>(segOverride_ >= 0 ? segOverride_ : kSregDS)];
}

uint16_t Executor::readMem(uint16_t segment, uint16_t offset, bool word) const {
  if (!word) return m_.read8(segment, offset);
  // On the 80286 offset FFFE passes and FFFF throws. A single byte can't run past the end, so it
  // needs no check.
  checkOffset(offset, 2);
  return m_.read16(segment, offset);
}

void Executor::writeMem(uint16_t segment, uint16_t offset, bool word, uint16_t value) {
  if (word) {
    // Checked before the write, so a fault leaves memory unchanged.
    checkOffset(offset, 2);
    m_.write16(segment, offset, value);
  } else {
    m_.write8(segment, offset, static_cast<uint8_t>(value));
  }
}

// The check covers all four bytes of the pair, so FFFC passes and FFFD throws. BOUND reads its two
// limits through the same pair of methods.
uint16_t Executor::readFarOffset(uint16_t segment, uint16_t offset) const {
  checkOffset(offset, 4);
  return m_.read16(segment, offset);
}

// Makes no check of its own: call readFarOffset with the same address first. On the 8086 the
// addition wraps, so a pointer at FFFE has its segment at 0000.
uint16_t Executor::readFarSegment(uint16_t segment, uint16_t offset) const {
  return m_.read16(segment, static_cast<uint16_t>(offset + 2));
}

void Executor::push(uint16_t value) {
  // The 80286 refuses the word at FFFF before SP moves.
  checkOffset(static_cast<uint16_t>(r_.r[kRegSP] - 2), 2);
  cpu_.push(value);
}

uint16_t Executor::pop() {
  checkOffset(r_.r[kRegSP], 2);
  return cpu_.pop();
}

// The width matters only for memory and immediates; a register's operand type fixes its own. Far
// pointers fall to the default and give 0, so transfer() takes their fields directly.
uint16_t Executor::read(const Operand& op, bool word) const {
  switch (op.type) {
    case OperandType::kReg8:
      return r_.reg8(op.reg);
    case OperandType::kReg16:
      return r_.r[op.reg];
    case OperandType::kSreg:
      // There are four segment registers, so the mask keeps the index in range: 5 selects 1, CS.
      return r_.s[op.reg & 3];
    case OperandType::kMemory:
      return readMem(segmentOf(op), effectiveAddress(op), word);
    case OperandType::kImmediate:
      return word ? op.value : static_cast<uint16_t>(op.value & 0xFF);
    default:
      return 0;
  }
}

// The address is worked out at the time of the write, from the registers as they then stand.
// Operand types that can't be stored to are ignored without a fault.
void Executor::write(const Operand& op, bool word, uint16_t value) {
  switch (op.type) {
    case OperandType::kReg8:
      r_.setReg8(op.reg, static_cast<uint8_t>(value));
      break;
    case OperandType::kReg16:
      r_.r[op.reg] = value;
      break;
    case OperandType::kSreg:
      r_.s[op.reg & 3] = value;
      break;
    case OperandType::kMemory:
      writeMem(segmentOf(op), effectiveAddress(op), word, value);
      break;
    default:
      break;
  }
}

}  // namespace dbg
