// The commands that show and change the registers and run the program:
// r, t, p, g, and the port commands i and o.
#include <array>
#include <string>

#include "cpu/cpu.h"
#include "dos/psp.h"
#include "isa/decoder.h"
#include "session/line_reader.h"
#include "session/session.h"
#include "session/session_args.h"
#include "session/terminal.h"

namespace dbg {
namespace {

// The listing line of "r" is padded to this column before the memory note.
constexpr size_t kNoteColumn = 67;
// How often a run looks for Ctrl-C, in instructions.
constexpr uint64_t kKeyCheckInterval = 4096;

// The order is the display order and ties three places together: registerByIndex maps 0 to 7 to
// general registers, 8 to 11 to segments and 12 to IP; showRegisters breaks its first line after
// index 7; and registers() takes 12 for the alias PC. Moving a name means changing all of them.
const char* const kRegisterNames[] = {"AX", "BX", "CX", "DX", "SP", "BP", "SI",
                                      "DI", "DS", "ES", "SS", "CS", "IP"};

// The register a name of kRegisterNames stands for.
uint16_t& registerByIndex(Registers& regs, int index) {
  // These tables turn the display order into indices of the register arrays, so the two orders
  // need not agree. Index 9, for instance, is the second segment, ES.
  static constexpr int kGeneral[] = {kRegAX, kRegBX, kRegCX, kRegDX,
                                     kRegSP, kRegBP, kRegSI, kRegDI};
  static constexpr int kSegments[] = {kSregDS, kSregES, kSregSS, kSregCS};
  if (index < 8) return regs.r[static_cast<size_t>(kGeneral[index])];
  if (index < 12) return regs.s[static_cast<size_t>(kSegments[index - 8])];
  // An index of 12 or more ends here. A negative one must be ruled out by the caller, as
  // registers() does before it asks.
  return regs.ip;
}

// The flags as "r" names them: the name when clear, the name when set.
struct FlagName {
  uint16_t bit;
  const char* clear;
  const char* set;
};
// Listed in the order in which "r" prints them. The sixteen names all differ, so a name typed at
// "r f" settles both the flag and its new value.
constexpr FlagName kFlagNames[] = {
    {kFlagOF, "NV", "OV"}, {kFlagDF, "UP", "DN"}, {kFlagIF, "DI", "EI"}, {kFlagSF, "PL", "NG"},
    {kFlagZF, "NZ", "ZR"}, {kFlagAF, "NA", "AC"}, {kFlagPF, "PO", "PE"}, {kFlagCF, "NC", "CY"},
};

// Instructions "p" runs whole, to the instruction after them: calls,
// interrupts, loops and repeated string instructions.
bool proceedsOver(const Instruction& inst) {
  // The kind is tested before inst.entry is read, so an item that is no instruction is simply
  // stepped.
  if (inst.kind != ItemKind::kInstruction) return false;
  const Op op = inst.entry->op;
  if (isStringOperation(op)) {
    // Without a repeat prefix a string instruction is a single step like any other. With one, a
    // step of the CPU does one iteration, so "p" has to run until the instruction is left.
    for (int i = 0; i < inst.prefixCount; ++i) {
      if (isRepeatPrefix(inst.prefixes[static_cast<size_t>(i)])) return true;
    }
    return false;
  }
  return op == Op::kCall || op == Op::kInt || op == Op::kInto || op == Op::kLoop ||
         op == Op::kLoopz || op == Op::kLoopnz;
}

// On a machine without the DOS, the calls that end a program under DOS end
// it: INT 20, and INT 21 functions 00 and 4C.
bool endsProgram(uint8_t number, uint8_t function) {
  // The function is what the program has in AH, so the caller passes the high byte of AX.
  return number == 0x20 || (number == 0x21 && (function == 0x00 || function == 0x4C));
}

}  // namespace

Registers Session::debugStartUp() {
  Registers regs;
  for (uint16_t& s : regs.s) s = kStartSegment;
  regs.r[kRegSP] = kStartStack;
  regs.ip = kStartOffset;
  return regs;
}

void Session::resetRegisters() {
  Registers& regs = cpu_.regs();
  regs = programStart_;
  // The zero word on the stack is the return address of a plain RET: it leads to offset 0000 of
  // the start-up CS, where the program segment has its INT 20. Without it a program ending in RET
  // would not end normally.
  memory_.write16(regs.s[kSregSS], regs.r[kRegSP], 0x0000);
}

// Called for memory changed by a command. It drops the listing's record of the old bytes and,
// until the program segment is laid, marks the bytes so that layProgramSegment can keep them.
// After that the marks are no longer needed.
void Session::commandWrote(Address at, int length) {
  listing_.forget(at, length);
  if (hasProgramSegment_) return;
  for (int i = 0; i < length; ++i) {
    // The offset wraps within its 64K segment, so a write running past FFFF marks bytes at the
    // segment's start.
    const uint32_t linear = Memory::linear(at.segment, static_cast<uint16_t>(at.offset + i));
    // One bit stands for one linear byte. 0B3C:0001 is linear B3C1, which is bit 1 of
    // written_[1678], both in hex.
    written_[linear >> 3] = static_cast<uint8_t>(written_[linear >> 3] | 1u << (linear & 7));
  }
}

// Does its work once, at the first run. Later runs leave the area alone, so changes made there by
// commands or by the program survive.
void Session::layProgramSegment() {
  if (hasProgramSegment_) return;
  hasProgramSegment_ = true;
  // Where DEBUG has its PSP: the start-up CS, whatever CS the run starts in.
  const uint16_t segment = programStart_.s[kSregCS];
  // The environment lies 10 hex paragraphs, or 256 bytes, below the PSP. With the PSP's own 256
  // bytes that makes the 200 hex bytes of kLaid: 0B2C:0000 up to 0B3C:00FF for a start-up segment
  // of 0B3C.
  const auto environment = static_cast<uint16_t>(segment - 0x10);
  // The environment's paragraphs and the PSP: what a command wrote there is
  // put back after they are laid.
  const uint32_t first = Memory::linear(environment, 0);
  constexpr uint32_t kLaid = 0x200;
  std::array<uint8_t, kLaid> before;
  for (uint32_t i = 0; i < kLaid; ++i) before[i] = memory_.read8(first + i);
  writeEnvironment(memory_, environment);
  writeProgramSegment(memory_, segment, environment);
  writeCommandTail(memory_, segment, tail_);
  for (uint32_t i = 0; i < kLaid; ++i) {
    const uint32_t linear = (first + i) & (kMemorySize - 1);
    // The shift binds tighter than the &, so this tests the byte's own bit. After "e 1 55" the PSP
    // starts CD 55 rather than CD 20.
    if (written_[linear >> 3] & 1u << (linear & 7)) memory_.write8(linear, before[i]);
  }
}

void Session::installHooks() {
  cpu_.setInterruptHook([this](Cpu& cpu, uint8_t number) {
    // With a DOS present it decides about every interrupt, and the vector table is not looked at
    // here.
    if (dos_) return dos_->interrupt(cpu, number);
    // A vector still zero leads nowhere: stop before the interrupt.
    const Memory& m = cpu.memory();
    // A vector takes four bytes in segment 0, offset first and then segment: INT 21 has its words
    // at 0084 and 0086. Both must be zero for the vector to count as unset.
    const bool unset = m.read16(0, static_cast<uint16_t>(number * 4)) == 0 &&
                       m.read16(0, static_cast<uint16_t>(number * 4 + 2)) == 0;
    return unset ? InterruptAction::kStop : InterruptAction::kVector;
  });
  // Runs in the middle of a program and overwrites line_, so no caller may keep half a line there
  // across a run; reportEnd clears it first for that reason.
  cpu_.setPortOut([this](uint16_t port, uint16_t value, bool word) {
    line_.clear();
    line_ += "OUT ";
    appendHex4(line_, port);
    line_ += ',';
    if (word) {
      appendHex4(line_, value);
    } else {
      appendHex2(line_, value);
    }
    writeLine(line_);
  });
}

void Session::appendMemoryNote(const Instruction& inst, uint8_t override) {
  // The padding comes before the test of the kind, so a line without a memory operand also ends in
  // blanks up to the note column.
  if (line_.size() < kNoteColumn) line_.append(kNoteColumn - line_.size(), ' ');
  if (inst.kind != ItemKind::kInstruction) return;
  for (int i = 0; i < inst.operandCount; ++i) {
    const Operand& op = inst.operands[static_cast<size_t>(i)];
    if (op.type != OperandType::kMemory) continue;
    const Registers& regs = cpu_.regs();
    const auto& g = regs.r;
    // Indexed by the value of op.base, so the two tables must keep the order of Base: BX+SI,
    // BX+DI, BP+SI, BP+DI, SI, DI, BP, BX. A -1 means there is no second register. kDirect is kept
    // out by the test above.
    static constexpr int kBaseA[] = {kRegBX, kRegBX, kRegBP, kRegBP,
                                     kRegSI, kRegDI, kRegBP, kRegBX};
    static constexpr int kBaseB[] = {kRegSI, kRegDI, kRegSI, kRegDI, -1, -1, -1, -1};
    uint16_t offset = op.disp;
    int sreg = kSregDS;
    if (op.base != Base::kDirect) {
      const auto b = static_cast<size_t>(op.base);
      offset = static_cast<uint16_t>(offset + g[static_cast<size_t>(kBaseA[b])]);
      if (kBaseB[b] >= 0)
        offset = static_cast<uint16_t>(offset + g[static_cast<size_t>(kBaseB[b])]);
      // The processor addresses through SS when BP is the base, and through DS otherwise.
      if (kBaseA[b] == kRegBP) sreg = kSregSS;
    }
    // A prefix within the instruction replaces the override handed in from a prefix listed before
    // it, and the last of several wins.
    for (int k = 0; k < inst.prefixCount; ++k) {
      if (isSegmentPrefix(inst.prefixes[static_cast<size_t>(k)])) {
        override = inst.prefixes[static_cast<size_t>(k)];
      }
    }
    // Bits 3 and 4 of a segment prefix hold the register number: 26 gives 0 (ES), 2E gives 1 (CS),
    // 36 gives 2 (SS) and 3E gives 3 (DS). An override of 0 means there was none.
    if (override) sreg = (override >> 3) & 3;
    line_ += kSregNames[sreg];
    line_ += ':';
    appendHex4(line_, offset);
    line_ += '=';
    const uint16_t segment = regs.s[static_cast<size_t>(sreg)];
    if (op.size == 1) {
      appendHex2(line_, memory_.read8(segment, offset));
    } else {
      appendHex4(line_, memory_.read16(segment, offset));
    }
    return;
  }
}

void Session::showFlags() {
  const Registers& regs = cpu_.regs();
  for (const FlagName& f : kFlagNames) {
    line_ += regs.flag(f.bit) ? f.set : f.clear;
    line_ += ' ';
  }
}

void Session::showRegisters() {
  const Registers& regs = cpu_.regs();
  line_.clear();
  for (int i = 0; i < 8; ++i) {
    line_ += kRegisterNames[i];
    line_ += '=';
    appendHex4(line_, registerByIndex(cpu_.regs(), i));
    line_ += "  ";
  }
  writeLine(line_);
  line_.clear();
  for (int i = 8; i < 13; ++i) {
    line_ += kRegisterNames[i];
    line_ += '=';
    appendHex4(line_, registerByIndex(cpu_.regs(), i));
    line_ += "  ";
  }
  line_ += ' ';
  showFlags();
  writeLine(line_);
  // The instruction at CS:IP; prefixes listed apart come on lines of their own.
  Address at{regs.s[kSregCS], regs.ip};
  uint8_t override = 0;
  // At most four items are listed. The loop goes on only after a prefix that was listed alone,
  // with length 1; F3 A4 listed as one item has length 2 and ends it. A lone segment prefix is
  // carried on, so that the next line's note uses its segment.
  for (int i = 0; i < 4; ++i) {
    const uint8_t first = byteAt(at);
    const int length = listItem(at, true, override);
    const bool prefix = isSegmentPrefix(first) || first == 0xF0 || isRepeatPrefix(first);
    if (!prefix || length != 1) break;
    if (isSegmentPrefix(first)) override = first;
    at.offset = static_cast<uint16_t>(at.offset + length);
  }
  // A following "u" without an address starts at the current instruction again, not after what was
  // listed here.
  nextUnassemble_ = {regs.s[kSregCS], regs.ip};
}

Session::Next Session::registers(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  if (args.atEnd()) {
    showRegisters();
    return Next::kGoOn;
  }
  std::string name;
  for (size_t i = static_cast<size_t>(args.pos()); i < line.size() && !ascii::isBlank(line[i]);
       ++i) {
    name += ascii::upper(line[i]);
  }
  if (name == "F") {
    line_.clear();
    showFlags();
    line_ += '-';
    write(line_);
    std::string values;
    if (!readEchoed(values)) return Next::kQuit;
    // The flags are changed in a copy that is stored after the last name has proved good, so one
    // bad name leaves all flags as they were. An empty line changes nothing.
    Registers changed = cpu_.regs();
    size_t i = 0;
    while (i < values.size()) {
      if (ascii::isBlank(values[i]) || values[i] == ',') {
        ++i;
        continue;
      }
      // Names need a blank or comma between them: "ovdn" is read as one name and gives BF Error.
      std::string flag;
      while (i < values.size() && !ascii::isBlank(values[i]) && values[i] != ',') {
        flag += ascii::upper(values[i]);
        ++i;
      }
      bool known = false;
      for (const FlagName& f : kFlagNames) {
        if (flag == f.set || flag == f.clear) {
          changed.setFlag(f.bit, flag == f.set);
          known = true;
        }
      }
      if (!known) {
        writeLine("BF Error");
        return Next::kGoOn;
      }
    }
    cpu_.regs() = changed;
    return Next::kGoOn;
  }
  int index = -1;
  for (int i = 0; i < 13; ++i) {
    if (name == kRegisterNames[i]) index = i;
  }
  if (name == "PC") index = 12;
  if (index < 0) {
    writeLine("BR Error");
    return Next::kGoOn;
  }
  line_.clear();
  line_ += kRegisterNames[index];
  line_ += ' ';
  appendHex4(line_, registerByIndex(cpu_.regs(), index));
  writeLine(line_);
  write(":");
  std::string value;
  if (!readEchoed(value)) return Next::kQuit;
  ArgReader valueArgs(value, 0, cpu_.regs());
  if (valueArgs.atEnd()) return Next::kGoOn;
  uint16_t v;
  if (!valueArgs.number(v) || !valueArgs.atEnd()) {
    // The prompt here is the single character ":", hence 1 and not the width of the command
    // prompt.
    error(1 + valueArgs.pos());
    return Next::kGoOn;
  }
  registerByIndex(cpu_.regs(), index) = v;
  return Next::kGoOn;
}

// Steps the CPU until something stops it and returns the reason; reportEnd does the talking. A
// steps value of 0 means no count, so the run ends by a breakpoint, the program itself, a key, a
// watch or the step limit.
Session::RunEnd Session::runProgram(const std::vector<Address>& breakpoints, uint64_t steps) {
  if (dos_) dos_->install(memory_);
  layProgramSegment();
  // The session stopped the program before: as after the chip's trap or
  // breakpoint interrupt, the next instruction is read from memory again.
  cpu_.fetchAfresh();
  watchInterruptKey(true);
  // At a terminal the program's keys come as they are typed, into the
  // keyboard buffer; what is left there when the run stops is dropped.
  struct KeyMode {
    // The destructor restores the reader on leaving runProgram and clears the pending Ctrl-C
    // state, so that a key typed in this run cannot stop the next one.
    Session& session;
    explicit KeyMode(Session& s) : session(s) {
      if (session.reader_) session.reader_->keyMode(true);
    }
    ~KeyMode() {
      if (!session.reader_) return;
      session.reader_->keyMode(false);
      session.typedAhead_.clear();
      session.unreadCtrlC_ = 0;
      session.lastKeyCtrlC_ = false;
      session.breakTyped_ = false;
    }
  } keyMode(*this);
  RunEnd end = RunEnd::kStepped;
  const Registers& regs = cpu_.regs();
  for (uint64_t n = 0;; ++n) {
    const uint16_t cs = regs.s[kSregCS], ip = regs.ip;
    // No breakpoint is looked at before the first instruction; otherwise "g" from an address that
    // is itself a breakpoint would never move.
    if (n > 0) {
      bool hit = false;
      // Segment and offset must both match. 0B3D:00F2 is the same byte as 0B3C:0102 but does not
      // stop there.
      for (const Address& b : breakpoints) hit = hit || (b.segment == cs && b.offset == ip);
      if (hit) {
        end = RunEnd::kBreakpoint;
        break;
      }
    }
    if (steps != 0 && n == steps) break;
    if (n >= stepLimit_) {
      end = RunEnd::kLimit;
      break;
    }
    // Keys are looked for after 4095 instructions, then every 4096, to keep the cost out of the
    // loop.
    if (n % kKeyCheckInterval == kKeyCheckInterval - 1 && reader_) takeTypedKeys();
    if (breakTyped_ || (n % kKeyCheckInterval == kKeyCheckInterval - 1 && interruptKeyPressed())) {
      end = RunEnd::kCtrlC;
      break;
    }
    if (stepWatch_ && stepWatch_->before(cpu_, watchLines_)) {
      end = RunEnd::kWatched;
      break;
    }
    const StopReason reason = cpu_.step();
    // Asked before the stop reason is looked at, so a watch that hits wins over a halt or an
    // interrupt in the same step.
    if (stepWatch_ && stepWatch_->after(cpu_, watchLines_)) {
      end = RunEnd::kWatched;
      break;
    }
    if (reason == StopReason::kHalted) {
      end = RunEnd::kHalted;
      break;
    }
    if (reason == StopReason::kInterrupt) {
      end = RunEnd::kNoHandler;
      if (dos_) {
        if (std::optional<Dos::Stop> stop = dos_->takeStop()) {
          dosStop_ = std::move(*stop);
          end = RunEnd::kDos;
        }
      } else if (endsProgram(cpu_.stoppedInterrupt(), static_cast<uint8_t>(regs.r[kRegAX] >> 8))) {
        end = RunEnd::kTerminated;
      }
      break;
    }
  }
  watchInterruptKey(false);
  return end;
}

// Prints why the run ended and returns whether the registers should be shown. It returns false
// once the program has ended, because the registers have then been set back to the start.
bool Session::reportEnd(RunEnd end) {
  line_.clear();
  switch (end) {
    case RunEnd::kTerminated:
      writeLine(kTerminatedText);
      if (dos_) dos_->endProgram();
      resetRegisters();
      return false;
    case RunEnd::kWatched:
      for (const std::string& line : watchLines_) writeLine(line);
      watchLines_.clear();
      return true;
    case RunEnd::kDos:
      writeLine(dosStop_.message);
      if (!dosStop_.ended) return true;
      dos_->endProgram();
      resetRegisters();
      return false;
    case RunEnd::kNoHandler:
      // An INT 0 that the program did not write as CD comes from a division: the CPU is still at
      // the instruction that raised it, so its first byte tells the two apart.
      line_ +=
          cpu_.stoppedInterrupt() == 0 && byteAt({cpu_.regs().s[kSregCS], cpu_.regs().ip}) != 0xCD
              ? "Divide error: INT "
              : "INT ";
      appendHex2(line_, cpu_.stoppedInterrupt());
      line_ += " has no handler";
      break;
    case RunEnd::kLimit:
      line_ += "Stopped after " + std::to_string(stepLimit_) + " instructions";
      break;
    case RunEnd::kCtrlC:
      // A terminal has echoed the ^C itself, unless it gives the keys as
      // they are typed.
      if (!echoes()) line_ += "^C";
      break;
    default:
      return true;
  }
  writeLine(line_);
  return true;
}

// Handles the optional "=address" and writes CS:IP straight into the CPU. Callers save the
// registers first and restore them if a later argument is wrong.
bool Session::startAddress(ArgReader& args) {
  if (args.atEnd() || args.peek() != '=') return true;
  args.advance();
  Address at{cpu_.regs().s[kSregCS], 0};
  if (!args.address(at)) return false;
  cpu_.regs().s[kSregCS] = at.segment;
  cpu_.regs().ip = at.offset;
  return true;
}

Session::Next Session::trace(std::string_view line, int pos) { return step(line, pos, false); }

Session::Next Session::proceed(std::string_view line, int pos) { return step(line, pos, true); }

Session::Next Session::step(std::string_view line, int pos, bool over) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  const Registers saved = cpu_.regs();
  uint16_t count = 1;
  if (!startAddress(args) || (!args.atEnd() && (!args.number(count) || !args.atEnd()))) {
    cpu_.regs() = saved;
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  // A count of 0 runs one instruction, as no count does. Any end other than a completed step
  // breaks off the rest.
  for (int i = 0; i < (count ? count : 1); ++i) {
    const RunEnd end = over ? stepOver() : runProgram({}, 1);
    if (reportEnd(end)) showRegisters();
    if (end != RunEnd::kStepped) break;
  }
  return Next::kGoOn;
}

Session::RunEnd Session::stepOver() {
  const Instruction inst = cpu_.decodeAtIp();
  if (!proceedsOver(inst)) return runProgram({}, 1);
  // The address after the instruction serves as the only breakpoint: a three-byte CALL at 0103
  // runs until 0106.
  const Address next{cpu_.regs().s[kSregCS], static_cast<uint16_t>(cpu_.regs().ip + inst.length)};
  const RunEnd end = runProgram({next}, 0);
  // Reaching that address is a completed step to the caller; left as a breakpoint, it would end "p
  // 3" after the first call.
  return end == RunEnd::kBreakpoint ? RunEnd::kStepped : end;
}

Session::Next Session::go(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  const Registers saved = cpu_.regs();
  std::vector<Address> breakpoints;
  bool ok = startAddress(args);
  while (ok && !args.atEnd()) {
    // Offsets without a segment take CS as it stands after "=address", so "g =2000:0 10" stops at
    // 2000:0010.
    Address at{cpu_.regs().s[kSregCS], 0};
    ok = args.address(at);
    breakpoints.push_back(at);
  }
  if (!ok || breakpoints.size() > 10) {
    cpu_.regs() = saved;
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  const RunEnd end = runProgram(breakpoints, 0);
  if (reportEnd(end)) showRegisters();
  return Next::kGoOn;
}

Session::Next Session::input(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  uint16_t port;
  if (!args.number(port) || !args.atEnd()) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  // No devices: every port reads as all ones.
  writeLine("FF");
  return Next::kGoOn;
}

Session::Next Session::output(std::string_view line, int pos) {
  ArgReader args(line, pos, cpu_.regs(), &labels_);
  uint16_t port, value;
  if (!args.number(port) || !args.number(value, 2) || !args.atEnd()) {
    error(kCommandPromptWidth + args.pos());
    return Next::kGoOn;
  }
  line_.clear();
  line_ += "OUT ";
  // Printed directly, in the form the port hook uses for a program's byte output; the CPU takes no
  // part.
  appendHex4(line_, port);
  line_ += ',';
  appendHex2(line_, value);
  writeLine(line_);
  return Next::kGoOn;
}

}  // namespace dbg
