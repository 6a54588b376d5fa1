/*
 * Stages one far call from BASIC in the emulated memory, watches the routine run and turns what it
 * did into report lines. Placement comes first: routineOffsets checks that everything fits in 64
 * KiB, and layOutCall, which checks nothing itself, fixes the addresses that the constructor,
 * setUp and finish share. setUp then writes the image and starts the watch. For each instruction
 * the caller goes through beforeStep, the step and afterStep, because accesses count only while
 * armed_ is set. finish turns the marks gathered per address into text, and judges the registers
 * only when the routine came back.
 */
#include "call/call_run.h"

#include <array>

#include "isa/decoder.h"
#include "isa/formatter.h"
#include "isa/opcodes.h"

namespace dbg {
namespace {

// BASIC's variables start here; nothing of BASIC's lies below them.
constexpr uint16_t kVariables = 0x0E00;
// SP before the first push. Two arguments and the far return address take 8 bytes below it, so
// such a routine starts with SP = FDF8.
constexpr uint16_t kStackTop = 0xFE00;
// How far below the return address the routine's stack may reach.
constexpr uint16_t kStackRoom = 0x0800;
// Registers at the call that the routine must keep, besides the segments.
constexpr uint16_t kBasicBp = 0xFE1A, kBasicSi = 0x0C36, kBasicDi = 0x0C58;
// Ranges one rule line names before it counts the rest.
constexpr size_t kRangesShown = 8;

constexpr uint32_t kDgroupStart = uint32_t{kDgroup} << 4;

std::string hex4(unsigned value) {
  std::string out;
  appendHex4(out, value);
  return out;
}

// Works for any non-zero `to`, not only powers of two, and leaves an exact multiple alone: 0E07 to
// 0100 gives 0F00, and 0F00 stays 0F00.
uint32_t roundUp(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }

// The offsets after the variables and each string's characters; 32 bits,
// so that too much for DGROUP shows.
struct Places {
  std::vector<uint32_t> address, characters;
  uint32_t end = kVariables;
};

// Two passes: the numbers, arrays and descriptors lie together first, then the characters of the
// strings in the same order. layOutCall calls this again and must get the same places that
// routineOffsets checked, so the result depends on `call` alone.
Places placesOf(const CallArguments& call) {
  Places p;
  uint32_t at = kVariables;
  for (const BasicVariable& v : call.variables) {
    p.address.push_back(at);
    at += static_cast<uint32_t>(basicSize(v.type) * v.elements());
  }
  for (const BasicVariable& v : call.variables) {
    p.characters.push_back(v.type == BasicType::kString ? at : 0);
    // The next string starts at an even distance: 3 characters at 0E04 end before 0E07, and the
    // next string begins at 0E08. The byte skipped belongs to no variable, so the routine may not
    // touch it.
    if (v.type == BasicType::kString) at = roundUp(at + static_cast<uint32_t>(v.bytes.size()), 2);
  }
  p.end = at;
  return p;
}

// The ranges of set entries, each [first, last]; a range does not run past
// a multiple of 64 KiB, so that each has one segment.
std::vector<std::pair<uint32_t, uint32_t>> rangesOf(const std::vector<bool>& set) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (uint32_t a = 0; a < set.size(); ++a) {
    if (!set[a]) continue;
    // `a` grows, so only the last range can be extended. Marks at 1FFFF and 20000 give two ranges,
    // though they are neighbours.
    if (!ranges.empty() && ranges.back().second + 1 == a && (a & 0xFFFF) != 0) {
      ranges.back().second = a;
    } else {
      ranges.emplace_back(a, a);
    }
  }
  return ranges;
}

// "DS:0100-0101", "DS:0009", "B800:0000-0003": DGROUP offsets by DS, other
// linear addresses by a segment that is a multiple of 0100.
std::string rangeText(std::pair<uint32_t, uint32_t> range, bool dgroup) {
  // Rounding the segment down keeps offsets readable: linear B8123 gives B800:0123. The end of the
  // range still fits in four digits, since rangesOf never lets a range cross a 64 KiB multiple and
  // the segment starts no lower than that block.
  const uint32_t segment = dgroup ? 0 : (range.first >> 4) & 0xFF00;
  std::string out = dgroup ? "DS" : hex4(segment);
  out += ':' + hex4(range.first - (segment << 4));
  if (range.second != range.first) out += '-' + hex4(range.second - (segment << 4));
  return out;
}

std::string rangeList(const std::vector<std::pair<uint32_t, uint32_t>>& ranges, bool dgroup) {
  std::string out;
  for (size_t i = 0; i < ranges.size() && i < kRangesShown; ++i) {
    // "and" stands before the last range only when all are shown. With ten ranges the eight shown
    // are joined by commas and " and 2 more ranges" follows.
    if (i > 0) out += i + 1 == ranges.size() ? " and " : ", ";
    out += rangeText(ranges[i], dgroup);
  }
  if (ranges.size() > kRangesShown)
    out += " and " + std::to_string(ranges.size() - kRangesShown) + " more ranges";
  return out;
}

std::string portList(const std::vector<bool>& ports) {
  std::string out;
  for (uint32_t p = 0; p < ports.size(); ++p) {
    if (!ports[p]) continue;
    // The leading space is part of the result, as finish puts the list straight after "IN" or
    // "OUT": "IN 0060, 0061".
    out += out.empty() ? " " : ", ";
    out += hex4(p);
  }
  return out;
}

// The count is hexadecimal without leading zeros, as DEBUG reads numbers: 4 bytes give "RETF 4",
// 16 bytes give "RETF 10", and none gives a plain "RETF".
std::string retf(unsigned bytes) {
  std::string out = "RETF";
  if (bytes != 0) {
    out += ' ';
    std::string digits = hex4(bytes);
    out += digits.substr(
        digits.find_first_not_of('0') == std::string::npos ? 3 : digits.find_first_not_of('0'));
  }
  return out;
}

// The first bytes of the rows that hold on the 8086 only or from the 80186
// on: the only bytes whose meaning the level changes.
const std::array<bool, 256>& levelDependentBytes() {
  static const std::array<bool, 256> bytes = [] {
    std::array<bool, 256> set{};
    for (const OpcodeEntry& row : opcodeTable()) {
      if (row.unit == Unit::kProcessor &&
          (row.levels.to == Level::k8086 || row.levels.from > Level::k8086))
        set[row.opcode] = true;
    }
    return set;
  }();
  return bytes;
}

std::string instructionText(const Instruction& inst) {
  InstructionText text;
  formatInstruction(inst, text);
  return text.operands.empty() ? text.mnemonic : text.mnemonic + " " + text.operands;
}

}  // namespace

// The variables stay where they are in both runs; only the routine moves. With variables ending at
// 0E08 and 20 bytes of code, the offsets are 1012 and 1346, neither of them a multiple of 16.
std::vector<uint16_t> routineOffsets(const CallArguments& call, size_t codeSize) {
  const Places places = placesOf(call);
  const uint32_t first = roundUp(places.end, 0x100) + 0x0112;
  const uint32_t second = roundUp(first + static_cast<uint32_t>(codeSize), 0x100) + 0x0246;
  const uint32_t floor = kStackTop - 2 * call.arguments.size() - 4 - kStackRoom;
  // The second place is the higher one, so if it ends below the stack's floor the first does too.
  // The test is made in 32 bits, before the casts to 16 bits could hide an overflow.
  if (second + codeSize > floor)
    throw CallInputError(
        "the variables, the routine and BASIC's stack do not fit in DGROUP's 64 KiB");
  return {static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
}

CallLayout layOutCall(const CallArguments& call, uint16_t sadd) {
  const Places places = placesOf(call);
  CallLayout layout;
  layout.sadd = sadd;
  for (size_t i = 0; i < call.variables.size(); ++i) {
    layout.address.push_back(static_cast<uint16_t>(places.address[i]));
    layout.characters.push_back(static_cast<uint16_t>(places.characters[i]));
  }
  for (const CallArgument& a : call.arguments) {
    if (a.byValue) {
      layout.pushed.push_back(a.word);
      continue;
    }
    const auto size = static_cast<uint16_t>(basicSize(call.variables[a.variable].type));
    // A near address, of one element for an array: element 3 of a 2-byte type at 0E00 is passed as
    // 0E06. For a string this is the address of its descriptor, not of its characters.
    layout.pushed.push_back(static_cast<uint16_t>(layout.address[a.variable] + a.element * size));
  }
  layout.stackTop = kStackTop;
  // The 4 bytes are the far return address, CS and IP. beforeStep compares SP with this value to
  // tell the routine's final return from its inner ones.
  layout.entrySp = static_cast<uint16_t>(kStackTop - 2 * call.arguments.size() - 4);
  layout.stackFloor = static_cast<uint16_t>(layout.entrySp - kStackRoom);
  return layout;
}

// `call` and `code` are kept as references, so both must outlive this object.
CallRun::CallRun(const CallArguments& call, const std::vector<uint8_t>& code, uint16_t sadd,
                 Level level)
    : call_(call),
      code_(code),
      level_(level),
      layout_(layOutCall(call, sadd)),
      allowed_(0x10000, 0),
      badReads_(0x10000),
      badWrites_(0x10000),
      outsideReads_(kMemorySize),
      outsideWrites_(kMemorySize),
      portsIn_(0x10000),
      portsOut_(0x10000) {
  const auto allow = [this](uint32_t from, size_t count) {
    for (size_t i = 0; i < count && from + i < 0x10000; ++i) allowed_[from + i] = 1;
  };
  for (size_t i = 0; i < call.variables.size(); ++i) {
    const BasicVariable& v = call.variables[i];
    allow(layout_.address[i], static_cast<size_t>(basicSize(v.type)) * v.elements());
    if (v.type == BasicType::kString) allow(layout_.characters[i], v.bytes.size());
  }
  allow(layout_.sadd, code.size());
  // This range takes in the pushed arguments and the return address as well as the room below
  // them, so the routine may read its arguments through BP.
  allow(layout_.stackFloor, static_cast<size_t>(layout_.stackTop - layout_.stackFloor));
}

CallRun::~CallRun() { detach(); }

// Memory holds a bare pointer to this object, so the watch must end before either of them is gone.
// A second call does nothing.
void CallRun::detach() {
  if (memory_) memory_->setObserver(nullptr);
  memory_ = nullptr;
}

// Marks and stops from an earlier run are not cleared here, so one CallRun serves one call.
void CallRun::setUp(Cpu& cpu) {
  Memory& m = cpu.memory();
  m.setObserver(nullptr);
  for (size_t i = 0; i < call_.variables.size(); ++i) {
    const BasicVariable& v = call_.variables[i];
    if (v.type == BasicType::kString) {
      m.write16(kDgroup, layout_.address[i], static_cast<uint16_t>(v.bytes.size()));
      // A descriptor is the length word followed by the offset of the characters in DGROUP.
      m.write16(kDgroup, static_cast<uint16_t>(layout_.address[i] + 2), layout_.characters[i]);
    }
    const uint16_t at = v.type == BasicType::kString ? layout_.characters[i] : layout_.address[i];
    for (size_t k = 0; k < v.bytes.size(); ++k)
      m.write8(kDgroup, static_cast<uint16_t>(at + k), v.bytes[k]);
  }
  for (size_t k = 0; k < code_.size(); ++k)
    m.write8(kDgroup, static_cast<uint16_t>(layout_.sadd + k), code_[k]);
  uint16_t sp = layout_.stackTop;
  for (const uint16_t word : layout_.pushed) m.write16(kDgroup, sp -= 2, word);
  // CS goes first and IP last, as a far CALL pushes them, so that RETF pops IP and then CS. SP now
  // equals layout_.entrySp.
  m.write16(kDgroup, sp -= 2, kBasicCode);
  m.write16(kDgroup, sp -= 2, kBasicReturn);

  Registers& r = cpu.regs();
  r = Registers{};
  r.s = {kDgroup, kDgroup, kDgroup, kDgroup};
  r.ip = layout_.sadd;
  r.r[kRegSP] = sp;
  r.r[kRegBP] = kBasicBp;
  r.r[kRegSI] = kBasicSi;
  r.r[kRegDI] = kBasicDi;
  r.flags = kFlagsFixedOnes | kFlagIF;
  // finish compares the registers after the return with this copy.
  atCall_ = r;
  memory_ = &m;
  // Comes last, so that the writes above are not reported to the observer.
  m.setObserver(this);
}

CallRun::Next CallRun::beforeStep(const Cpu& cpu) {
  const Registers& r = cpu.regs();
  if (atReturn(cpu)) return Next::kReturned;
  const uint8_t opcode = cpu.memory().bytes()[Memory::linear(r.s[kSregCS], r.ip)];
  // True when the far return address is on top of the stack. A near RET with SP anywhere else ends
  // one of the routine's own near calls and is let through.
  const bool takesReturn = r.s[kSregSS] == kDgroup && r.r[kRegSP] == layout_.entrySp;
  // The 8086 runs C0 and C1 as C2 and C3; later processors shift with them.
  const bool nearReturn = opcode == 0xC2 || opcode == 0xC3 ||
                          (level_ == Level::k8086 && (opcode == 0xC0 || opcode == 0xC1));
  if (level_ == Level::k8086 && laterMeaning_.empty() && levelDependentBytes()[opcode])
    noteLaterMeaning(cpu);
  if (takesReturn && (nearReturn || opcode == 0xCF)) {
    stops_.push_back(
        std::string(opcode == 0xCF ? "returned with IRET" : "returned with a near RET") +
        "; the call is far: " + neededReturn());
    return Next::kStopped;
  }
  // An interrupt reads its vector (INT, INTO, and the divide error of DIV,
  // IDIV and AAM): the chip's doing, not the routine's.
  vectorsIgnored_ = opcode == 0xCC || opcode == 0xCD || opcode == 0xCE || opcode == 0xF6 ||
                    opcode == 0xF7 || opcode == 0xD4;
  armed_ = true;
  return Next::kStep;
}

void CallRun::port(uint16_t port, bool out) { (out ? portsOut_ : portsIn_)[port] = true; }

void CallRun::read(uint32_t address) {
  if (!armed_ || (vectorsIgnored_ && address < 0x400)) return;
  // Unsigned on purpose: an address below DGROUP wraps to a huge offset and fails the test below,
  // so one comparison covers both sides. Linear 0046C gives FFFE046C, which is outside.
  const uint32_t offset = address - kDgroupStart;
  if (offset < 0x10000) {
    if (!allowed_[offset]) badReads_[offset] = true;
  } else {
    outsideReads_[address] = true;
  }
}

// The vector table gets no exception here, because an interrupt only reads it: a write there is
// the routine's own and is listed.
void CallRun::written(uint32_t address) {
  if (!armed_) return;
  const uint32_t offset = address - kDgroupStart;
  if (offset < 0x10000) {
    if (!allowed_[offset]) badWrites_[offset] = true;
  } else {
    outsideWrites_[address] = true;
  }
}

void CallRun::noteLaterMeaning(const Cpu& cpu) {
  const Registers& r = cpu.regs();
  const CodeBytes bytes = CodeBytes::inMemory(cpu.memory().bytes(), r.s[kSregCS], r.ip);
  // Shown at the routine's own offset, as its listing shows it.
  const auto offset = static_cast<uint16_t>(r.ip - layout_.sadd);
  const Instruction as8086 = decode(bytes, offset, Decoding::kExecution, Level::k8086);
  const Instruction as186 = decode(bytes, offset, Decoding::kExecution, Level::k186);
  const bool only8086 = as8086.entry && as8086.entry->levels.to == Level::k8086;
  const bool from186 = as186.entry && as186.entry->levels.from > Level::k8086;
  // The first byte made this only a candidate; the whole instruction may mean the same on both.
  // laterMeaning_ then stays empty and the search goes on with later instructions.
  if (!only8086 && !from186) return;
  std::string byte;
  appendHex2(byte, bytes[0]);
  laterMeaning_ = "the routine ran " + byte + " at its offset " + hex4(offset) +
                  " as the 8086 runs it (" + instructionText(as8086) + ")";
  laterMeaning_ += from186 ? "; an 80186 runs it as " + instructionText(as186) +
                                 ": 80186 code needs debug --cpu 186"
                           : "; the 80186 and 80286 do not run it";
}

std::string CallRun::neededReturn() const {
  return retf(static_cast<unsigned>(2 * call_.arguments.size()));
}

CallRun::Outcome CallRun::finish(const Cpu& cpu, bool returned) const {
  Outcome out;
  const std::span<const uint8_t> memory = cpu.memory().bytes();
  const auto byteAt = [&](uint32_t offset) { return memory[kDgroupStart + (offset & 0xFFFF)]; };
  const auto wordAt = [&](uint32_t offset) {
    return static_cast<uint16_t>(byteAt(offset) | byteAt(offset + 1) << 8);
  };
  for (size_t i = 0; i < call_.variables.size(); ++i) {
    const BasicVariable& v = call_.variables[i];
    // The value is read at the place and with the length set up for the call, even if the routine
    // changed the string's descriptor.
    const uint32_t at = v.type == BasicType::kString ? layout_.characters[i] : layout_.address[i];
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < v.bytes.size(); ++k)
      bytes.push_back(byteAt(at + static_cast<uint32_t>(k)));
    out.values.push_back(v.name + (v.array ? "()" : "") + " = " +
                         basicValue(v, bytes, call_.coding));
  }

  out.broken = stops_;
  const Registers& r = cpu.regs();
  if (returned) {
    const uint16_t sp = r.r[kRegSP];
    if (sp != layout_.stackTop) {
      // What the routine's RETF removed beyond the return address. With two arguments, a plain
      // RETF leaves SP = FDFC, so `taken` is 0 where 4 was needed. A negative value fits no RETF
      // n, so SP itself is shown.
      const int taken = sp - (layout_.entrySp + 4);
      const size_t n = call_.arguments.size();
      out.broken.push_back(
          (taken >= 0 ? "returned with " + retf(static_cast<unsigned>(taken))
                      : "returned with SP " + hex4(sp)) +
          "; the call pushed " +
          (n == 0 ? "no arguments" : std::to_string(n) + (n == 1 ? " argument" : " arguments")) +
          ": " + neededReturn());
    }
    struct Kept {
      const char* name;
      uint16_t at, after;
    };
    // ES and the general registers are not in the list: the routine may change them.
    const Kept kept[] = {{"BP", atCall_.r[kRegBP], r.r[kRegBP]},
                         {"SI", atCall_.r[kRegSI], r.r[kRegSI]},
                         {"DI", atCall_.r[kRegDI], r.r[kRegDI]},
                         {"DS", atCall_.s[kSregDS], r.s[kSregDS]},
                         {"SS", atCall_.s[kSregSS], r.s[kSregSS]}};
    for (const Kept& k : kept)
      if (k.at != k.after)
        out.broken.push_back(std::string(k.name) + " not kept: " + hex4(k.at) + " at the call, " +
                             hex4(k.after) + " after the return");
    if (r.flag(kFlagDF)) out.broken.push_back("DF left set: clear it (CLD) before the return");
  }
  for (size_t i = 0; i < call_.variables.size(); ++i) {
    const BasicVariable& v = call_.variables[i];
    if (v.type != BasicType::kString) continue;
    const uint16_t length = wordAt(layout_.address[i]), place = wordAt(layout_.address[i] + 2u);
    // Only the length and the place are compared; the routine may change the characters
    // themselves.
    if (length != v.bytes.size() || place != layout_.characters[i])
      out.broken.push_back(v.name + "'s descriptor changed: " + std::to_string(v.bytes.size()) +
                           (v.bytes.size() == 1 ? " character" : " characters") +
                           " at DS:" + hex4(layout_.characters[i]) + " at the call, " +
                           std::to_string(length) + " at DS:" + hex4(place) + " after the return");
  }
  for (const auto& [what, set] :
       {std::pair{"wrote ", &badWrites_}, std::pair{"read ", &badReads_}}) {
    const auto ranges = rangesOf(*set);
    if (ranges.empty()) continue;
    std::string line = what + rangeList(ranges, true) +
                       (ranges.size() == 1 ? ", which belongs" : ", which belong") +
                       " to no argument";
    bool low = false;
    // Offsets below the code's size are those the routine's bytes would have if it were loaded at
    // 0. A 20-byte routine at 1012 that reads DS:0009 probably left out its own offset.
    for (const auto& range : ranges) low = low || range.first < code_.size();
    if (low) line += ": an address that is right only at offset 0?";
    out.broken.push_back(line);
  }

  std::string used;
  for (const auto& [what, set] :
       {std::pair{"wrote ", &outsideWrites_}, std::pair{"read ", &outsideReads_}}) {
    const auto ranges = rangesOf(*set);
    if (ranges.empty()) continue;
    used += (used.empty() ? "" : "; ") + std::string(what) + rangeList(ranges, false);
  }
  for (const auto& [what, set] : {std::pair{"IN", &portsIn_}, std::pair{"OUT", &portsOut_}}) {
    const std::string ports = portList(*set);
    if (!ports.empty()) used += (used.empty() ? "" : "; ") + std::string(what) + ports;
  }
  if (!used.empty()) out.used = "used outside DGROUP: " + used;
  out.laterMeaning = laterMeaning_;
  return out;
}

}  // namespace dbg
