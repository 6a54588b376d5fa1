// An example's fixture: what the routine is given and what it must leave.
//
// One statement per line; "#" starts a comment line.
//   before AX=0005 CF=1            registers and flags at entry
//   before DS:0200 01 02 "AB" 1234 memory at entry
//   after  AX=13BA CX=0000 ZF=1    registers and flags after the far return
//   after  BX=code+0027            a register that holds an address in the
//                                  routine: offset 0027 from its start
//   after  DS:0100 BA13 'ok'       memory after the far return
//   before IN 61=30                what IN reads from a port (else FF; a port
//                                  that was written reads back the last value)
//   after  OUT 43=B6 42=04A9       the OUTs, in order: byte or word values; a
//                                  routine with no OUT line must write no port
//   limit  20000                   instruction bound (decimal; default 100000)
// Values are hexadecimal. In memory lists a two-digit item is a byte, a
// four-digit item a word (stored low byte first), a quoted item its ASCII
// characters. An address is SEG:OFFSET with SEG one of DS, ES, SS, CS (their
// values at entry) or four hex digits such as B800.
//
// What is checked: every register named after; every other register of
// AX BX CX DX SI DI BP DS ES still holds its entry value; SS:SP, CS:IP are
// those of the far return; the flags named after; all of memory equals the
// entry memory with the after bytes laid over it, except the routine's own
// code and the scratch area just below the entry stack pointer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

namespace emu {

struct Fixture {
  RunSetup setup;
  Registers after;                                  // registers named after
  std::vector<std::string> codeRelative;            // those given as code+OFFSET
  std::vector<std::pair<std::string, bool>> flags;  // flags named after
  std::vector<MemoryWrite> afterMemory;
  std::vector<PortWrite> portWrites;  // every OUT expected, in order
};

// Throws std::runtime_error("line N: ...") on a malformed fixture.
Fixture parseFixture(const std::string& text);

// Every way the outcome differs from the fixture, one line each; empty when it
// matches. The `codeSize` bytes of the routine are left out of the memory
// comparison; code+OFFSET registers count from where it was loaded.
std::vector<std::string> checkOutcome(const Fixture& fixture, const Outcome& outcome,
                                      size_t codeSize);

// Every way two outcomes of the same routine differ: all registers and flags,
// all memory outside the `codeSize` bytes of the routine (both loaded at the
// same offset).
std::vector<std::string> compareOutcomes(const Outcome& a, const Outcome& b, size_t codeSize);

// "43=B6 42=04A9": OUTs as a fixture writes them; "none" for no OUT.
std::string describePorts(const std::vector<PortWrite>& writes);

// "SSSS:OOOO" for a linear address, in the data segment when it lies there.
std::string describeAddress(uint32_t address);

}  // namespace emu
