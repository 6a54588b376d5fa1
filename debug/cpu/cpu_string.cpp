// String instructions, one iteration at a time under a repeat prefix.
#include "cpu/cpu_exec.h"

namespace dbg {

StopReason Executor::string(Op op) {
  const bool w = inst_.entry->opcode & 1;
  const int step = (r_.flag(kFlagDF) ? -1 : 1) * (w ? 2 : 1);
  uint16_t& si = r_.r[kRegSI];
  uint16_t& di = r_.r[kRegDI];
  uint16_t& cx = r_.r[kRegCX];
  const uint16_t es = r_.s[kSregES];
  if (rep_ && cx == 0) return StopReason::kStepped;
  // The 80286's #GP for a word at offset FFFF comes part-way through an
  // iteration: the index registers stepped so far stay stepped, and under a
  // repeat prefix CX has counted down once or twice, as the chip leaves them.
  const auto stepSi = [&] { si = static_cast<uint16_t>(si + step); };
  const auto stepDi = [&] { di = static_cast<uint16_t>(di + step); };
  const auto faultAt = [&](uint16_t offset) { return w && at286_ && offset == 0xFFFF; };
  const auto fault = [&](int counted) {
    if (rep_) cx = static_cast<uint16_t>(cx - counted);
    throw Fault{kFaultGeneral};
  };
  switch (op) {
    case Op::kMovs: {
      if (faultAt(si)) stepSi(), fault(1);
      const uint16_t v = readMem(dataSegment(), si, w);
      stepSi();
      if (faultAt(di)) stepDi(), fault(2);
      writeMem(es, di, w, v);
      stepDi();
      break;
    }
    case Op::kCmps: {
      // The chip reads ES:DI first.
      if (faultAt(di)) stepDi(), fault(0);
      if (faultAt(si)) stepSi(), stepDi(), fault(1);
      const uint16_t x = readMem(dataSegment(), si, w), y = readMem(es, di, w);
      r_.flags = alu(Op::kCmp, w, x, y, r_.flags).flags;
      stepSi();
      stepDi();
      break;
    }
    case Op::kScas: {
      if (faultAt(di)) stepDi(), fault(1);
      const uint16_t y = readMem(es, di, w);
      r_.flags = alu(Op::kCmp, w, w ? r_.r[kRegAX] : r_.reg8(0), y, r_.flags).flags;
      stepDi();
      break;
    }
    case Op::kLods:
    case Op::kOuts: {
      if (faultAt(si)) stepSi(), fault(1);
      const uint16_t v = readMem(dataSegment(), si, w);
      if (op == Op::kOuts) {
        if (cpu_.portOut_) cpu_.portOut_(r_.r[kRegDX], v, w);
      } else if (w) {
        r_.r[kRegAX] = v;
      } else {
        r_.setReg8(0, static_cast<uint8_t>(v));
      }
      stepSi();
      break;
    }
    case Op::kStos:
    case Op::kIns: {
      if (faultAt(di)) stepDi(), fault(2);
      uint16_t v = r_.r[kRegAX];
      if (op == Op::kIns) {
        v = cpu_.portIn_ ? cpu_.portIn_(r_.r[kRegDX], w) : 0xFFFF;
      }
      writeMem(es, di, w, v);
      stepDi();
      break;
    }
    default:
      break;
  }
  if (rep_) {
    cx = static_cast<uint16_t>(cx - 1);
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
