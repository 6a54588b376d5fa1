// What a table row does when the processor runs it, and on which processors
// its bytes mean that: two columns of the instruction table, which the engine
// dispatches on.
#pragma once

#include <cstdint>

#include "common/processor_level.h"

namespace dbg {

// The operation of a row, one per instruction the engine runs.
// clang-format off
enum class Op : uint8_t {
  kUnknown,  // not run: prefixes, and rows only the assembler takes
  // Arithmetic (kAdd to kCwd)
  kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp, kTest, kNot, kNeg, kInc, kDec,
  kRol, kRor, kRcl, kRcr, kShl, kShr, kSetmo, kSar, kSetmoc,
  kMul, kImul, kDiv, kIdiv, kImulImm, kDaa, kDas, kAaa, kAas, kAam, kAad, kCbw, kCwd,
  // Transfers of control (kJcc to kIret)
  kJcc, kLoopnz, kLoopz, kLoop, kJcxz, kJmp, kCall, kRet, kRetf, kInt, kInto, kIret,
  // The rest
  kMov, kXchg, kLea, kLds, kLes, kPush, kPop, kPushf, kPopf, kSahf, kLahf, kXlat,
  kIn, kOut, kMovs, kCmps, kStos, kLods, kScas, kSalc, kHlt,
  kCmc, kClc, kStc, kCli, kSti, kCld, kStd, kWait, kNop, kEsc,
  // The 80186's additions
  kPusha, kPopa, kBound, kIns, kOuts, kEnter, kLeave,
  // Bytes the 80286 refuses (#UD): the engine's own, no row of the table has it
  kInvalid,
};
// clang-format on

// The string instructions, which a repeat prefix runs once per CX.
constexpr bool isStringOperation(Op op) {
  return op == Op::kMovs || op == Op::kCmps || op == Op::kStos || op == Op::kLods ||
         op == Op::kScas || op == Op::kIns || op == Op::kOuts;
}

// Processor levels, oldest first (common/processor_level.h).
using proc::Level;
inline constexpr Level kLatestLevel = Level::k286;
inline constexpr int kLevelCount = static_cast<int>(kLatestLevel) + 1;

// Which chip runs a row: the processor, or its coprocessor (the 8087).
enum class Unit : uint8_t { kProcessor, k8087 };

// The processors on which a row's bytes mean what the row says: from the
// first that has it, up to the last one before another meaning takes over
// (kLatestLevel while none has).
struct LevelRange {
  Level from = Level::k8086;
  Level to = kLatestLevel;
  constexpr bool holds(Level level) const { return level >= from && level <= to; }
};

}  // namespace dbg
