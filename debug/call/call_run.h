// A routine called as QuickBASIC 4.5's CALL ABSOLUTE calls it, and what it
// did wrong. The call: BASIC's variables, string descriptors and characters
// in DGROUP; DS = ES = SS = DGROUP; the routine's bytes inside DGROUP at
// SADD(asm$), a non-zero offset that is not a paragraph boundary, and CS =
// DGROUP (DEF SEG = VARSEG(asm$)); the arguments' near addresses (or BYVAL
// words) pushed left to right, then a far call from BASIC's own code segment.
//
// After the far return: SP where it was before the arguments (RETF 2n); BP,
// SI, DI, DS and SS as at the call; DF clear; memory in DGROUP written and
// read only inside the arguments, the routine's bytes and the stack; string
// descriptors unchanged. Memory outside DGROUP and ports may be used: they
// are listed, not counted. At level 8086 the first instruction the routine
// runs whose bytes mean something else to an 80186 or 80286 is named (80186
// code run without --cpu 186), not counted either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "call/call_args.h"
#include "cpu/cpu.h"

namespace dbg {

inline constexpr uint16_t kDgroup = 0x2000;
// BASIC's code segment and the offset the far call returns to.
inline constexpr uint16_t kBasicCode = 0x1000;
inline constexpr uint16_t kBasicReturn = 0x0A3C;
// The instructions a call runs at most unless --limit says otherwise.
inline constexpr uint64_t kDefaultCallLimit = 10'000'000;

// Where one call puts things in DGROUP.
struct CallLayout {
  uint16_t sadd = 0;                 // the routine's first byte
  std::vector<uint16_t> address;     // of each variable (a string: its descriptor)
  std::vector<uint16_t> characters;  // of each string's characters (0 for a number)
  std::vector<uint16_t> pushed;      // each argument's word, in CALL order
  uint16_t stackTop = 0;             // SP before the arguments are pushed
  uint16_t entrySp = 0;              // SP at the routine's first instruction
  uint16_t stackFloor = 0;           // the lowest offset the routine's stack may use
};

// The two offsets SADD(asm$) takes, one run each. Raises CallInputError
// when the variables, the routine and the stack do not fit in DGROUP.
std::vector<uint16_t> routineOffsets(const CallArguments& call, size_t codeSize);

CallLayout layOutCall(const CallArguments& call, uint16_t sadd);

// One call on one machine: sets it up, watches each instruction and says at
// the end what the routine did.
class CallRun : private MemoryObserver {
 public:
  CallRun(const CallArguments& call, const std::vector<uint8_t>& code, uint16_t sadd, Level level);
  ~CallRun();
  CallRun(const CallRun&) = delete;
  CallRun& operator=(const CallRun&) = delete;

  // Writes the variables, the routine and the pushed words into `memory`
  // and sets the registers of the call; watches `memory` from then on.
  void setUp(Cpu& cpu);
  const CallLayout& layout() const { return layout_; }

  enum class Next : uint8_t { kStep, kReturned, kStopped };
  // Before an instruction: kReturned at BASIC's return address, kStopped (a
  // rule broken) at a near return or IRET that takes the far return
  // address; otherwise the instruction's accesses are watched.
  Next beforeStep(const Cpu& cpu);
  void afterStep() { armed_ = false; }
  // True at BASIC's return address.
  static bool atReturn(const Cpu& cpu) {
    return cpu.regs().s[kSregCS] == kBasicCode && cpu.regs().ip == kBasicReturn;
  }
  // Stops watching the memory.
  void detach();

  // A rule broken that ends the run (HLT, a divide error, the bound).
  void stopped(std::string why) { stops_.push_back(std::move(why)); }
  // A port the routine used (`out` for OUT).
  void port(uint16_t port, bool out);

  struct Outcome {
    std::vector<std::string> values;  // "NAME = VALUE", one per variable
    std::vector<std::string> broken;  // one line per rule broken
    std::string used;                 // memory outside DGROUP and ports, or empty
    // At level 8086: the first instruction run whose bytes a later
    // processor runs otherwise, or empty.
    std::string laterMeaning;
  };
  // What the call left; `returned` when the far return came back to BASIC.
  Outcome finish(const Cpu& cpu, bool returned) const;

 private:
  void read(uint32_t address) override;
  void written(uint32_t address) override;
  // The RETF n the routine needs.
  std::string neededReturn() const;
  // At level 8086, notes the instruction at CS:IP when a later processor
  // runs its bytes otherwise.
  void noteLaterMeaning(const Cpu& cpu);

  const CallArguments& call_;
  const std::vector<uint8_t>& code_;
  Level level_;
  std::string laterMeaning_;
  CallLayout layout_;
  Memory* memory_ = nullptr;
  Registers atCall_;
  std::vector<uint8_t> allowed_;  // per DGROUP offset: 1 where the routine may read and write
  std::vector<bool> badReads_, badWrites_;          // per DGROUP offset
  std::vector<bool> outsideReads_, outsideWrites_;  // per linear address
  std::vector<bool> portsIn_, portsOut_;
  bool armed_ = false;
  bool vectorsIgnored_ = false;  // an INT's own reads of the vector table
  std::vector<std::string> stops_;
};

}  // namespace dbg
