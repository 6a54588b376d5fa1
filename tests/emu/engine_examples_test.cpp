// Every routine in examples/ assembled by debug's assembler and run on debug's
// own 8086 engine the way "g" runs a program to a breakpoint: laid out as the
// emulator tests lay it out (a far call from 1000:0010, the stack in its own
// segment, DS and ES on the data pattern), run until CS:IP reaches the return
// address. It must leave what the example's fixture expects, checked by the
// same code as the emulator runs, so the test follows the examples and their
// fixtures as they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "blackbox.h"
#include "cpu.h"
#include "fixture.h"
#include "machine.h"

namespace emu {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = EXAMPLES_DIR;

std::vector<std::string> exampleNames() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kExamples))
    if (e.path().extension() == ".asm") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string readText(const fs::path& p) {
  auto text = blackbox::readFile(p);
  if (!text) throw std::runtime_error("cannot read " + p.string());
  return *text;
}

// The source's lines as hexweld sends them (blank and ';' lines left out),
// assembled one after the other from `offset`.
std::vector<uint8_t> assemble(const std::string& source, uint16_t offset) {
  std::vector<uint8_t> code;
  std::istringstream in(source);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    if (line[first] == '\x1A') break;
    const dbg::AssembleResult r =
        dbg::assembleLine(line.substr(first), static_cast<uint16_t>(offset + code.size()));
    if (!r.ok) throw std::runtime_error("debug rejects: " + line);
    code.insert(code.end(), r.bytes.begin(), r.bytes.begin() + r.length);
  }
  return code;
}

Outcome runOnEngine(const std::vector<uint8_t>& code, const RunSetup& setup) {
  dbg::Memory memory;
  Outcome out;
  out.loadOffset = setup.loadOffset;
  auto bytes = memory.bytes();
  for (uint32_t a = 0; a < kMemorySize; ++a) bytes[a] = patternByte(a);
  for (const auto& w : setup.memory)
    for (size_t k = 0; k < w.bytes.size(); ++k) bytes[(w.address + k) % kMemorySize] = w.bytes[k];
  std::copy(code.begin(), code.end(), bytes.begin() + linear(kCodeSeg, setup.loadOffset));
  bytes[linear(kReturnSeg, kReturnOff)] = 0xF4;
  memory.write16(kStackSeg, kEntrySp, kReturnOff);
  memory.write16(kStackSeg, static_cast<uint16_t>(kEntrySp + 2), kReturnSeg);
  out.initialMemory.assign(bytes.begin(), bytes.end());

  dbg::Cpu cpu(memory);
  Registers regs = entryRegisters();
  for (const auto& [name, value] : setup.registers) regs[name] = value;
  dbg::Registers& r = cpu.regs();
  const char* const general[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
  for (int i = 0; i < 8; ++i) {
    if (regs.count(general[i])) r.r[static_cast<size_t>(i)] = regs[general[i]];
  }
  r.flags = static_cast<uint16_t>((regs["FLAGS"] & dbg::kFlagsUsed) | dbg::kFlagsFixedOnes);
  r.s[dbg::kSregCS] = kCodeSeg;
  r.s[dbg::kSregDS] = kDataSeg;
  r.s[dbg::kSregES] = kDataSeg;
  r.s[dbg::kSregSS] = kStackSeg;
  r.r[dbg::kRegSP] = kEntrySp;
  r.ip = setup.loadOffset;

  // Ports as the emulator tests have them: the fixture's value, else FF; a
  // written port reads back its last value.
  std::map<uint16_t, uint8_t> ports = setup.ports;
  cpu.setPortIn([&](uint16_t port, bool word) -> uint16_t {
    auto at = [&](uint16_t p) -> uint16_t { return ports.count(p) ? ports[p] : 0xFF; };
    return word ? static_cast<uint16_t>(at(port) | at(static_cast<uint16_t>(port + 1)) << 8)
                : at(port);
  });
  cpu.setPortOut([&](uint16_t port, uint16_t value, bool word) {
    out.portWrites.push_back({port, value, word});
    ports[port] = static_cast<uint8_t>(value);
    if (word) ports[static_cast<uint16_t>(port + 1)] = static_cast<uint8_t>(value >> 8);
  });
  cpu.setInterruptHook([](dbg::Cpu&, uint8_t) { return dbg::InterruptAction::kStop; });

  uint64_t n = 0;
  for (; n < setup.instructionLimit; ++n) {
    if (r.s[dbg::kSregCS] == kReturnSeg && r.ip == kReturnOff) break;
    const dbg::StopReason reason = cpu.step();
    if (reason == dbg::StopReason::kInterrupt) {
      out.stop = "INT " + std::to_string(cpu.stoppedInterrupt());
      break;
    }
    if (reason == dbg::StopReason::kHalted) {
      out.stop = "HLT inside the routine";
      break;
    }
  }
  const bool atReturn = r.s[dbg::kSregCS] == kReturnSeg && r.ip == kReturnOff;
  if (out.stop.empty() && !atReturn) {
    out.stop = "instruction bound of " + std::to_string(setup.instructionLimit) + " reached";
  }
  out.returned = out.stop.empty();
  for (int i = 0; i < 8; ++i) out.registers[general[i]] = r.r[static_cast<size_t>(i)];
  out.registers["CS"] = r.s[dbg::kSregCS];
  out.registers["DS"] = r.s[dbg::kSregDS];
  out.registers["ES"] = r.s[dbg::kSregES];
  out.registers["SS"] = r.s[dbg::kSregSS];
  out.registers["IP"] = r.ip;
  out.registers["FLAGS"] = r.flags;
  out.memory.assign(bytes.begin(), bytes.end());
  return out;
}

std::string lines(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& l : items) s += l + "\n";
  return s;
}

class EngineExample : public testing::TestWithParam<std::string> {};

TEST_P(EngineExample, RunsToItsReturnAndLeavesWhatTheFixtureExpects) {
  const Fixture f = parseFixture(readText(kExamples / (GetParam() + ".expect")));
  const std::vector<uint8_t> code =
      assemble(readText(kExamples / (GetParam() + ".asm")), f.setup.loadOffset);
  ASSERT_FALSE(code.empty());
  const Outcome out = runOnEngine(code, f.setup);
  EXPECT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(lines(checkOutcome(f, out, code.size())), "");
}

INSTANTIATE_TEST_SUITE_P(Examples, EngineExample, testing::ValuesIn(exampleNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace emu
