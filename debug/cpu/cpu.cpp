#include "cpu/cpu.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/cpu_exec.h"
#include "isa/decoder.h"

namespace dbg {
namespace {

const std::unordered_map<std::string_view, Op>& opsByMnemonic() {
  static const std::unordered_map<std::string_view, Op> ops = {
      {"ADD", Op::kAdd},       {"OR", Op::kOr},      {"ADC", Op::kAdc},    {"SBB", Op::kSbb},
      {"AND", Op::kAnd},       {"SUB", Op::kSub},    {"XOR", Op::kXor},    {"CMP", Op::kCmp},
      {"ROL", Op::kRol},       {"ROR", Op::kRor},    {"RCL", Op::kRcl},    {"RCR", Op::kRcr},
      {"SHL", Op::kShl},       {"SAL", Op::kShl},    {"SHR", Op::kShr},    {"SETMO", Op::kSetmo},
      {"SETMOC", Op::kSetmoc}, {"SAR", Op::kSar},    {"MOV", Op::kMov},    {"XCHG", Op::kXchg},
      {"TEST", Op::kTest},     {"NOT", Op::kNot},    {"NEG", Op::kNeg},    {"MUL", Op::kMul},
      {"IMUL", Op::kImul},     {"DIV", Op::kDiv},    {"IDIV", Op::kIdiv},  {"INC", Op::kInc},
      {"DEC", Op::kDec},       {"PUSH", Op::kPush},  {"POP", Op::kPop},    {"LOOPNZ", Op::kLoopnz},
      {"LOOPZ", Op::kLoopz},   {"LOOP", Op::kLoop},  {"JCXZ", Op::kJcxz},  {"JMP", Op::kJmp},
      {"CALL", Op::kCall},     {"RET", Op::kRet},    {"RETF", Op::kRetf},  {"INT", Op::kInt},
      {"INTO", Op::kInto},     {"IRET", Op::kIret},  {"IN", Op::kIn},      {"OUT", Op::kOut},
      {"LEA", Op::kLea},       {"LDS", Op::kLds},    {"LES", Op::kLes},    {"MOVSB", Op::kMovs},
      {"MOVSW", Op::kMovs},    {"CMPSB", Op::kCmps}, {"CMPSW", Op::kCmps}, {"STOSB", Op::kStos},
      {"STOSW", Op::kStos},    {"LODSB", Op::kLods}, {"LODSW", Op::kLods}, {"SCASB", Op::kScas},
      {"SCASW", Op::kScas},    {"DAA", Op::kDaa},    {"DAS", Op::kDas},    {"AAA", Op::kAaa},
      {"AAS", Op::kAas},       {"AAM", Op::kAam},    {"AAD", Op::kAad},    {"CBW", Op::kCbw},
      {"CWD", Op::kCwd},       {"WAIT", Op::kWait},  {"FWAIT", Op::kWait}, {"PUSHF", Op::kPushf},
      {"POPF", Op::kPopf},     {"SAHF", Op::kSahf},  {"LAHF", Op::kLahf},  {"XLAT", Op::kXlat},
      {"HLT", Op::kHlt},       {"CMC", Op::kCmc},    {"CLC", Op::kClc},    {"STC", Op::kStc},
      {"CLI", Op::kCli},       {"STI", Op::kSti},    {"CLD", Op::kCld},    {"STD", Op::kStd},
      {"NOP", Op::kNop},       {"ESC", Op::kEsc},    {"SALC", Op::kSalc},
  };
  return ops;
}

// The operation of every row, by its place in the table.
const std::vector<Op>& rowOps() {
  static const std::vector<Op> ops = [] {
    std::vector<Op> out;
    for (const OpcodeEntry& row : opcodeTable()) {
      Op op = Op::kUnknown;
      auto it = opsByMnemonic().find(row.mnemonic);
      if (it != opsByMnemonic().end()) {
        op = it->second;
      } else if (row.op1 == Form::kRel8 && (row.opcode & 0xE0) == 0x60) {
        op = Op::kJcc;  // 60-6F and 70-7F, whatever the condition's name
      } else if (row.opcode >= 0xD8 && row.opcode <= 0xDF) {
        op = Op::kEsc;  // a coprocessor instruction by its own name
      } else if (row.opcode == 0x9B) {
        op = Op::kWait;
      }
      out.push_back(op);
    }
    return out;
  }();
  return ops;
}

}  // namespace

Op opOf(const OpcodeEntry& row) {
  return rowOps()[static_cast<size_t>(&row - opcodeTable().data())];
}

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
        decode(CodeBytes::inMemory(memory_.bytes(), cs, at), at, Decoding::kExecution);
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
  push(regs_.flags);
  regs_.setFlag(kFlagIF, false);
  regs_.setFlag(kFlagTF, false);
  push(regs_.s[kSregCS]);
  push(regs_.ip);
  regs_.ip = memory_.read16(0, static_cast<uint16_t>(number * 4));
  regs_.s[kSregCS] = memory_.read16(0, static_cast<uint16_t>(number * 4 + 2));
}

StopReason Cpu::step() {
  repeating_ = false;
  // The single-step trap: with TF set before and after an instruction (not
  // one that entered an interrupt, which clears TF, nor MOV SS or POP SS,
  // which hold interrupts off until the next instruction), INT 1 follows it.
  bool trap = regs_.flag(kFlagTF);
  const Instruction inst = decodeAtIp();
  const uint16_t start = regs_.ip;
  const auto next = static_cast<uint16_t>(start + inst.length);
  StopReason reason = StopReason::kStepped;
  if (inst.kind != ItemKind::kInstruction) {
    // Bytes the processor's decoding does not take (a register where only
    // memory goes) run as nothing.
    regs_.ip = next;
  } else {
    Executor exec(*this, inst, start, next);
    reason = exec.run();
    const Op op = opOf(*inst.entry);
    if ((op == Op::kMov || op == Op::kPop) && inst.operands[0].type == OperandType::kSreg &&
        inst.operands[0].reg == kSregSS) {
      trap = false;
    }
  }
  if (!trap || reason != StopReason::kStepped || !regs_.flag(kFlagTF)) return reason;
  const InterruptAction action =
      interruptHook_ ? interruptHook_(*this, 1) : InterruptAction::kVector;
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

// ---- Executor: operands

Executor::Executor(Cpu& cpu, const Instruction& inst, uint16_t start, uint16_t next)
    : cpu_(cpu),
      r_(cpu.regs_),
      m_(cpu.memory_),
      inst_(inst),
      op_(opOf(*inst.entry)),
      start_(start),
      next_(next) {
  for (int i = 0; i < inst.prefixCount; ++i) {
    const uint8_t b = inst.prefixes[static_cast<size_t>(i)];
    if (isSegmentPrefix(b)) segOverride_ = (b >> 3) & 3;
    if (isRepeatPrefix(b)) rep_ = b;
  }
}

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

uint16_t Executor::dataSegment() const {
  return r_.s[static_cast<size_t>(segOverride_ >= 0 ? segOverride_ : kSregDS)];
}

uint16_t Executor::readMem(uint16_t segment, uint16_t offset, bool word) const {
  return word ? m_.read16(segment, offset) : m_.read8(segment, offset);
}

void Executor::writeMem(uint16_t segment, uint16_t offset, bool word, uint16_t value) {
  if (word) {
    m_.write16(segment, offset, value);
  } else {
    m_.write8(segment, offset, static_cast<uint8_t>(value));
  }
}

uint16_t Executor::read(const Operand& op, bool word) const {
  switch (op.type) {
    case OperandType::kReg8:
      return r_.reg8(op.reg);
    case OperandType::kReg16:
      return r_.r[op.reg];
    case OperandType::kSreg:
      return r_.s[op.reg & 3];
    case OperandType::kMemory:
      return readMem(segmentOf(op), effectiveAddress(op), word);
    case OperandType::kImmediate:
      return word ? op.value : static_cast<uint16_t>(op.value & 0xFF);
    default:
      return 0;
  }
}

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

// ---- Executor: interrupts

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
      result = sf != of;
      break;
    case 7:
      result = zf || sf != of;
      break;
  }
  return (code & 1) ? !result : result;
}

// ---- Executor: one instruction

StopReason Executor::run() {
  r_.ip = next_;
  if (op_ >= Op::kAdd && op_ <= Op::kCwd) return arithmetic();
  if (op_ >= Op::kJcc && op_ <= Op::kIret) return transfer();
  return other();
}

// Arithmetic, logic, shifts, multiplication, division, decimal adjustment.
StopReason Executor::arithmetic() {
  const Operand& a = inst_.operands[0];
  const Operand& b = inst_.operands[1];
  const bool w = wordOp();
  switch (op_) {
    case Op::kAdd:
    case Op::kOr:
    case Op::kAdc:
    case Op::kSbb:
    case Op::kAnd:
    case Op::kSub:
    case Op::kXor:
    case Op::kCmp:
    case Op::kTest: {
      const AluResult res = alu(op_, w, read(a, w), read(b, w), r_.flags);
      if (op_ != Op::kCmp && op_ != Op::kTest) write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kInc:
    case Op::kDec:
    case Op::kNeg:
    case Op::kNot: {
      const AluResult res = alu(op_, w, read(a, w), 0, r_.flags);
      write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kRol:
    case Op::kRor:
    case Op::kRcl:
    case Op::kRcr:
    case Op::kShl:
    case Op::kShr:
    case Op::kSar:
    case Op::kSetmo:
    case Op::kSetmoc: {
      const auto count = static_cast<uint8_t>(read(b, false));
      const AluResult res = shift(op_, w, read(a, w), count, r_.flags);
      write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kMul:
    case Op::kImul:
      multiply(op_, w);
      break;
    case Op::kDiv:
    case Op::kIdiv:
      // A divide error is INT 0, with the address after the instruction pushed.
      if (!divide(op_, w)) return interrupt(0);
      break;
    case Op::kDaa:
    case Op::kDas:
    case Op::kAaa:
    case Op::kAas:
      decimal(op_);
      break;
    case Op::kAam: {
      const auto base = static_cast<uint8_t>(inst_.operandCount ? a.value : 10);
      if (base == 0) {
        // As DIV, the 8086 first compares the (zero) high half with the
        // divisor, and fails with the flags of 0 - 0.
        r_.flags = alu(Op::kSub, false, 0, 0, r_.flags).flags;
        return interrupt(0);
      }
      const uint8_t al = r_.reg8(0);
      r_.setReg8(4, static_cast<uint8_t>(al / base));
      r_.setReg8(0, static_cast<uint8_t>(al % base));
      r_.flags = static_cast<uint16_t>(
          (r_.flags & ~(kFlagSF | kFlagZF | kFlagPF | kFlagOF | kFlagAF | kFlagCF)) |
          szpFlags(false, r_.reg8(0)));
      break;
    }
    case Op::kAad: {
      const auto base = static_cast<uint8_t>(inst_.operandCount ? a.value : 10);
      const auto product = static_cast<uint8_t>(r_.reg8(4) * base);
      const AluResult res = alu(Op::kAdd, false, r_.reg8(0), product, r_.flags);
      r_.r[kRegAX] = static_cast<uint8_t>(res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kCbw:
      r_.r[kRegAX] = static_cast<uint16_t>(static_cast<int8_t>(r_.reg8(0)));
      break;
    case Op::kCwd:
      r_.r[kRegDX] = (r_.r[kRegAX] & 0x8000) ? 0xFFFF : 0;
      break;
    default:
      break;
  }
  return StopReason::kStepped;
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
        offset = m_.read16(seg, off);
        segment = m_.read16(seg, static_cast<uint16_t>(off + 2));
        far = true;
      } else if (a.type == OperandType::kImmediate) {
        offset = a.value;
      } else {
        offset = read(a, w);
      }
      if (op_ == Op::kCall) {
        if (far) cpu_.push(r_.s[kSregCS]);
        cpu_.push(next_);
      }
      r_.ip = offset;
      r_.s[kSregCS] = segment;
      break;
    }
    case Op::kRet:
    case Op::kRetf: {
      r_.ip = cpu_.pop();
      if (op_ == Op::kRetf) r_.s[kSregCS] = cpu_.pop();
      if (inst_.operandCount) r_.r[kRegSP] = static_cast<uint16_t>(r_.r[kRegSP] + a.value);
      break;
    }
    case Op::kInt:
      return interrupt(static_cast<uint8_t>(a.value));
    case Op::kInto:
      if (r_.flag(kFlagOF)) return interrupt(4);
      break;
    case Op::kIret:
      r_.ip = cpu_.pop();
      r_.s[kSregCS] = cpu_.pop();
      r_.flags = static_cast<uint16_t>((cpu_.pop() & kFlagsUsed) | kFlagsFixedOnes);
      break;
    default:
      break;
  }
  return StopReason::kStepped;
}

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
