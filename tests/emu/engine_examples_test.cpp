// Every routine in examples/ and tests/routines/ assembled by debug's
// assembler and run on debug's own 8086 engine, laid out as the emulator tests
// lay it out (the pattern, the fixture's call frame, a far call from
// 1000:0010), until CS:IP reaches the return address; and once more in a
// debug session, under "g" to a breakpoint on its RETF. It must leave what
// its fixture expects (a QuickBASIC CALL ABSOLUTE fixture or a register and
// memory one), checked by the emulator tests' own code, so the test follows
// the routines and their fixtures as they change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox.h"
#include "cpu/cpu.h"
#include "example_files.h"
#include "fixture.h"
#include "hex_text.h"
#include "isa/assembler.h"
#include "isa/block_assembler.h"
#include "machine.h"
#include "qbasic_call.h"
#include "session/session.h"

namespace emu {
namespace {

namespace fs = std::filesystem;
using hextext::hex4;

// Where SADD(asm$) lies for a QuickBASIC fixture: an odd offset of DGROUP on
// the engine alone; in a session, a multiple of 16, so that the routine can
// be assembled at offset 0 of a segment of its own, as hexweld assembles it.
constexpr uint16_t kSadd = 0x1235;
constexpr uint16_t kSessionSadd = 0x1230;

// The routines, as paths without the .asm.
std::vector<std::string> routinePaths() {
  std::vector<std::string> paths;
  for (const fs::path& dir : {fs::path(EXAMPLES_DIR), fs::path(ROUTINES_DIR)}) {
    for (const std::string& name : asmNames(dir)) paths.push_back((dir / name).string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The source's lines as hexweld sends them (blank and ';' lines left out),
// assembled one after the other from offset 0, as hexweld assembles them
// (jump targets count from the routine's start): the code, the lines, and
// the offset of every RETF.
struct Assembled {
  std::vector<uint8_t> code;
  std::vector<std::string> lines;
  std::vector<uint16_t> retfs;
  // The highest processor level a line .186 or .286 names: the engine's.
  dbg::Level level = dbg::Level::k8086;
};

Assembled assemble(const std::string& source) {
  Assembled out;
  std::vector<dbg::BlockLine> block;
  std::istringstream in(source);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    if (line[first] == '\x1A') break;
    block.push_back({line.substr(first), 0, {}});
  }
  // As debug takes a block from a file under a UTF-8 locale: with every
  // label known, quoted UTF-8 written as CP437.
  dbg::LabelTable labels;
  dbg::assembleBlock(block, 0, labels, std::nullopt, dbg::TextCoding::kUtf8);
  for (const dbg::BlockLine& b : block) {
    const dbg::AssembleResult& r = b.result;
    if (!r.ok) throw std::runtime_error("debug rejects: " + b.text);
    // The mnemonic: the first word after any label.
    std::string text = b.text;
    if (!r.label.empty()) text = text.substr(text.find(':') + 1);
    text = text.substr(std::min(text.size(), text.find_first_not_of(" \t")));
    std::string word = text.substr(0, text.find_first_of(" \t"));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "retf") out.retfs.push_back(b.address);
    out.code.insert(out.code.end(), r.bytes.begin(), r.bytes.end());
    out.lines.push_back(b.text);
    if (const std::optional<dbg::Level> level = dbg::levelOfLine(b.text)) {
      out.level = std::max(out.level, *level);
    }
  }
  return out;
}

// Memory as the emulator tests lay it out: the pattern, the fixture's bytes,
// the code, a HLT at the return address, the words the caller pushes and the
// far return on the stack. Returns SP at entry.
uint16_t layOut(dbg::Memory& memory, const std::vector<uint8_t>& code, const RunSetup& setup) {
  auto bytes = memory.bytes();
  for (uint32_t a = 0; a < kMemorySize; ++a) bytes[a] = patternByte(a);
  for (const auto& w : setup.memory)
    for (size_t k = 0; k < w.bytes.size(); ++k) bytes[(w.address + k) % kMemorySize] = w.bytes[k];
  const CallFrame& frame = setup.frame;
  std::copy(code.begin(), code.end(), bytes.begin() + linear(frame.codeSeg, setup.loadOffset));
  bytes[linear(kReturnSeg, kReturnOff)] = 0xF4;
  uint16_t sp = frame.stackTop;
  auto push = [&](uint16_t word) {
    sp = static_cast<uint16_t>(sp - 2);
    memory.write16(frame.stackSeg, sp, word);
  };
  for (uint16_t word : frame.pushed) push(word);
  push(kReturnSeg);
  push(kReturnOff);
  return sp;
}

const char* const kGeneral[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};

// The registers at entry, as the emulator tests set them.
void setEntry(dbg::Registers& r, const RunSetup& setup, uint16_t sp) {
  Registers regs = entryRegisters();
  for (const auto& [name, value] : setup.registers) regs[name] = value;
  for (int i = 0; i < 8; ++i) {
    if (regs.count(kGeneral[i])) r.r[static_cast<size_t>(i)] = regs[kGeneral[i]];
  }
  r.flags = static_cast<uint16_t>((regs["FLAGS"] & dbg::kFlagsUsed) | dbg::kFlagsFixedOnes);
  r.s[dbg::kSregCS] = setup.frame.codeSeg;
  r.s[dbg::kSregDS] = setup.frame.dataSeg;
  r.s[dbg::kSregES] = setup.frame.dataSeg;
  r.s[dbg::kSregSS] = setup.frame.stackSeg;
  r.r[dbg::kRegSP] = sp;
  r.ip = setup.loadOffset;
}

// What the run left, for checkOutcome.
void collect(Outcome& out, const dbg::Cpu& cpu) {
  const dbg::Registers& r = cpu.regs();
  for (int i = 0; i < 8; ++i) out.registers[kGeneral[i]] = r.r[static_cast<size_t>(i)];
  out.registers["CS"] = r.s[dbg::kSregCS];
  out.registers["DS"] = r.s[dbg::kSregDS];
  out.registers["ES"] = r.s[dbg::kSregES];
  out.registers["SS"] = r.s[dbg::kSregSS];
  out.registers["IP"] = r.ip;
  out.registers["FLAGS"] = r.flags;
  const auto bytes = cpu.memory().bytes();
  out.memory.assign(bytes.begin(), bytes.end());
}

Outcome runOnEngine(const std::vector<uint8_t>& code, const RunSetup& setup, dbg::Level level) {
  dbg::Memory memory;
  Outcome out;
  out.codeSeg = setup.frame.codeSeg;
  out.loadOffset = setup.loadOffset;
  const uint16_t sp = layOut(memory, code, setup);
  const auto bytes = memory.bytes();
  out.initialMemory.assign(bytes.begin(), bytes.end());
  dbg::Cpu cpu(memory);
  cpu.setLevel(level);
  // The fixtures lay out one megabyte and look at no more.
  memory.setLevel(dbg::Level::k8086);
  dbg::Registers& r = cpu.regs();
  setEntry(r, setup, sp);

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
  collect(out, cpu);
  return out;
}

// The routine assembled by debug's "a" at offset 0 of the segment that puts
// it at its place, then "g" from its start to breakpoints on its RETFs, then
// "t" over the RETF, in one debug session.
Outcome runUnderGo(const Assembled& routine, const RunSetup& setup, std::string& transcript) {
  const uint16_t cs = setup.frame.codeSeg;
  if (setup.loadOffset % 16 != 0) throw std::runtime_error("routine not at a paragraph");
  const auto origin = static_cast<uint16_t>(cs + setup.loadOffset / 16);
  std::string script = "a " + hex4(origin) + ":0000\r\n";
  for (const std::string& line : routine.lines) script += line + "\r\n";
  script += "\r\ng =" + hex4(cs) + ":" + hex4(setup.loadOffset);
  for (uint16_t retf : routine.retfs) {
    script += " " + hex4(cs) + ":" + hex4(static_cast<uint16_t>(setup.loadOffset + retf));
  }
  script += "\r\nt\r\nq\r\n";
  std::istringstream in(script);
  std::ostringstream text;
  dbg::Session session(in, text);
  session.setTextCoding(dbg::TextCoding::kUtf8);  // as under a UTF-8 locale
  const uint16_t sp = layOut(session.memory(), {}, setup);
  session.keepMemoryAsLaidOut();
  setEntry(session.cpu().regs(), setup, sp);
  Outcome out;
  out.codeSeg = cs;
  out.loadOffset = setup.loadOffset;
  {
    dbg::Memory before;
    layOut(before, routine.code, setup);
    const auto bytes = before.bytes();
    out.initialMemory.assign(bytes.begin(), bytes.end());
  }
  session.cpu().setPortOut([&](uint16_t port, uint16_t value, bool word) {
    out.portWrites.push_back({port, value, word});
  });
  session.run();
  // A routine's line .186 has the session run at that level; the fixtures
  // lay out one megabyte and look at no more.
  session.memory().setLevel(dbg::Level::k8086);
  transcript = text.str();
  const dbg::Registers& r = session.cpu().regs();
  out.returned = r.s[dbg::kSregCS] == kReturnSeg && r.ip == kReturnOff;
  if (!out.returned) out.stop = "g and t did not reach the far return";
  collect(out, session.cpu());
  return out;
}

// A routine and what its fixture says: the call's setup and the check.
struct Routine {
  Assembled assembled;
  RunSetup setup;
  std::function<std::vector<std::string>(const Outcome&)> check;
};

Routine load(const std::string& path, uint16_t sadd) {
  const std::string fixture = blackbox::fileBytes(path + ".expect");
  const std::string source = blackbox::fileBytes(path + ".asm");
  if (isQbFixture(fixture)) {
    auto f = std::make_shared<QbFixture>(parseQbFixture(fixture));
    auto call = std::make_shared<QbCall>(layoutQbCall(*f, sadd));
    Routine r{assemble(source), call->setup, nullptr};
    const size_t size = r.assembled.code.size();
    r.check = [f, call, size](const Outcome& out) { return checkQbOutcome(*f, *call, out, size); };
    return r;
  }
  auto f = std::make_shared<Fixture>(parseFixture(fixture));
  Routine r{assemble(source), f->setup, nullptr};
  const size_t size = r.assembled.code.size();
  r.check = [f, size](const Outcome& out) { return checkOutcome(*f, out, size); };
  return r;
}

class EngineRoutine : public testing::TestWithParam<std::string> {};

TEST_P(EngineRoutine, RunsToItsReturnAndLeavesWhatTheFixtureExpects) {
  const Routine routine = load(GetParam(), kSadd);
  ASSERT_FALSE(routine.assembled.code.empty());
  const Outcome out = runOnEngine(routine.assembled.code, routine.setup, routine.assembled.level);
  EXPECT_TRUE(out.returned) << out.stop;
  EXPECT_EQ(lines(routine.check(out)), "");
}

// The same in a debug session: "a" assembles it, "g" runs it to a breakpoint
// on its RETF, "t" returns. Routines that read ports are left out: debug's
// ports read FF.
TEST_P(EngineRoutine, UnderGoStopsAtItsRetfWithTheFixturesState) {
  const Routine routine = load(GetParam(), kSessionSadd);
  if (!routine.setup.ports.empty()) GTEST_SKIP() << "reads ports";
  ASSERT_FALSE(routine.assembled.retfs.empty()) << "no RETF";
  std::string transcript;
  const Outcome out = runUnderGo(routine.assembled, routine.setup, transcript);
  EXPECT_TRUE(out.returned) << out.stop << "\n" << transcript;
  // g stopped at a RETF: its instruction line is the last one before "-t".
  const size_t t = transcript.rfind("\r\n-t\r\n");
  ASSERT_NE(t, std::string::npos) << transcript;
  const size_t lineStart = transcript.rfind("\r\n", t - 1) + 2;
  EXPECT_EQ(transcript.substr(lineStart + 24, 4), "RETF") << transcript;
  EXPECT_EQ(lines(routine.check(out)), "");
}

INSTANTIATE_TEST_SUITE_P(Routines, EngineRoutine, testing::ValuesIn(routinePaths()),
                         [](const auto& info) {
                           const fs::path p(info.param);
                           return p.parent_path().filename().string() + "_" + p.filename().string();
                         });

}  // namespace
}  // namespace emu
