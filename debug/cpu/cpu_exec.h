// Inside the execution engine: one instruction's execution, shared by the
// files that implement its groups (cpu.cpp control and moves, cpu_alu.cpp
// arithmetic, cpu_string.cpp string instructions).
#pragma once

#include <cstdint>

#include "cpu/cpu.h"
#include "isa/instruction.h"

namespace dbg {

// What an instruction does, named once per mnemonic of the table.
// clang-format off
enum class Op : uint8_t {
  kUnknown,
  // Arithmetic (kAdd to kCwd)
  kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp, kTest, kNot, kNeg, kInc, kDec,
  kRol, kRor, kRcl, kRcr, kShl, kShr, kSetmo, kSar, kSetmoc,
  kMul, kImul, kDiv, kIdiv, kDaa, kDas, kAaa, kAas, kAam, kAad, kCbw, kCwd,
  // Transfers of control (kJcc to kIret)
  kJcc, kLoopnz, kLoopz, kLoop, kJcxz, kJmp, kCall, kRet, kRetf, kInt, kInto, kIret,
  // The rest
  kMov, kXchg, kLea, kLds, kLes, kPush, kPop, kPushf, kPopf, kSahf, kLahf, kXlat,
  kIn, kOut, kMovs, kCmps, kStos, kLods, kScas, kSalc, kHlt,
  kCmc, kClc, kStc, kCli, kSti, kCld, kStd, kWait, kNop, kEsc,
};
// clang-format on

// The operation a table row performs.
Op opOf(const OpcodeEntry& row);

// The flags an ALU operation leaves, and its result.
struct AluResult {
  uint16_t value;
  uint16_t flags;
};

// Arithmetic and logic on 8 or 16 bits (`word`) with the 8086's FLAGS.
// `flags` is FLAGS before the operation; the result has every bit not
// touched by the operation unchanged.
AluResult alu(Op op, bool word, uint16_t a, uint16_t b, uint16_t flags);
// Shifts and rotates by `count` (any count, as the 8086 does not mask it).
AluResult shift(Op op, bool word, uint16_t value, uint8_t count, uint16_t flags);
// SF, ZF and PF of a result.
uint16_t szpFlags(bool word, uint16_t value);

class Executor {
 public:
  Executor(Cpu& cpu, const Instruction& inst, uint16_t start, uint16_t next);
  StopReason run();

 private:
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

  StopReason interrupt(uint8_t number);
  void multiply(Op op, bool word);
  bool divide(Op op, bool word);  // false on a divide error
  void decimal(Op op);
  StopReason string(Op op);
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
};

}  // namespace dbg
