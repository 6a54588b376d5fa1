// Inside the execution engine: one instruction's execution, shared by the
// files that implement the chip's parts: cpu.cpp steps and dispatches on the
// row's operation, cpu_operands.cpp addressing and operands, cpu_alu.cpp
// arithmetic and logic, cpu_string.cpp string instructions, cpu_control.cpp
// transfers of control and interrupts, cpu_moves.cpp moves, the stack, FLAGS
// and ports.
#pragma once

#include <cstdint>

#include "cpu/cpu.h"
#include "isa/instruction.h"

namespace dbg {

// The flags an ALU operation leaves, and its result.
struct AluResult {
  uint16_t value;
  uint16_t flags;
};

// Arithmetic and logic on 8 or 16 bits (`word`) with the 8086's FLAGS.
// `flags` is FLAGS before the operation; the result has every bit not
// touched by the operation unchanged.
AluResult alu(Op op, bool word, uint16_t a, uint16_t b, uint16_t flags);
// Shifts and rotates by `count` (any count: the 8086 does not mask it; the
// caller masks it for the 80286).
AluResult shift(Op op, bool word, uint16_t value, uint8_t count, uint16_t flags);
// SF, ZF and PF of a result.
uint16_t szpFlags(bool word, uint16_t value);

// A fault the 80286 raises inside an instruction: its interrupt number
// (5 BOUND, 6 an invalid opcode, 13 an operand past offset FFFF, 0 a divide
// error). The instruction stops there; the interrupt gets its address.
struct Fault {
  uint8_t number;
};
inline constexpr uint8_t kFaultBound = 5;
inline constexpr uint8_t kFaultInvalidOpcode = 6;
inline constexpr uint8_t kFaultGeneral = 13;
// The 80286 runs no instruction longer than this, prefixes counted.
inline constexpr int kMaxInstructionLength = 10;

class Executor {
 public:
  Executor(Cpu& cpu, const Instruction& inst, uint16_t start, uint16_t next);
  StopReason run();

 private:
  StopReason dispatch();
  StopReason arithmetic();
  StopReason transfer();
  StopReason other();
  bool wordOp() const;
  uint16_t effectiveAddress(const Operand& op) const;
  uint16_t segmentOf(const Operand& op) const;
  uint16_t read(const Operand& op, bool word) const;
  void write(const Operand& op, bool word, uint16_t value);
  uint16_t readMem(uint16_t segment, uint16_t offset, bool word) const;
  void writeMem(uint16_t segment, uint16_t offset, bool word, uint16_t value);
  uint16_t dataSegment() const;  // DS or the override
  // The 80286's #GP for `size` bytes at `offset` that run past FFFF (the
  // 8086 wraps to offset 0 instead).
  void checkOffset(uint16_t offset, int size) const {
    if (at286_ && offset > 0x10000 - size) throw Fault{kFaultGeneral};
  }
  // A far pointer (offset, then segment) in memory.
  uint16_t readFarOffset(uint16_t segment, uint16_t offset) const;
  uint16_t readFarSegment(uint16_t segment, uint16_t offset) const;
  // The stack, with the 80286's #GP for a word at offset FFFF.
  void push(uint16_t value);
  uint16_t pop();
  // FLAGS bits that always read as one: 1, and 12-15 on the 8086.
  uint16_t fixedOnes() const { return at286_ ? uint16_t{0x0002} : kFlagsFixedOnes; }

  StopReason interrupt(uint8_t number);
  // A fault: the interrupt, with the address of the instruction (its first
  // prefix) pushed, as the 80286 does for its faults.
  StopReason raise(uint8_t number);
  void multiply(Op op, bool word);
  bool divide(Op op, bool word);  // false on a divide error
  void decimal(Op op);
  StopReason string(Op op);
  StopReason enter();
  bool condition(int code) const;

  Cpu& cpu_;
  Registers& r_;
  Memory& m_;
  const Instruction& inst_;
  Op op_;
  uint16_t start_;  // offset of the instruction's first prefix
  uint16_t next_;   // offset after the instruction
  int segOverride_ = -1;
  uint8_t rep_ = 0;  // F2, F3 or 0
  bool at286_;       // the 80286 in real mode, else the 8086
};

}  // namespace dbg
