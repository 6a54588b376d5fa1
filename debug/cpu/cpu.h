// The execution engine: registers, 1 MiB of memory, and step(), which runs
// one instruction as the real 8086 does (undocumented encodings, quirks and
// the FLAGS it leaves behind included), or at level 286 as the 80286 in real
// mode does (its faults, memory past 1 MiB). Instructions are decoded by the
// table's decoder; the engine only executes what it hands back.
//
// A program's INT n, port reads and port writes go through hooks, so that the
// session (and a DOS layer on top of it) can serve, show or stop them.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <span>

#include "isa/instruction.h"

namespace dbg {

// 16-bit registers in the order of their encoding; the 8-bit registers
// AL CL DL BL AH CH DH BH are the low and high halves of the first four.
enum Reg : uint8_t { kRegAX, kRegCX, kRegDX, kRegBX, kRegSP, kRegBP, kRegSI, kRegDI };
enum Sreg : uint8_t { kSregES, kSregCS, kSregSS, kSregDS };

// FLAGS bits.
inline constexpr uint16_t kFlagCF = 0x0001;
inline constexpr uint16_t kFlagPF = 0x0004;
inline constexpr uint16_t kFlagAF = 0x0010;
inline constexpr uint16_t kFlagZF = 0x0040;
inline constexpr uint16_t kFlagSF = 0x0080;
inline constexpr uint16_t kFlagTF = 0x0100;
inline constexpr uint16_t kFlagIF = 0x0200;
inline constexpr uint16_t kFlagDF = 0x0400;
inline constexpr uint16_t kFlagOF = 0x0800;
// The bits of FLAGS the 8086 has no flag in: 1, 12-15 always read as one,
// 3 and 5 as zero.
inline constexpr uint16_t kFlagsFixedOnes = 0xF002;
inline constexpr uint16_t kFlagsUsed = 0x0FD5;

struct Registers {
  std::array<uint16_t, 8> r{};  // by Reg
  std::array<uint16_t, 4> s{};  // by Sreg
  uint16_t ip = 0;
  uint16_t flags = kFlagsFixedOnes;

  uint8_t reg8(int n) const { return static_cast<uint8_t>(n < 4 ? r[n] & 0xFF : r[n - 4] >> 8); }
  void setReg8(int n, uint8_t v) {
    uint16_t& w = r[n & 3];
    w = n < 4 ? static_cast<uint16_t>((w & 0xFF00) | v)
              : static_cast<uint16_t>((w & 0x00FF) | v << 8);
  }
  bool flag(uint16_t bit) const { return (flags & bit) != 0; }
  void setFlag(uint16_t bit, bool on) {
    flags = static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
  }
};

inline constexpr uint32_t kMemorySize = 1u << 20;
// The 80286 in real mode reaches past 1 MiB: FFFF:FFFF is 10FFEF. Memory
// holds this much, and wraps at it, on that level.
inline constexpr uint32_t kHighMemorySize = 1u << 21;

// Zero-filled bytes whose pages the system supplies only when touched, so
// that a session that uses little of its megabyte starts fast and stays small.
class ZeroedBytes {
 public:
  explicit ZeroedBytes(size_t size)
      : bytes_(static_cast<uint8_t*>(std::calloc(size, 1))), size_(size) {
    if (!bytes_) throw std::bad_alloc();
  }
  uint8_t& operator[](size_t i) { return bytes_.get()[i]; }
  uint8_t operator[](size_t i) const { return bytes_.get()[i]; }
  std::span<uint8_t> span() { return {bytes_.get(), size_}; }
  std::span<const uint8_t> span() const { return {bytes_.get(), size_}; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  size_t size_;
};

// Told of every byte read or written through Memory's read and write calls
// (the engine's operands and stack, the DOS's buffers), by its linear
// address; instruction fetches and bytes() are not told.
class MemoryObserver {
 public:
  virtual void read(uint32_t address) = 0;
  virtual void written(uint32_t address) = 0;

 protected:
  ~MemoryObserver() = default;
};

// 1 MiB, addressed linearly or as SEGMENT:OFFSET; linear addresses wrap at
// 1 MiB, offsets within their 64 KiB segment. On the 80286's level the
// addresses past 1 MiB up to 10FFEF are memory of their own (A20 on).
class Memory {
 public:
  Memory() : bytes_(kHighMemorySize) {}
  // The 8086's linear address of SEGMENT:OFFSET, wrapped at 1 MiB.
  static uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((uint32_t{segment} << 4) + offset) & (kMemorySize - 1);
  }
  // The linear address on this memory's level.
  uint32_t address(uint16_t segment, uint16_t offset) const {
    return ((uint32_t{segment} << 4) + offset) & mask_;
  }
  void setLevel(Level level) {
    mask_ = level == Level::k8086 ? kMemorySize - 1 : kHighMemorySize - 1;
  }
  uint8_t read8(uint32_t address) const {
    address &= mask_;
    if (observer_) [[unlikely]]
      observer_->read(address);
    return bytes_[address];
  }
  void write8(uint32_t address, uint8_t value) {
    address &= mask_;
    if (observer_) [[unlikely]]
      observer_->written(address);
    bytes_[address] = value;
  }
  uint8_t read8(uint16_t segment, uint16_t offset) const { return read8(address(segment, offset)); }
  void write8(uint16_t segment, uint16_t offset, uint8_t value) {
    write8(address(segment, offset), value);
  }
  // A word's second byte is at offset+1 in the same segment (FFFF wraps to 0000).
  uint16_t read16(uint16_t segment, uint16_t offset) const {
    return static_cast<uint16_t>(read8(segment, offset) |
                                 read8(segment, static_cast<uint16_t>(offset + 1)) << 8);
  }
  void write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, static_cast<uint8_t>(value));
    write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
  }
  // The bytes the level addresses: 1 MiB, or 2 MiB past the 8086.
  std::span<uint8_t> bytes() { return bytes_.span().first(mask_ + 1); }
  std::span<const uint8_t> bytes() const { return bytes_.span().first(mask_ + 1); }
  // At most one observer; null (the default) tells no one. Not owned.
  void setObserver(MemoryObserver* observer) { observer_ = observer; }

 private:
  ZeroedBytes bytes_;
  uint32_t mask_ = kMemorySize - 1;
  MemoryObserver* observer_ = nullptr;
};

// What an interrupt hook decides about INT n (also INT 3, INTO's INT 4 and
// the divide error's INT 0).
enum class InterruptAction : uint8_t {
  kVector,   // run it as the chip does, through the vector at 0000:4n
  kHandled,  // the hook served it: go on after the instruction
  kStop,     // stop before the instruction; step() reports kInterrupt
};

// Why step() ended.
enum class StopReason : uint8_t {
  kStepped,  // one instruction (or one iteration of a repeated string one) ran
  kHalted,   // HLT ran; IP is past it
  // The interrupt hook stopped before an INT (IP at it) or a divide error (IP
  // at the instruction that failed), or before the single-step trap (INT 1,
  // IP after the instruction that ran).
  kInterrupt,
};

class Cpu {
 public:
  using InterruptHook = std::function<InterruptAction(Cpu&, uint8_t number)>;
  using PortIn = std::function<uint16_t(uint16_t port, bool word)>;
  using PortOut = std::function<void(uint16_t port, uint16_t value, bool word)>;

  explicit Cpu(Memory& memory) : memory_(memory) {}

  // The processor the engine is: the 8086 (the default), or the 80286 in
  // real mode, which level 186 runs on too. Sets the memory's level as well.
  void setLevel(Level level) {
    level_ = level;
    memory_.setLevel(level);
  }
  Level level() const { return level_; }

  Registers& regs() { return regs_; }
  const Registers& regs() const { return regs_; }
  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }

  // The instruction at CS:IP as the processor decodes it: the encodings the
  // 8086 runs but the listing shows as DB decode too. Prefixes that the
  // listing splits off into an item of their own are part of it.
  Instruction decodeAtIp() const;

  // Runs one instruction at CS:IP. A string instruction with a REP prefix
  // runs one iteration: while more remain, IP stays on it and repeating()
  // is true, as when the chip is interrupted between iterations.
  StopReason step();
  // Steps until a repeated string instruction has run to its end.
  StopReason stepWhole();
  // The next step reads its instruction from memory again, as the chip does
  // after an interrupt: a repeated string instruction stopped between
  // iterations (by a debugger's step) is fetched afresh, where from one step
  // to the next it runs as it was fetched when it started.
  void fetchAfresh();
  bool repeating() const { return repeating_; }
  // The number of the interrupt step() stopped before (kInterrupt).
  uint8_t stoppedInterrupt() const { return stoppedInterrupt_; }

  void setInterruptHook(InterruptHook hook) { interruptHook_ = std::move(hook); }
  // Port reads give FF (FFFF) and writes go nowhere unless these are set.
  void setPortIn(PortIn in) { portIn_ = std::move(in); }
  void setPortOut(PortOut out) { portOut_ = std::move(out); }

  // Pushes FLAGS, CS and IP and jumps through vector `number`, as the chip
  // enters an interrupt (IF and TF cleared).
  void enterInterrupt(uint8_t number);
  void push(uint16_t value);
  uint16_t pop();

 private:
  friend class Executor;
  StopReason execute(const Instruction& inst);
  static const OpcodeEntry& invalidOpcodeRow();

  Registers regs_;
  Memory& memory_;
  InterruptHook interruptHook_;
  PortIn portIn_;
  PortOut portOut_;
  Level level_ = Level::k8086;
  bool repeating_ = false;
  // The repeated string instruction in progress, at heldCs_:held_.address.
  bool holding_ = false;
  Instruction held_;
  uint16_t heldCs_ = 0;
  uint8_t stoppedInterrupt_ = 0;
};

}  // namespace dbg
