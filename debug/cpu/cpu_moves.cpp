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
      const uint16_t value = m_.read16(seg, off);
      const uint16_t segment = m_.read16(seg, static_cast<uint16_t>(off + 2));
      write(a, true, value);
      r_.s[op_ == Op::kLds ? kSregDS : kSregES] = segment;
      break;
    }
    case Op::kPush:
      if (a.type == OperandType::kReg16 && a.reg == kRegSP) {
        // The 8086 pushes SP as it is after the decrement.
        cpu_.push(static_cast<uint16_t>(r_.r[kRegSP] - 2));
      } else {
        cpu_.push(read(a, w));
      }
      break;
    case Op::kPop: {
      const uint16_t value = cpu_.pop();
      write(a, true, value);
      break;
    }
    case Op::kPushf:
      cpu_.push(r_.flags);
      break;
    case Op::kPopf:
      r_.flags = static_cast<uint16_t>((cpu_.pop() & kFlagsUsed) | kFlagsFixedOnes);
      break;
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
    case Op::kWait:
    case Op::kNop:
    case Op::kEsc:  // no coprocessor: the 8086 reads the operand and goes on
    case Op::kUnknown:
      break;
    default:
      break;
  }
  return StopReason::kStepped;
}

}  // namespace dbg
