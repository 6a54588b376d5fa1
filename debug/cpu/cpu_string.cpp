// String instructions, one iteration at a time under a repeat prefix.
#include "cpu/cpu_exec.h"

namespace dbg {

StopReason Executor::string(Op op) {
  const bool w = inst_.entry->opcode & 1;
  const int step = (r_.flag(kFlagDF) ? -1 : 1) * (w ? 2 : 1);
  uint16_t& si = r_.r[kRegSI];
  uint16_t& di = r_.r[kRegDI];
  const uint16_t es = r_.s[kSregES];
  if (rep_ && r_.r[kRegCX] == 0) return StopReason::kStepped;
  switch (op) {
    case Op::kMovs:
      writeMem(es, di, w, readMem(dataSegment(), si, w));
      si = static_cast<uint16_t>(si + step);
      di = static_cast<uint16_t>(di + step);
      break;
    case Op::kCmps: {
      const uint16_t x = readMem(dataSegment(), si, w), y = readMem(es, di, w);
      r_.flags = alu(Op::kCmp, w, x, y, r_.flags).flags;
      si = static_cast<uint16_t>(si + step);
      di = static_cast<uint16_t>(di + step);
      break;
    }
    case Op::kScas: {
      const uint16_t y = readMem(es, di, w);
      r_.flags = alu(Op::kCmp, w, w ? r_.r[kRegAX] : r_.reg8(0), y, r_.flags).flags;
      di = static_cast<uint16_t>(di + step);
      break;
    }
    case Op::kLods: {
      const uint16_t v = readMem(dataSegment(), si, w);
      if (w) {
        r_.r[kRegAX] = v;
      } else {
        r_.setReg8(0, static_cast<uint8_t>(v));
      }
      si = static_cast<uint16_t>(si + step);
      break;
    }
    case Op::kStos:
      writeMem(es, di, w, r_.r[kRegAX]);
      di = static_cast<uint16_t>(di + step);
      break;
    default:
      break;
  }
  if (rep_) {
    const auto cx = static_cast<uint16_t>(r_.r[kRegCX] - 1);
    r_.r[kRegCX] = cx;
    bool more = cx != 0;
    if (op == Op::kCmps || op == Op::kScas) more = more && r_.flag(kFlagZF) == (rep_ == 0xF3);
    if (more) {
      r_.ip = start_;
      cpu_.repeating_ = true;
    }
  }
  return StopReason::kStepped;
}

}  // namespace dbg
