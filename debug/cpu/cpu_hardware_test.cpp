// The engine against tests captured from a real 8086 (testdata/sst) and a
// real 80286 in real mode (testdata/sst286, the engine at level 286; see
// their LICENSEs): each test runs one instruction from a known state and
// lists the registers and memory the chip left. Every test of an opcode the
// vectors' metadata calls normal must pass; of the undocumented, alias,
// undefined and coprocessor opcodes at least 99%. Failures are listed by
// opcode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/test_json.h"
#include "hex_text.h"
#include "isa/decoder.h"

namespace dbg {
namespace {

namespace fs = std::filesystem;
using hextext::hex4;
using testjson::Value;

// A sample of one chip's tests and the level the engine runs them at.
struct Sample {
  fs::path dir;
  Level level;
};
const Sample k8086{fs::path(DEBUG_TESTDATA_DIR) / "sst", Level::k8086};
const Sample k286{fs::path(DEBUG_TESTDATA_DIR) / "sst286", Level::k286};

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
  // A test that raised or ran an interrupt: the interrupt, and where the
  // FLAGS word it pushed is (its undefined flags masked too); else -1.
  int exception = -1;
  uint32_t flagAddress = 0;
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

std::vector<OpcodeFile> loadAll(const Sample& sample) {
  const Value meta =
      testjson::parse(testjson::readGzipFile((sample.dir / "metadata.json").string()));
  const Value& opcodes = meta.at("opcodes");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(sample.dir)) {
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
      if (sample.level != Level::k8086) {
        // A real-mode 80286 holds no FLAGS bits 12-15; the rig's random
        // ones never reach the chip. Its tests end when the chip fetches
        // the HALT after the instruction (or at a jump's target): the
        // engine stands at that HALT, one before the final IP, except for
        // HLT itself.
        test.initial.flags &= 0x0FFF;
      }
      test.final = test.initial;
      readRegs(t.at("final").at("regs"), test.final);
      if (sample.level != Level::k8086 && !file.key.starts_with("F4")) --test.final.ip;
      test.initialRam = readRam(t.at("initial").at("ram"));
      test.finalRam = readRam(t.at("final").at("ram"));
      if (const Value* e = t.find("exception")) {
        // The pushed FLAGS word is at the final SS:SP+4 (the metadata's
        // address is rounded down to even).
        test.exception = static_cast<int>(e->at("number").integer());
        test.flagAddress = (uint32_t{test.final.s[kSregSS]} << 4) +
                           static_cast<uint16_t>(test.final.r[kRegSP] + 4);
      }
      file.tests.push_back(std::move(test));
    }
    out.push_back(std::move(file));
  }
  return out;
}

const std::vector<OpcodeFile>& allFiles(const Sample& sample = k8086) {
  if (sample.level == Level::k8086) {
    static const std::vector<OpcodeFile> files = loadAll(sample);
    return files;
  }
  static const std::vector<OpcodeFile> files = loadAll(sample);
  return files;
}

// Runs one test; empty when the engine did what the chip did, else what differs.
std::string runTest(Memory& memory, const HardwareTest& test, Level level) {
  const uint16_t flagsMask = test.flagsMask;
  for (const auto& [address, value] : test.initialRam) memory.write8(address, value);
  Cpu cpu(memory);
  cpu.setLevel(level);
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
    // The pushed FLAGS word's undefined flags are as undefined as FLAGS'.
    uint8_t mask = 0xFF;
    if (test.exception >= 0 && address == test.flagAddress) mask = flagsMask & 0xFF;
    if (test.exception >= 0 && address == test.flagAddress + 1) mask = flagsMask >> 8;
    if ((memory.read8(address) & mask) != (value & mask)) {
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

std::map<std::string, Tally> runAll(const Sample& sample) {
  Memory memory;
  memory.setLevel(sample.level);
  std::map<std::string, Tally> byStatus;
  // Per opcode key: failures, tests, the first failure.
  std::map<std::string, std::tuple<int, int, std::string>> byKey;
  for (const OpcodeFile& file : allFiles(sample)) {
    for (const HardwareTest& test : file.tests) {
      Tally& tally = byStatus[test.status == "normal" ? "normal" : "other"];
      const std::string diff = runTest(memory, test, sample.level);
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

const std::map<std::string, Tally>& results(const Sample& sample = k8086) {
  if (sample.level == Level::k8086) {
    static const std::map<std::string, Tally> r = runAll(sample);
    return r;
  }
  static const std::map<std::string, Tally> r = runAll(sample);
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
// item of the instruction's length (prefixes it splits off included): on the
// 80286 at level 286, leaving out the encodings the chip refuses (#UD).
std::string listingFailures(const Sample& sample) {
  Memory memory;
  memory.setLevel(sample.level);
  std::string failures;
  for (const OpcodeFile& file : allFiles(sample)) {
    for (const HardwareTest& test : file.tests) {
      if (test.status != "normal" || test.exception == 6) continue;
      const uint16_t cs = test.initial.s[kSregCS];
      // Instructions that run past FFFF are named from other bytes; leave them out.
      if (test.initial.ip + test.bytes.size() > 0x10000) continue;
      for (size_t i = 0; i < test.bytes.size(); ++i) {
        memory.write8(cs, static_cast<uint16_t>(test.initial.ip + i), test.bytes[i]);
      }
      // The bytes are the instruction and the HALT after it.
      const int expected =
          static_cast<int>(test.bytes.size()) - (sample.level == Level::k8086 ? 0 : 1);
      int length = 0;
      for (;;) {
        const auto at = static_cast<uint16_t>(test.initial.ip + length);
        Instruction item = decode(CodeBytes::inMemory(memory.bytes(), cs, at), at,
                                  Decoding::kListing, sample.level);
        length += item.length;
        if (item.kind != ItemKind::kPrefixes) {
          if (item.kind != ItemKind::kInstruction) length = -1;
          break;
        }
      }
      if (length != expected) {
        failures += file.key + " " + test.name + ": " + std::to_string(length) + "\n";
      }
      for (size_t i = 0; i < test.bytes.size(); ++i) {
        memory.write8(cs, static_cast<uint16_t>(test.initial.ip + i), 0);
      }
    }
  }
  return failures;
}

TEST(CpuHardware, TheListingTakesEachDocumentedInstructionWhole) {
  EXPECT_EQ(listingFailures(k8086), "");
}

TEST(CpuHardware286, TheSampleIsComplete) {
  // Every file of the sample loaded, each with its hundred tests.
  EXPECT_EQ(allFiles(k286).size(), 325u);
  for (const OpcodeFile& file : allFiles(k286)) EXPECT_EQ(file.tests.size(), 100u) << file.key;
}

TEST(CpuHardware286, EveryTestOfADocumentedOpcodePasses) {
  const Tally& tally = results(k286).at("normal");
  std::printf("80286 normal: %s", report(tally).c_str());
  EXPECT_EQ(tally.passed, tally.total) << report(tally);
}

TEST(CpuHardware286, UndocumentedAliasUndefinedAndCoprocessorOpcodesPass99Percent) {
  const Tally& tally = results(k286).at("other");
  std::printf("80286 alias, undocumented, undefined, fpu: %s", report(tally).c_str());
  EXPECT_GE(tally.passed * 100, tally.total * 99) << report(tally);
}

TEST(CpuHardware286, TheListingTakesEachDocumentedInstructionWhole) {
  EXPECT_EQ(listingFailures(k286), "");
}

}  // namespace
}  // namespace dbg
