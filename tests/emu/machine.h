// Runs a routine the way CALL ABSOLUTE runs it, in a 16-bit real-mode
// emulator: a far call from a return address in its own segment, with the
// stack in another segment and DS/ES on a data segment that holds a known
// pattern, until the far return comes back or an instruction bound is reached.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace emu {

// Where things sit in the 1 MiB address space.
constexpr uint16_t kCodeSeg = 0x2000;    // the routine, at offset 0 unless told
constexpr uint16_t kDataSeg = 0x3000;    // DS and ES at entry
constexpr uint16_t kStackSeg = 0x4000;   // SS
constexpr uint16_t kReturnSeg = 0x1000;  // the caller's code
constexpr uint16_t kReturnOff = 0x0010;
constexpr uint16_t kEntrySp = 0xFFEC;  // SP at entry: the return IP, then CS
constexpr uint16_t kExitSp = kEntrySp + 4;
// The bytes just below the entry SP that the routine may use as its stack.
constexpr uint16_t kStackScratch = 0x100;
constexpr uint32_t kMemorySize = 0x100000;

inline uint32_t linear(uint16_t seg, uint16_t off) { return (uint32_t{seg} << 4) + off; }

// The byte that every address holds before the routine runs, unless the code,
// the return address or a fixture puts something else there.
uint8_t patternByte(uint32_t address);

// Register names: AX BX CX DX SI DI BP SP CS IP DS ES SS FLAGS.
using Registers = std::map<std::string, uint16_t>;

// Register values at entry besides the segments, SP and IP.
Registers entryRegisters();

struct MemoryWrite {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// One OUT: the port, the value, and whether a word (AX) went out.
struct PortWrite {
  uint16_t port;
  uint16_t value;
  bool word;
  bool operator==(const PortWrite&) const = default;
};

// The segments and the stack of the call. The defaults give code, data and
// stack segments of their own; CALL ABSOLUTE under QuickBASIC has all three in
// DGROUP, with the arguments' addresses pushed before the return address.
struct CallFrame {
  uint16_t codeSeg = kCodeSeg;
  uint16_t dataSeg = kDataSeg;  // DS and ES
  uint16_t stackSeg = kStackSeg;
  uint16_t stackTop = kExitSp;   // SP before the caller pushes anything
  std::vector<uint16_t> pushed;  // words the caller pushes before the far call, in order
  // SP at entry: below the pushed words and the return address.
  uint16_t entrySp() const { return static_cast<uint16_t>(stackTop - 2 * pushed.size() - 4); }
};

struct RunSetup {
  CallFrame frame;
  Registers registers;              // overrides of entryRegisters()
  std::vector<MemoryWrite> memory;  // written after the pattern
  uint64_t instructionLimit = 100000;
  // Where in the code segment the routine is put and called. CALL ABSOLUTE
  // calls the string's address, which may be any offset, also an odd one.
  uint16_t loadOffset = 0;
  // What IN reads from a port that the routine has not written: this value,
  // else FF. A port that was written reads back its last value.
  std::map<uint16_t, uint8_t> ports;
  // A routine written for the 80186 (a line .186) may use its instructions.
  bool allow186 = false;
};

struct Outcome {
  bool returned = false;  // the far return reached the return address
  uint16_t codeSeg = kCodeSeg;
  uint16_t loadOffset = 0;
  std::string stop;  // why the run ended otherwise
  Registers registers;
  std::vector<uint8_t> memory;         // the whole 1 MiB after the run
  std::vector<uint8_t> initialMemory;  // as it was at entry
  std::vector<PortWrite> portWrites;   // every OUT, in order
};

// Names of the flags and their bit in FLAGS.
const std::map<std::string, uint16_t>& flagBits();

Outcome runRoutine(const std::vector<uint8_t>& code, const RunSetup& setup);

}  // namespace emu
