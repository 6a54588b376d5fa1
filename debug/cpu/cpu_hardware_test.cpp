// The engine against tests captured from a real 8086 (testdata/sst, see its
// LICENSE): each test runs one instruction from a known state and lists the
// registers and memory the chip left. Every test of an opcode the vectors'
// metadata calls normal must pass; of the undocumented, alias, undefined and
// coprocessor opcodes at least 99%. Failures are listed by opcode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cpu/cpu.h"
#include "isa/decoder.h"
#include "hex_text.h"
#include "cpu/test_json.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hextext::hex4;
using testjson::Value;

const fs::path kDir = fs::path(DEBUG_TESTDATA_DIR) / "sst";

struct HardwareTest {
  std::string name;
  std::string key;  // the opcode, and its reg field where the metadata tells them apart
  std::string status;
  uint16_t flagsMask = 0xFFFF;
  std::vector<uint8_t> bytes;
  Registers initial;
  Registers final;
  std::vector<std::pair<uint32_t, uint8_t>> initialRam;
  std::vector<std::pair<uint32_t, uint8_t>> finalRam;
};

struct OpcodeFile {
  std::string key;  // "80.0", "F6.7", "27"
  std::vector<HardwareTest> tests;
};

// The ModRM byte's reg field of a test's instruction, after its prefixes.
int regField(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && ((bytes[i] & 0xE7) == 0x26 || (bytes[i] & 0xFC) == 0xF0)) ++i;
  return i + 1 < bytes.size() ? (bytes[i + 1] >> 3) & 7 : 0;
}

constexpr const char* kRegNames[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
constexpr const char* kSregJsonNames[4] = {"es", "cs", "ss", "ds"};

void readRegs(const Value& regs, Registers& out) {
  for (int i = 0; i < 8; ++i) {
    if (const Value* v = regs.find(kRegNames[i])) out.r[i] = static_cast<uint16_t>(v->integer());
  }
  for (int i = 0; i < 4; ++i) {
    if (const Value* v = regs.find(kSregJsonNames[i])) {
      out.s[i] = static_cast<uint16_t>(v->integer());
    }
  }
  if (const Value* v = regs.find("ip")) out.ip = static_cast<uint16_t>(v->integer());
  if (const Value* v = regs.find("flags")) out.flags = static_cast<uint16_t>(v->integer());
}

std::vector<std::pair<uint32_t, uint8_t>> readRam(const Value& ram) {
  std::vector<std::pair<uint32_t, uint8_t>> out;
  for (const Value& cell : ram.items) {
    out.emplace_back(static_cast<uint32_t>(cell.items.at(0).integer()),
                     static_cast<uint8_t>(cell.items.at(1).integer()));
  }
  return out;
}

std::vector<OpcodeFile> loadAll() {
  const Value meta = testjson::parse(testjson::readGzipFile((kDir / "metadata.json").string()));
  const Value& opcodes = meta.at("opcodes");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kDir)) {
    if (entry.path().string().ends_with(".json.gz")) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<OpcodeFile> out;
  for (const fs::path& path : files) {
    OpcodeFile file;
    std::string stem = path.filename().string();
    file.key = stem.substr(0, stem.size() - std::string(".json.gz").size());
    const Value& opcode = opcodes.at(file.key.substr(0, 2));
    const Value tests = testjson::parse(testjson::readGzipFile(path.string()));
    for (const Value& t : tests.items) {
      HardwareTest test;
      test.name = t.at("name").text;
      for (const Value& b : t.at("bytes").items)
        test.bytes.push_back(static_cast<uint8_t>(b.integer()));
      // Group opcodes have a status per reg field; some files hold all of them.
      test.key = file.key;
      const Value* info = &opcode;
      if (const Value* regs = opcode.find("reg")) {
        if (file.key.size() == 2) test.key.append(".").append(std::to_string(regField(test.bytes)));
        info = &regs->at(test.key.substr(3));
      }
      test.status = info->at("status").text;
      if (const Value* mask = info->find("flags-mask")) {
        test.flagsMask = static_cast<uint16_t>(mask->integer());
      }
      readRegs(t.at("initial").at("regs"), test.initial);
      test.final = test.initial;
      readRegs(t.at("final").at("regs"), test.final);
      test.initialRam = readRam(t.at("initial").at("ram"));
      test.finalRam = readRam(t.at("final").at("ram"));
      file.tests.push_back(std::move(test));
    }
    out.push_back(std::move(file));
  }
  return out;
}

const std::vector<OpcodeFile>& allFiles() {
  static const std::vector<OpcodeFile> files = loadAll();
  return files;
}

// Runs one test; empty when the engine did what the chip did, else what differs.
std::string runTest(Memory& memory, const HardwareTest& test) {
  const uint16_t flagsMask = test.flagsMask;
  for (const auto& [address, value] : test.initialRam) memory.write8(address, value);
  Cpu cpu(memory);
  cpu.regs() = test.initial;
  cpu.stepWhole();
  std::string diff;
  const Registers& got = cpu.regs();
  for (int i = 0; i < 8; ++i) {
    if (got.r[i] != test.final.r[i]) {
      diff +=
          std::string(" ") + kRegNames[i] + "=" + hex4(got.r[i]) + " want " + hex4(test.final.r[i]);
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (got.s[i] != test.final.s[i]) {
      diff += std::string(" ") + kSregJsonNames[i] + "=" + hex4(got.s[i]) + " want " +
              hex4(test.final.s[i]);
    }
  }
  if (got.ip != test.final.ip) diff += " ip=" + hex4(got.ip) + " want " + hex4(test.final.ip);
  if ((got.flags & flagsMask) != (test.final.flags & flagsMask)) {
    diff += " flags=" + hex4(got.flags) + " want " + hex4(test.final.flags);
  }
  for (const auto& [address, value] : test.finalRam) {
    if (memory.read8(address) != value) {
      diff += " [" + std::to_string(address) + "]=" + hex4(memory.read8(address)) + " want " +
              hex4(value);
    }
  }
  // Leave the memory zero for the next test.
  for (const auto& [address, value] : test.initialRam) memory.write8(address, 0);
  for (const auto& [address, value] : test.finalRam) memory.write8(address, 0);
  return diff;
}

struct Tally {
  int passed = 0;
  int total = 0;
  std::map<std::string, std::string> failures;  // opcode key: count and first failure
};

std::map<std::string, Tally> runAll() {
  Memory memory;
  std::map<std::string, Tally> byStatus;
  // Per opcode key: failures, tests, the first failure.
  std::map<std::string, std::tuple<int, int, std::string>> byKey;
  for (const OpcodeFile& file : allFiles()) {
    for (const HardwareTest& test : file.tests) {
      Tally& tally = byStatus[test.status == "normal" ? "normal" : "other"];
      const std::string diff = runTest(memory, test);
      auto& [failed, total, first] = byKey[test.key];
      ++total;
      ++tally.total;
      if (diff.empty()) {
        ++tally.passed;
        continue;
      }
      if (failed++ == 0) first = test.name + ":" + diff;
      tally.failures[test.key] = test.status + ", " + std::to_string(failed) + " of " +
                                 std::to_string(total) + "+ fail, first " + first;
    }
  }
  return byStatus;
}

const std::map<std::string, Tally>& results() {
  static const std::map<std::string, Tally> r = runAll();
  return r;
}

std::string report(const Tally& tally) {
  std::string out = std::to_string(tally.passed) + " of " + std::to_string(tally.total) + " pass\n";
  for (const auto& [key, text] : tally.failures) out += "  " + key + ": " + text + "\n";
  return out;
}

TEST(CpuHardware, TheSampleIsComplete) {
  // Every file of the sample loaded, each with its hundred tests.
  EXPECT_EQ(allFiles().size(), 322u);
  for (const OpcodeFile& file : allFiles()) EXPECT_EQ(file.tests.size(), 100u) << file.key;
}

TEST(CpuHardware, EveryTestOfADocumentedOpcodePasses) {
  const Tally& tally = results().at("normal");
  std::printf("normal: %s", report(tally).c_str());
  EXPECT_EQ(tally.passed, tally.total) << report(tally);
}

TEST(CpuHardware, UndocumentedAliasUndefinedAndCoprocessorOpcodesPass99Percent) {
  const Tally& tally = results().at("other");
  std::printf("alias, undocumented, undefined, fpu: %s", report(tally).c_str());
  EXPECT_GE(tally.passed * 100, tally.total * 99) << report(tally);
}

// The disassembler lists each documented instruction of the vectors as one
// item of the instruction's length (prefixes it splits off included).
TEST(CpuHardware, TheListingTakesEachDocumentedInstructionWhole) {
  Memory memory;
  std::string failures;
  for (const OpcodeFile& file : allFiles()) {
    for (const HardwareTest& test : file.tests) {
      if (test.status != "normal") continue;
      const uint16_t cs = test.initial.s[kSregCS];
      // Instructions that run past FFFF are named from other bytes; leave them out.
      if (test.initial.ip + test.bytes.size() > 0x10000) continue;
      for (size_t i = 0; i < test.bytes.size(); ++i) {
        memory.write8(cs, static_cast<uint16_t>(test.initial.ip + i), test.bytes[i]);
      }
      int length = 0;
      for (;;) {
        const auto at = static_cast<uint16_t>(test.initial.ip + length);
        Instruction item = decode(CodeBytes::inMemory(memory.bytes(), cs, at), at);
        length += item.length;
        if (item.kind != ItemKind::kPrefixes) {
          if (item.kind != ItemKind::kInstruction) length = -1;
          break;
        }
      }
      if (length != static_cast<int>(test.bytes.size())) {
        failures += file.key + " " + test.name + ": " + std::to_string(length) + "\n";
      }
      for (size_t i = 0; i < test.bytes.size(); ++i) {
        memory.write8(cs, static_cast<uint16_t>(test.initial.ip + i), 0);
      }
    }
  }
  EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace dbg
