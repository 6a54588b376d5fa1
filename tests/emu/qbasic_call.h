// A routine called the way QuickBASIC 4.5 runs CALL ABSOLUTE(arg1, ..., argN,
// SADD(asm$)), and the fixture that says what it is given and must return.
//
// The call: CS = DS = ES = SS = DGROUP (the data segment of BASIC's
// variables, kDataSeg here); the code lies in asm$, at a non-zero offset
// SADD(asm$) of DGROUP, so code that counts on offset 0 goes wrong; BASIC
// pushes the near address of each argument, left to right, then calls far
// from its own code segment. After PUSH BP / MOV BP,SP the last argument's
// address is at [BP+6], the first one's highest. An INTEGER argument's
// address is that of its two bytes; a string argument's is that of its
// descriptor: a word with the length, then a word with the offset of the
// characters, all in DGROUP.
//
// The fixture (NAME.expect beside NAME.asm), one statement per line, "#"
// starts a comment line:
//   call   a% b% text$             the arguments in CALL order: NAME% an
//                                  INTEGER, NAME$ a string
//   before a%=0005 text$="Hello"   values at the call (hexadecimal words; a
//                                  string in double quotes); an INTEGER not
//                                  given holds a pattern word
//   after  b%=13BA text$="HELLO"   values after the return; a variable not
//                                  named must keep its value, a string its
//                                  length and place
//   limit  20000                   instruction bound (decimal; default 100000)
//
// What is checked after the call: the far return came back to BASIC with SP
// where it was before the arguments were pushed (RETF 2n); BP, SI, DI, DS and
// SS as at the call; DF clear; every variable as the fixture says; all other
// memory as it was, except the routine's own bytes and the stack just below
// the return address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"

namespace emu {

struct QbVariable {
  std::string name;  // with its % or $
  bool isString = false;
  bool hasBefore = false;  // else an INTEGER holds the pattern memory has there
  uint16_t before = 0;     // an INTEGER's value at the call
  std::string beforeText;
  bool after = false;  // named after
  uint16_t afterValue = 0;
  std::string afterText;
};

struct QbFixture {
  std::vector<QbVariable> args;  // in CALL order
  uint64_t instructionLimit = 100000;
};

// Throws std::runtime_error("line N: ...") on a malformed fixture.
QbFixture parseQbFixture(const std::string& text);

// True when `text` is such a fixture (it has a "call" statement).
bool isQbFixture(const std::string& text);

// Where the call puts things in DGROUP.
struct QbCall {
  RunSetup setup;
  std::vector<uint16_t> addresses;  // of each argument (an INTEGER, or a descriptor)
  std::vector<uint16_t> textAt;     // of each string's characters (0 for an INTEGER)
};

// The call of a routine at offset `sadd` of DGROUP with the fixture's arguments.
QbCall layoutQbCall(const QbFixture& fixture, uint16_t sadd);

// Every way the outcome differs from what the fixture and QuickBASIC expect;
// empty when it matches. `codeSize` bytes at the routine's offset are left out
// of the memory comparison.
std::vector<std::string> checkQbOutcome(const QbFixture& fixture, const QbCall& call,
                                        const Outcome& outcome, size_t codeSize);

// "CALL ABSOLUTE(a%, b%, SADD(asm$))": the line that calls the routine.
std::string callLine(const QbFixture& fixture);

}  // namespace emu
