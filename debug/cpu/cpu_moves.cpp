// Moves, the stack, FLAGS, ports and processor control: the instructions
// that carry data or change the processor's state without computing.
#include "cpu/cpu_exec.h"

namespace dbg {

// Moves, the stack, flags, ports, string instructions and the rest.
StopReason Executor::other() {
  const Operand& a = inst_.operands[0];
  const Operand& b = inst_.operands[1];
  const bool w = wordOp();
  switch (op_) {
    case Op::kMov:
      // The 80286 refuses MOV CS,x.
      if (at286_ && a.type == OperandType::kSreg && a.reg == kSregCS) {
        throw Fault{kFaultInvalidOpcode};
      }
      write(a, w, read(b, w));
      break;
    case Op::kXchg: {
      const uint16_t x = read(a, w), y = read(b, w);
      write(a, w, y);
      write(b, w, x);
      break;
    }
    case Op::kLea:
      write(a, true, effectiveAddress(b));
      break;
    case Op::kLds:
    case Op::kLes: {
      const uint16_t seg = segmentOf(b), off = effectiveAddress(b);
      const uint16_t value = readFarOffset(seg, off);
      const uint16_t segment = readFarSegment(seg, off);
      write(a, true, value);
      r_.s[op_ == Op::kLds ? kSregDS : kSregES] = segment;
      break;
    }
    case Op::kPush:
      if (a.type == OperandType::kReg16 && a.reg == kRegSP) {
        // The 8086 pushes SP as it is after the decrement, the 80286 as it
        // was before.
        push(static_cast<uint16_t>(r_.r[kRegSP] - (at286_ ? 0 : 2)));
      } else {
        // An immediate is pushed as a word, a sign-extended byte too.
        push(read(a, w || a.type == OperandType::kImmediate));
      }
      break;
    case Op::kPop: {
      const uint16_t value = pop();
      write(a, true, value);
      break;
    }
    case Op::kPushf:
      push(r_.flags);
      break;
    case Op::kPopf:
      r_.flags = static_cast<uint16_t>((pop() & kFlagsUsed) | fixedOnes());
      break;
    case Op::kPusha: {
      // SP as it was before the first push.
      const uint16_t sp = r_.r[kRegSP];
      for (int reg = kRegAX; reg <= kRegDI; ++reg) push(reg == kRegSP ? sp : r_.r[reg]);
      break;
    }
    case Op::kPopa:
      for (int reg = kRegDI; reg >= kRegAX; --reg) {
        const uint16_t value = pop();
        if (reg != kRegSP) r_.r[reg] = value;  // SP's word is skipped
      }
      break;
    case Op::kEnter:
      return enter();
    case Op::kLeave:
      r_.r[kRegSP] = r_.r[kRegBP];
      r_.r[kRegBP] = pop();
      break;
    case Op::kBound: {
      // The index in the register against the signed bounds in memory: low
      // word, high word.
      const uint16_t seg = segmentOf(b), off = effectiveAddress(b);
      const auto lower = static_cast<int16_t>(readFarOffset(seg, off));
      const auto upper = static_cast<int16_t>(readFarSegment(seg, off));
      const auto index = static_cast<int16_t>(read(a, true));
      if (index < lower || index > upper) throw Fault{kFaultBound};
      break;
    }
    case Op::kInvalid:
      throw Fault{kFaultInvalidOpcode};
    case Op::kSahf:
      r_.flags = static_cast<uint16_t>((r_.flags & 0xFF00) | (r_.reg8(4) & 0xD5) | 0x02);
      break;
    case Op::kLahf:
      r_.setReg8(4, static_cast<uint8_t>(r_.flags));
      break;
    case Op::kXlat: {
      const auto offset = static_cast<uint16_t>(r_.r[kRegBX] + r_.reg8(0));
      r_.setReg8(0, m_.read8(dataSegment(), offset));
      break;
    }
    case Op::kIn: {
      const uint16_t port = read(b, true);
      const uint16_t value = cpu_.portIn_ ? cpu_.portIn_(port, w) : 0xFFFF;
      write(a, w, w ? value : static_cast<uint16_t>(value & 0xFF));
      break;
    }
    case Op::kOut: {
      const uint16_t port = read(a, true);
      if (cpu_.portOut_) cpu_.portOut_(port, read(b, w), w);
      break;
    }
    case Op::kMovs:
    case Op::kCmps:
    case Op::kStos:
    case Op::kLods:
    case Op::kScas:
    case Op::kIns:
    case Op::kOuts:
      return string(op_);
    case Op::kSalc:
      r_.setReg8(0, r_.flag(kFlagCF) ? 0xFF : 0x00);
      break;
    case Op::kHlt:
      return StopReason::kHalted;
    case Op::kCmc:
      r_.setFlag(kFlagCF, !r_.flag(kFlagCF));
      break;
    case Op::kClc:
    case Op::kStc:
      r_.setFlag(kFlagCF, op_ == Op::kStc);
      break;
    case Op::kCli:
    case Op::kSti:
      r_.setFlag(kFlagIF, op_ == Op::kSti);
      break;
    case Op::kCld:
    case Op::kStd:
      r_.setFlag(kFlagDF, op_ == Op::kStd);
      break;
    case Op::kEsc:
      // No coprocessor: the processor reads the operand and goes on; the
      // 80286 refuses one that runs past offset FFFF.
      for (int i = 0; i < inst_.operandCount; ++i) {
        const Operand& op = inst_.operands[static_cast<size_t>(i)];
        if (op.type == OperandType::kMemory)
          checkOffset(effectiveAddress(op), op.size > 2 ? op.size : 2);
      }
      break;
    case Op::kWait:
    case Op::kNop:
    case Op::kUnknown:
      break;
    default:
      break;
  }
  return StopReason::kStepped;
}

// ENTER size,level: a stack frame, as Intel describes it. BP is pushed; for
// a level above 0 the frame pointers of the level - 1 enclosing frames (read
// down from the old BP) and the new frame's own are pushed too; BP becomes
// the frame, and SP goes down by the size. The level counts modulo 32.
StopReason Executor::enter() {
  const uint16_t size = inst_.operands[0].value;
  const int level = inst_.operands[1].value & 0x1F;
  push(r_.r[kRegBP]);
  const uint16_t frame = r_.r[kRegSP];
  if (level > 0) {
    for (int i = 1; i < level; ++i) {
      r_.r[kRegBP] = static_cast<uint16_t>(r_.r[kRegBP] - 2);
      push(readMem(r_.s[kSregSS], r_.r[kRegBP], true));
    }
    push(frame);
  }
  r_.r[kRegBP] = frame;
  r_.r[kRegSP] = static_cast<uint16_t>(r_.r[kRegSP] - size);
  return StopReason::kStepped;
}

}  // namespace dbg
