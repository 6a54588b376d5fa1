#include "cpu/cpu.h"

#include "cpu/cpu_exec.h"
#include "isa/decoder.h"

namespace dbg {

// ---- Cpu

Instruction Cpu::decodeAtIp() const {
  const uint16_t cs = regs_.s[kSregCS];
  const uint16_t start = regs_.ip;
  uint16_t at = start;
  int seg = -1, rep = -1, lock = -1;
  // Prefixes the decoder split off into items of their own come first; the
  // last segment override and the last repeat prefix are the ones that count.
  for (int guard = 0; guard < 0x10000; ++guard) {
    Instruction item =
        decode(CodeBytes::inMemory(memory_.bytes(), cs, at), at, Decoding::kExecution, level_);
    if (item.kind == ItemKind::kPrefixes || item.kind == ItemKind::kInstruction) {
      for (int i = 0; i < item.prefixCount; ++i) {
        const uint8_t b = item.prefixes[static_cast<size_t>(i)];
        if (isSegmentPrefix(b)) {
          seg = b;
        } else if (isRepeatPrefix(b)) {
          rep = b;
        } else {
          lock = b;
        }
      }
    }
    if (item.kind == ItemKind::kPrefixes) {
      at = static_cast<uint16_t>(at + item.length);
      continue;
    }
    item.prefixCount = 0;
    for (int b : {lock, rep, seg}) {
      if (b >= 0) item.prefixes[static_cast<size_t>(item.prefixCount++)] = static_cast<uint8_t>(b);
    }
    item.length += static_cast<uint16_t>(at - start);
    item.address = start;
    return item;
  }
  // Nothing but prefixes in the whole segment: they run as nothing.
  Instruction none;
  none.kind = ItemKind::kPrefixes;
  none.address = start;
  none.length = 1;
  return none;
}

// A row of no instruction whose operation is to raise #UD, for the bytes the
// 80286 refuses.
const OpcodeEntry& Cpu::invalidOpcodeRow() {
  static const OpcodeEntry row = [] {
    OpcodeEntry r{"(UD)", Form::kNone, Form::kNone, 0, kNoModrm, 0};
    r.op = Op::kInvalid;
    return r;
  }();
  return row;
}

void Cpu::push(uint16_t value) {
  regs_.r[kRegSP] = static_cast<uint16_t>(regs_.r[kRegSP] - 2);
  memory_.write16(regs_.s[kSregSS], regs_.r[kRegSP], value);
}

uint16_t Cpu::pop() {
  const uint16_t value = memory_.read16(regs_.s[kSregSS], regs_.r[kRegSP]);
  regs_.r[kRegSP] = static_cast<uint16_t>(regs_.r[kRegSP] + 2);
  return value;
}

void Cpu::enterInterrupt(uint8_t number) {
  holding_ = false;
  push(regs_.flags);
  regs_.setFlag(kFlagIF, false);
  regs_.setFlag(kFlagTF, false);
  push(regs_.s[kSregCS]);
  push(regs_.ip);
  regs_.ip = memory_.read16(0, static_cast<uint16_t>(number * 4));
  regs_.s[kSregCS] = memory_.read16(0, static_cast<uint16_t>(number * 4 + 2));
}

StopReason Cpu::step() {
  // A repeated string instruction that goes on from one iteration to the
  // next runs as it was fetched, as the chip holds it inside: its own
  // stores into its bytes change nothing until it ends or is interrupted.
  if (repeating_ && holding_ && regs_.ip == held_.address && regs_.s[kSregCS] == heldCs_) {
    return execute(held_);
  }
  const Instruction inst = decodeAtIp();
  const StopReason reason = execute(inst);
  holding_ = repeating_;
  if (holding_) {
    held_ = inst;
    heldCs_ = regs_.s[kSregCS];
  }
  return reason;
}

void Cpu::fetchAfresh() { holding_ = false; }

StopReason Cpu::execute(const Instruction& inst) {
  repeating_ = false;
  // The single-step trap: with TF set before and after an instruction (not
  // one that entered an interrupt, which clears TF, nor MOV SS or POP SS,
  // which hold interrupts off until the next instruction), INT 1 follows it.
  bool trap = regs_.flag(kFlagTF);
  const uint16_t start = regs_.ip;
  const auto next = static_cast<uint16_t>(start + inst.length);
  StopReason reason = StopReason::kStepped;
  // A real-mode 80286 has no FLAGS bits 12-15: they read as zero.
  if (level_ != Level::k8086) regs_.flags &= 0x0FFF;
  if (inst.kind != ItemKind::kInstruction && level_ != Level::k8086) {
    // An encoding the 80286 does not have, or with an operand it refuses (a
    // register where only memory goes, a segment register 4-7): #UD.
    Instruction none;
    none.entry = &invalidOpcodeRow();
    reason = Executor(*this, none, start, next).run();
  } else if (inst.kind != ItemKind::kInstruction) {
    // Bytes the processor's decoding does not take (a register where only
    // memory goes) run as nothing.
    regs_.ip = next;
  } else {
    Executor exec(*this, inst, start, next);
    reason = exec.run();
    const Op op = inst.entry->op;
    if ((op == Op::kMov || op == Op::kPop) && inst.operands[0].type == OperandType::kSreg &&
        inst.operands[0].reg == kSregSS) {
      trap = false;
    }
  }
  if (!trap || reason != StopReason::kStepped || !regs_.flag(kFlagTF)) return reason;
  const InterruptAction action =
      interruptHook_ ? interruptHook_(*this, 1) : InterruptAction::kVector;
  // Whatever serves the trap, the instruction is read again after it.
  holding_ = false;
  if (action == InterruptAction::kStop) {
    stoppedInterrupt_ = 1;
    return StopReason::kInterrupt;
  }
  if (action == InterruptAction::kVector) enterInterrupt(1);
  return reason;
}

StopReason Cpu::stepWhole() {
  StopReason reason = step();
  while (reason == StopReason::kStepped && repeating_) reason = step();
  return reason;
}

// ---- Executor: one instruction

Executor::Executor(Cpu& cpu, const Instruction& inst, uint16_t start, uint16_t next)
    : cpu_(cpu),
      r_(cpu.regs_),
      m_(cpu.memory_),
      inst_(inst),
      op_(inst.entry->op),
      start_(start),
      next_(next),
      at286_(cpu.level_ != Level::k8086) {
  for (int i = 0; i < inst.prefixCount; ++i) {
    const uint8_t b = inst.prefixes[static_cast<size_t>(i)];
    if (isSegmentPrefix(b)) segOverride_ = (b >> 3) & 3;
    if (isRepeatPrefix(b)) rep_ = b;
  }
}

StopReason Executor::run() {
  r_.ip = next_;
  if (!at286_) return dispatch();
  if (inst_.length > kMaxInstructionLength) return raise(kFaultGeneral);
  const Registers before = r_;
  try {
    return dispatch();
  } catch (const Fault& fault) {
    // A fault leaves the registers as they were, but a string instruction's,
    // which the chip leaves part-way (see string()).
    if (!isStringOperation(op_)) r_ = before;
    return raise(fault.number);
  }
}

StopReason Executor::dispatch() {
  if (op_ >= Op::kAdd && op_ <= Op::kCwd) return arithmetic();
  if (op_ >= Op::kJcc && op_ <= Op::kIret) return transfer();
  return other();
}

}  // namespace dbg
