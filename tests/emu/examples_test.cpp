// Every routine in tests/routines/ (one or more instruction groups each, with
// data at fixed offsets of their own segments) is run in the emulator twice:
// as assembled by nasm from its twin in tests/routines/nasm/, and as the
// loader that hexweld writes with the project's debug. Both must leave what
// the fixture expects, and the same registers and memory as each other. The
// routines of examples/, called as QuickBASIC calls them, are in
// qbasic_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blackbox.h"
#include "converters.h"
#include "example_files.h"
#include "fixture.h"
#include "hex_text.h"
#include "loader_reader.h"
#include "machine.h"

namespace emu {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = ROUTINES_DIR;
const fs::path kBasicExamples = EXAMPLES_DIR;

std::vector<std::string> exampleNames() { return asmNames(kExamples); }

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) s += hextext::hex2(b);
  return s;
}

std::vector<uint8_t> nasmBytes(const std::string& name) {
  return nasmAssemble(blackbox::fileBytes(kExamples / "nasm" / (name + ".nasm")));
}

std::string hexweldLoader(const std::string& name) {
  return hexweldConvert(name, blackbox::fileBytes(kExamples / (name + ".asm")));
}

class Example : public testing::TestWithParam<std::string> {
 protected:
  Fixture fixture() const {
    return parseFixture(blackbox::fileBytes(kExamples / (GetParam() + ".expect")));
  }
};

TEST_P(Example, TwinAssembledByNasmLeavesWhatTheFixtureExpects) {
  Fixture f = fixture();
  std::vector<uint8_t> code = nasmBytes(GetParam());
  ASSERT_FALSE(code.empty());
  SCOPED_TRACE("nasm bytes: " + hexOf(code));
  Outcome out = runRoutine(code, f.setup);
  EXPECT_EQ(lines(checkOutcome(f, out, code.size())), "");
}

// Under QuickBASIC the routine runs at SADD(asm$), any offset, odd ones too:
// it must leave the same wherever it lands (registers that hold addresses in
// the routine move with it).
TEST_P(Example, TwinRunsWhereverTheCodeLands) {
  Fixture f = fixture();
  std::vector<uint8_t> code = nasmBytes(GetParam());
  ASSERT_FALSE(code.empty());
  for (uint16_t offset : {0x0123, 0x8001}) {
    SCOPED_TRACE("loaded at offset " + std::to_string(offset));
    RunSetup setup = f.setup;
    setup.loadOffset = offset;
    Outcome out = runRoutine(code, setup);
    EXPECT_EQ(lines(checkOutcome(f, out, code.size())), "");
  }
}

TEST_P(Example, LoaderWrittenByHexweldLeavesTheSameAsTheTwin) {
  Fixture f = fixture();
  std::string loader = hexweldLoader(GetParam());
  ASSERT_FALSE(loader.empty());
  std::string digits = loaderDigits(loader);
  EXPECT_TRUE(allHexDigits(digits)) << digits;
  EXPECT_EQ(digits.size() % 2, 0u) << digits;
  std::vector<uint8_t> code = digitsToBytes(digits);
  std::vector<uint8_t> twin = nasmBytes(GetParam());
  SCOPED_TRACE("loader bytes: " + hexOf(code) + "\n  nasm bytes: " + hexOf(twin));
  // The loader carries the routine and the bytes of one more listed
  // instruction after it: debug's memory starts zero-filled, so that is
  // 00 00 (ADD [BX+SI],AL). Both assemblers take the shortest encodings, so
  // the routine itself has nasm's length (the bytes may differ where two
  // encodings are as short, as ADD AX,30 in 05 3000 or 83 C030).
  ASSERT_EQ(code.size(), twin.size() + 2);
  EXPECT_EQ(code[code.size() - 2], 0x00);
  EXPECT_EQ(code[code.size() - 1], 0x00);
  Outcome out = runRoutine(code, f.setup);
  EXPECT_EQ(lines(checkOutcome(f, out, code.size())), "");
  Outcome nasmOut = runRoutine(twin, f.setup);
  EXPECT_EQ(lines(compareOutcomes(out, nasmOut, std::max(code.size(), twin.size()))), "");
}

INSTANTIATE_TEST_SUITE_P(Routines, Example, testing::ValuesIn(exampleNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

// A straight routine of 6,000 lines, near the 32,767 digits that the
// loader's string can hold: its loader must run exactly like nasm's bytes of
// the same routine. It takes many "u" pages of debug's listing and hundreds
// of code lines in the loader.
TEST(LongRoutine, LoaderNearTheStringLimitRunsLikeNasmsBytes) {
  constexpr int kLines = 6000;
  std::string debugSrc = "; long.asm - a generated straight routine\r\n";
  std::string nasmSrc = "bits 16\ncpu 8086\norg 0\n";
  char d[64], n[64];
  for (int k = 0; k < kLines - 1; ++k) {
    unsigned v = (static_cast<unsigned>(k) * 0x9E37u) & 0xFFFF;
    switch (k % 10) {
      case 0:
        std::snprintf(d, sizeof d, "MOV AX,%X", v);
        std::snprintf(n, sizeof n, "mov ax,0x%X", v);
        break;
      case 1:
        std::snprintf(d, sizeof d, "ADD [%X],AX", 0x1000 + (v & 0x7FE));
        std::snprintf(n, sizeof n, "add [0x%X],ax", 0x1000 + (v & 0x7FE));
        break;
      case 2:
        std::snprintf(d, sizeof d, "XOR BX,AX");
        std::snprintf(n, sizeof n, "xor bx,ax");
        break;
      case 3:
        std::snprintf(d, sizeof d, "ROL AX,1");
        std::snprintf(n, sizeof n, "rol ax,1");
        break;
      case 4:
        std::snprintf(d, sizeof d, "ADC DX,BX");
        std::snprintf(n, sizeof n, "adc dx,bx");
        break;
      case 5:
        std::snprintf(d, sizeof d, "INC SI");
        std::snprintf(n, sizeof n, "inc si");
        break;
      case 6:
        std::snprintf(d, sizeof d, "MOV [BX+SI],DL");
        std::snprintf(n, sizeof n, "mov [bx+si],dl");
        break;
      case 7:
        std::snprintf(d, sizeof d, "CMC");
        std::snprintf(n, sizeof n, "cmc");
        break;
      case 8:
        std::snprintf(d, sizeof d, "SBB AX,%X", v & 0x7F);
        std::snprintf(n, sizeof n, "sbb ax,0x%X", v & 0x7F);
        break;
      default:
        std::snprintf(d, sizeof d, "DEC DI");
        std::snprintf(n, sizeof n, "dec di");
        break;
    }
    debugSrc += std::string(d) + "\r\n";
    nasmSrc += std::string(n) + "\n";
  }
  debugSrc += "RETF\r\n";
  nasmSrc += "retf\n";

  std::vector<uint8_t> twin = nasmAssemble(nasmSrc);
  ASSERT_FALSE(twin.empty());
  std::string loader = hexweldConvert("long", debugSrc);
  ASSERT_FALSE(loader.empty());
  std::string digits = loaderDigits(loader);
  EXPECT_TRUE(allHexDigits(digits));
  EXPECT_GT(digits.size(), 20000u);
  EXPECT_LE(digits.size(), 32767u);
  std::vector<uint8_t> code = digitsToBytes(digits);
  EXPECT_GT(code.size(), twin.size());

  Outcome fromLoader = runRoutine(code, {});
  Outcome fromNasm = runRoutine(twin, {});
  EXPECT_TRUE(fromNasm.returned) << fromNasm.stop;
  EXPECT_TRUE(fromLoader.returned) << fromLoader.stop;
  EXPECT_EQ(lines(compareOutcomes(fromLoader, fromNasm, code.size())), "");
  // The routine did write memory, so the comparison had something to compare.
  EXPECT_NE(fromNasm.memory, fromNasm.initialMemory);
}

// The instruction words of the DEBUG sources, upper-cased: the first word of
// every line that is not a comment, and the second after a prefix.
struct SourceWords {
  std::set<std::string> words;
  std::vector<std::string> lines;  // all kept lines, upper-cased
};

SourceWords sourceWords() {
  SourceWords s;
  const std::set<std::string> prefixes = {"REP", "REPE", "REPZ", "REPNE", "REPNZ", "LOCK"};
  std::vector<fs::path> sources;
  for (const auto& name : exampleNames()) sources.push_back(kExamples / (name + ".asm"));
  for (const auto& e : fs::directory_iterator(kBasicExamples))
    if (e.path().extension() == ".asm") sources.push_back(e.path());
  for (const auto& path : sources) {
    std::istringstream in(blackbox::fileBytes(path));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::transform(line.begin(), line.end(), line.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line[first] == ';') continue;
      line = line.substr(first);
      s.lines.push_back(line);
      std::istringstream words(line);
      std::string w;
      words >> w;
      s.words.insert(w);
      if (prefixes.count(w) && words >> w) s.words.insert(w);
    }
  }
  return s;
}

TEST(ExampleSet, EveryExampleHasTwinFixtureHeaderAndReadmeEntry) {
  std::vector<std::string> names = exampleNames();
  EXPECT_GE(names.size(), 6u);
  std::string readme = blackbox::fileBytes(kExamples / "README.md");
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(name, lower);
    EXPECT_TRUE(fs::exists(kExamples / "nasm" / (name + ".nasm")));
    EXPECT_TRUE(fs::exists(kExamples / (name + ".expect")));
    std::string source = blackbox::fileBytes(kExamples / (name + ".asm"));
    EXPECT_TRUE(source.starts_with("; " + name + ".asm")) << "header comment line";
    // DOS text files, as they would be kept beside a QuickBASIC program.
    size_t bareLf = 0;
    for (size_t k = 0; k < source.size(); ++k)
      if (source[k] == '\n' && (k == 0 || source[k - 1] != '\r')) ++bareLf;
    EXPECT_EQ(bareLf, 0u) << "lines must end in CR LF";
    EXPECT_TRUE(source.ends_with("\r\n"));
    EXPECT_NE(readme.find(name + ".asm"), std::string::npos);
    Fixture f = parseFixture(blackbox::fileBytes(kExamples / (name + ".expect")));
    EXPECT_FALSE(f.after.empty() && f.afterMemory.empty()) << "the fixture checks nothing";
  }
}

TEST(ExampleSet, CoversEveryInstructionGroupOfThe8086) {
  SourceWords s = sourceWords();
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"data movement",
       {"MOV", "XCHG", "LEA", "LDS", "LES", "PUSH", "POP", "PUSHF", "POPF", "LAHF", "SAHF", "CBW",
        "CWD"}},
      {"arithmetic", {"ADD", "ADC", "SUB", "SBB", "INC", "DEC", "NEG", "CMP"}},
      {"logic", {"AND", "OR", "XOR", "NOT", "TEST"}},
      {"shifts and rotates", {"SHL", "SAL", "SHR", "SAR", "ROL", "ROR", "RCL", "RCR"}},
      {"multiplication and division", {"MUL", "IMUL", "DIV", "IDIV"}},
      {"string instructions",
       {"MOVSB", "MOVSW", "CMPSB", "SCASB", "LODSB", "LODSW", "STOSB", "STOSW"}},
      {"repeat prefixes", {"REP", "REPE", "REPZ", "REPNE", "REPNZ"}},
      {"jumps", {"JMP", "JE", "JNE", "JA", "JB", "JG", "JL", "JO", "JS"}},
      {"loops", {"LOOP", "LOOPE", "LOOPNE", "JCXZ"}},
      {"calls and returns", {"CALL", "RET", "RETF"}},
      {"BCD adjustments", {"DAA", "DAS", "AAA", "AAS", "AAM", "AAD"}},
      {"flag instructions", {"CLC", "STC", "CMC", "CLD", "STD", "CLI", "STI"}},
      {"table lookup", {"XLAT"}},
      {"input and output", {"IN", "OUT"}},
      {"data", {"DB", "DW"}},
  };
  for (const auto& [group, words] : groups)
    for (const auto& w : words) EXPECT_TRUE(s.words.count(w)) << group << ": no " << w;
  auto anyLine = [&](auto pred) { return std::any_of(s.lines.begin(), s.lines.end(), pred); };
  EXPECT_TRUE(anyLine([](const std::string& l) { return l == "ES:"; }))
      << "a segment override alone on a line";
  EXPECT_TRUE(anyLine([](const std::string& l) { return l.find("ES:[") != std::string::npos; }))
      << "a segment override inside the operand";
  EXPECT_TRUE(anyLine([](const std::string& l) { return l.ends_with(",CL"); })) << "a shift by CL";
  EXPECT_TRUE(anyLine([](const std::string& l) {
    return l.starts_with("RE") && l.find(' ') != std::string::npos;
  })) << "a repeat prefix on the instruction's line";
  EXPECT_TRUE(anyLine([](const std::string& l) {
    return l == "REP" || l == "REPZ" || l == "REPNZ" || l == "REPE" || l == "REPNE";
  })) << "a repeat prefix alone on a line";
}

}  // namespace
}  // namespace emu
