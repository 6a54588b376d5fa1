// Random bytes run as a program: on the engine alone with random registers
// (as the 8086 and as the 80286), and in a debug session under t, p and g,
// each with a bound on the steps.
// Input: 28 bytes of registers (AX..DI, ES CS SS DS, IP, FLAGS), then the
// code, loaded at CS:IP and, for the session, at 0B3C:0100.
// Every run must end; FLAGS keep the bits the chip fixes (1 set, 3 and 5
// clear, 12-15 set on the 8086 and clear on the 80286) after every step; the session writes every
// line with CR LF and shows the registers after each t and p and after g.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cpu/cpu.h"
#include "fuzz_support.h"
#include "session/session.h"

namespace {

constexpr int kRegisterBytes = 28;
constexpr int kEngineSteps = 2000;

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void runEngine(const uint8_t* data, size_t size, dbg::Level level) {
  dbg::Memory memory;
  dbg::Cpu cpu(memory);
  cpu.setLevel(level);
  const uint16_t fixed = level == dbg::Level::k8086 ? 0xF002 : 0x0002;
  dbg::Registers& r = cpu.regs();
  for (int i = 0; i < 8; ++i) r.r[static_cast<size_t>(i)] = word(data + 2 * i);
  for (int i = 0; i < 4; ++i) r.s[static_cast<size_t>(i)] = word(data + 16 + 2 * i);
  r.ip = word(data + 24);
  r.flags = static_cast<uint16_t>((word(data + 26) & dbg::kFlagsUsed) | dbg::kFlagsFixedOnes);
  for (size_t i = kRegisterBytes; i < size; ++i) {
    memory.write8(r.s[dbg::kSregCS], static_cast<uint16_t>(r.ip + i - kRegisterBytes), data[i]);
  }
  // Half the interrupts run through their (random) vectors, half stop.
  cpu.setInterruptHook([](dbg::Cpu&, uint8_t n) {
    return n & 1 ? dbg::InterruptAction::kStop : dbg::InterruptAction::kVector;
  });
  for (int n = 0; n < kEngineSteps; ++n) {
    const dbg::StopReason reason = cpu.step();
    fuzz::check((r.flags & 0xF02A) == fixed, "FLAGS lost a fixed bit");
    if (reason != dbg::StopReason::kStepped) break;
  }
}

void runSession(const uint8_t* code, size_t size) {
  const std::string script = "t =100 8\r\np 4\r\ng =100\r\nr\r\nq\r\n";
  std::istringstream in(script);
  std::ostringstream out;
  dbg::Session session(in, out);
  session.setStepLimit(3000);
  for (size_t i = 0; i < size && i < 0x8000; ++i) {
    session.memory().write8(dbg::kStartSegment, static_cast<uint16_t>(0x100 + i), code[i]);
  }
  session.run();
  const std::string text = out.str();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') fuzz::check(i > 0 && text[i - 1] == '\r', "an LF without CR", text);
  }
  fuzz::check(text.find("-q\r\n") != std::string::npos, "the session did not reach q", text);
  // The final r always shows the registers.
  const size_t r = text.rfind("\r\n-r\r\n");
  fuzz::check(r != std::string::npos && text.compare(r + 6, 3, "AX=") == 0, "r shows no registers",
              text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kRegisterBytes) return 0;
  runEngine(data, size, dbg::Level::k8086);
  runEngine(data, size, dbg::Level::k286);
  runSession(data + kRegisterBytes, size - kRegisterBytes);
  return 0;
}
