// Benchmark of debug's 8086 engine: instructions per second on a few kinds of
// code, on the engine alone and under a session's "g", printed as a table.
//
//   cpu_bench
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "session/session.h"

namespace {

struct Program {
  const char* name;
  std::vector<uint8_t> code;  // at 1000:0100, run until HLT
  uint16_t cx;
};

// Each loop runs CX times, then halts.
const Program kPrograms[] = {
    // INC AX / ADD BX,AX / XOR DX,BX / LOOP
    {"register arithmetic", {0x40, 0x01, 0xC3, 0x31, 0xDA, 0xE2, 0xF9, 0xF4}, 0xFFFF},
    // MOV AX,[SI] / ADD [DI+4],AX / INC SI / LOOP
    {"memory operands", {0x8B, 0x04, 0x01, 0x45, 0x04, 0x46, 0xE2, 0xF8, 0xF4}, 0xFFFF},
    // PUSH AX / CALL +0 / POP BX / POP AX / LOOP  (the call lands on POP BX)
    {"calls and the stack", {0x50, 0xE8, 0x00, 0x00, 0x5B, 0x58, 0xE2, 0xF8, 0xF4}, 0xFFFF},
    // REP MOVSB over CX bytes
    {"REP MOVSB (per byte)", {0xF3, 0xA4, 0xF4}, 0xFFFF},
    // MOV BX,7 / MOV AX,CX / XOR DX,DX / DIV BX / LOOP
    {"division", {0xBB, 0x07, 0x00, 0x89, 0xC8, 0x31, 0xD2, 0xF7, 0xF3, 0xE2, 0xF5, 0xF4}, 0xFFFF},
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Steps of the engine until HLT, repeated for at least a fifth of a second.
double engineRate(const Program& p, uint64_t& steps) {
  dbg::Memory memory;
  dbg::Cpu cpu(memory);
  for (size_t i = 0; i < p.code.size(); ++i) memory.write8(0x1000, uint16_t(0x100 + i), p.code[i]);
  steps = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    dbg::Registers& r = cpu.regs();
    r = dbg::Registers{};
    r.s = {0x2000, 0x1000, 0x3000, 0x4000};
    r.r[dbg::kRegSP] = 0xFFFE;
    r.r[dbg::kRegCX] = p.cx;
    r.ip = 0x100;
    while (cpu.step() == dbg::StopReason::kStepped) ++steps;
    elapsed = secondsSince(start);
  } while (elapsed < 0.2);
  return static_cast<double>(steps) / elapsed;
}

}  // namespace

int main() {
  std::printf("%-24s %14s %16s\n", "code", "engine Mi/s", "under g Mi/s");
  for (const Program& p : kPrograms) {
    uint64_t steps = 0;
    const double engine = engineRate(p, steps);
    // One run under "g" in a session (the loop that also checks breakpoints
    // and the program's end), timed whole; its steps counted on the engine.
    dbg::Memory probe;
    dbg::Cpu counter(probe);
    for (size_t i = 0; i < p.code.size(); ++i) probe.write8(0x1000, uint16_t(0x100 + i), p.code[i]);
    counter.regs().s = {0x2000, 0x1000, 0x3000, 0x4000};
    counter.regs().r[dbg::kRegSP] = 0xFFFE;
    counter.regs().r[dbg::kRegCX] = p.cx;
    counter.regs().ip = 0x100;
    uint64_t one = 1;
    while (counter.step() == dbg::StopReason::kStepped) ++one;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", p.cx);
    const std::string script = std::string("r cx\n") + hex + "\ng\nq\n";
    std::istringstream in(script);
    std::ostringstream out;
    dbg::Session session(in, out);
    for (size_t i = 0; i < p.code.size(); ++i) {
      session.memory().write8(dbg::kStartSegment, uint16_t(0x100 + i), p.code[i]);
    }
    const auto start = std::chrono::steady_clock::now();
    session.run();
    const double underG = static_cast<double>(one) / secondsSince(start);
    std::printf("%-24s %14.1f %16.1f\n", p.name, engine / 1e6, underG / 1e6);
  }
  return 0;
}
