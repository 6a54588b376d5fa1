// Transfers of control and interrupts: jumps, loops, calls, returns, INT,
// INTO and IRET, and the entry of an interrupt that an instruction raises.
#include "cpu/cpu_exec.h"

namespace dbg {

// IP is put back at start_, since a faulting instruction may already have changed it, as RETF has
// when its second pop faults. The hook's answer then picks the outcome: kStop leaves IP on the
// instruction, kVector enters the interrupt from there, and any other answer skips the instruction
// by going on at next_.
StopReason Executor::raise(uint8_t number) {
  InterruptAction action = InterruptAction::kVector;
  r_.ip = start_;
  if (cpu_.interruptHook_) action = cpu_.interruptHook_(cpu_, number);
  if (action == InterruptAction::kStop) {
    r_.ip = start_;
    cpu_.stoppedInterrupt_ = number;
    return StopReason::kInterrupt;
  }
  // enterInterrupt gets only the number, so IP must hold the return address before the call.
  r_.ip = action == InterruptAction::kVector ? start_ : next_;
  if (action == InterruptAction::kVector) cpu_.enterInterrupt(number);
  return StopReason::kStepped;
}

// Unlike a fault, INT and INTO return to the instruction after them, so the hook and the vector
// see IP at next_. Only a stop winds IP back to start_.
StopReason Executor::interrupt(uint8_t number) {
  InterruptAction action = InterruptAction::kVector;
  if (cpu_.interruptHook_) {
    r_.ip = next_;
    action = cpu_.interruptHook_(cpu_, number);
  }
  if (action == InterruptAction::kStop) {
    r_.ip = start_;
    cpu_.stoppedInterrupt_ = number;
    return StopReason::kInterrupt;
  }
  r_.ip = next_;
  if (action == InterruptAction::kVector) cpu_.enterInterrupt(number);
  return StopReason::kStepped;
}

// The upper three bits of the code pick a test and the lowest bit negates it. Opcode 7D gives code
// 13: 13 >> 1 is 6, SF != OF, and the odd bit turns it into SF == OF.
bool Executor::condition(int code) const {
  const bool cf = r_.flag(kFlagCF), zf = r_.flag(kFlagZF), sf = r_.flag(kFlagSF),
             of = r_.flag(kFlagOF), pf = r_.flag(kFlagPF);
  bool result = false;
  switch (code >> 1) {
    case 0:
      result = of;
      break;
    case 1:
      result = cf;
      break;
    case 2:
      result = zf;
      break;
    case 3:
      result = cf || zf;
      break;
    case 4:
      result = sf;
      break;
    case 5:
      result = pf;
      break;
    case 6:
      // Signed less: overflow inverts the sign. 8000 - 1 leaves 7FFF with SF 0 and OF 1, so -32768
      // still counts as below 1.
      result = sf != of;
      break;
    case 7:
      result = zf || sf != of;
      break;
  }
  return (code & 1) ? !result : result;
}

// Jumps, loops, calls, returns and interrupts.
StopReason Executor::transfer() {
  const Operand& a = inst_.operands[0];
  const bool w = wordOp();
  switch (op_) {
    case Op::kJcc:
      if (condition(inst_.entry->opcode & 0x0F)) r_.ip = a.value;
      break;
    case Op::kLoop:
    case Op::kLoopz:
    case Op::kLoopnz: {
      // The decrement comes before the test and leaves FLAGS alone. CX = 0 wraps to FFFF and
      // jumps, giving 65536 passes.
      const auto cx = static_cast<uint16_t>(r_.r[kRegCX] - 1);
      r_.r[kRegCX] = cx;
      const bool zf = r_.flag(kFlagZF);
      const bool taken = cx != 0 && (op_ == Op::kLoop || (op_ == Op::kLoopz ? zf : !zf));
      if (taken) r_.ip = a.value;
      break;
    }
    case Op::kJcxz:
      if (r_.r[kRegCX] == 0) r_.ip = a.value;
      break;
    case Op::kJmp:
    case Op::kCall: {
      uint16_t offset = 0, segment = r_.s[kSregCS];
      bool far = false;
      if (a.type == OperandType::kFarPointer) {
        offset = a.value;
        segment = a.segment;
        far = true;
      } else if (a.type == OperandType::kMemory && a.size == 4) {
        const uint16_t seg = segmentOf(a), off = effectiveAddress(a);
        offset = readFarOffset(seg, off);
        segment = readFarSegment(seg, off);
        far = true;
      } else if (a.type == OperandType::kImmediate) {
        offset = a.value;
      } else {
        offset = read(a, w);
      }
      if (op_ == Op::kCall) {
        // The target has been read by now, so these pushes can't change a pointer on the stack or
        // an SP operand. CS goes first because RETF pops the offset first.
        if (far) push(r_.s[kSregCS]);
        push(next_);
      }
      r_.ip = offset;
      r_.s[kSregCS] = segment;
      break;
    }
    case Op::kRet:
    case Op::kRetf: {
      r_.ip = pop();
      if (op_ == Op::kRetf) r_.s[kSregCS] = pop();
      // RET 4 raises SP by 6 in all: 2 for the offset, then 4 for the caller's arguments.
      if (inst_.operandCount) r_.r[kRegSP] = static_cast<uint16_t>(r_.r[kRegSP] + a.value);
      break;
    }
    case Op::kInt:
      return interrupt(static_cast<uint8_t>(a.value));
    case Op::kInto:
      if (r_.flag(kFlagOF)) return interrupt(4);
      break;
    case Op::kIret:
      r_.ip = pop();
      r_.s[kSregCS] = pop();
      r_.flags = static_cast<uint16_t>((pop() & kFlagsUsed) | fixedOnes());
      break;
    default:
      break;
  }
  return StopReason::kStepped;
}

}  // namespace dbg
