// Random routines, written in both syntaxes from one choice of instruction
// and operands, with forward jumps of every kind: the loader that hexweld
// writes with debug must run exactly as nasm's bytes do. This reaches operand
// forms, registers and jump mnemonics that the examples do not name one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "converters.h"
#include "fixture.h"
#include "loader_reader.h"
#include "machine.h"

namespace emu {
namespace {

// One instruction in both syntaxes. A jump holds only its mnemonic (and
// SHORT or NEAR): its target is the line `ahead` lines further on, an offset
// for debug and a label for nasm.
struct Line {
  std::string debug;
  std::string nasm;
  int ahead = 0;
};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  Line next() {
    switch (pick(14)) {
      case 12:
      case 13:
        return jump();
      case 0:
      case 1:
        return alu();
      case 2:
        return mov();
      case 3:
        return test();
      case 4:
        return xchg();
      case 5:
        return unary();
      case 6:
        return shift();
      case 7:
        return multiply();
      case 8:
        return lea();
      case 9:
        return alone();
      case 10:
        return string();
      default:
        return overridden();
    }
  }

 private:
  unsigned pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng_); }

  template <size_t N>
  const char* oneOf(const char* const (&names)[N]) {
    return names[pick(N)];
  }

  static std::string hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
  }

  // Registers an instruction may change: never SP or BP, so that the stack
  // and the far return stay whole.
  const char* dest16() { return oneOf({"AX", "BX", "CX", "DX", "SI", "DI"}); }
  const char* src16() { return oneOf({"AX", "BX", "CX", "DX", "SI", "DI", "BP", "SP"}); }
  const char* reg8() { return oneOf({"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"}); }

  // A memory operand in both syntaxes. Written operands use the data segment
  // only (no BP base), so no write reaches the return address.
  std::pair<std::string, std::string> memory(bool written) {
    static const char* const kBases[] = {"BX+SI", "BX+DI", "SI",    "DI",
                                         "BX",    "BP+SI", "BP+DI", "BP"};
    unsigned form = pick(10);
    if (form == 0) {
      std::string a = hex(pick(0x10000));
      return {"[" + a + "]", "[0x" + a + "]"};
    }
    std::string base = kBases[pick(written ? 5 : 8)];
    std::string lower = base;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    switch (pick(base == "BP" ? 2 : 3)) {
      case 0: {  // 8-bit displacement, either sign
        unsigned d = 1 + pick(0x7F);
        const char* sign = pick(2) ? "+" : "-";
        return {"[" + base + sign + hex(d) + "]", "[" + lower + sign + "0x" + hex(d) + "]"};
      }
      case 1: {  // 16-bit displacement
        unsigned d = 0x80 + pick(0xFF00);
        return {"[" + base + "+" + hex(d) + "]", "[" + lower + "+0x" + hex(d) + "]"};
      }
      default:
        return {"[" + base + "]", "[" + lower + "]"};
    }
  }

  std::string imm(bool word) {
    switch (pick(3)) {
      case 0:
        return hex(pick(0x80));  // fits a sign-extended byte
      case 1:
        return hex(word ? 0xFF80 + pick(0x80) : 0x80 + pick(0x80));  // negative
      default:
        return hex(pick(word ? 0x10000 : 0x100));
    }
  }

  static Line both(const std::string& mnemonic, const std::string& debugOps,
                   const std::string& nasmOps) {
    std::string m = mnemonic;
    for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {mnemonic + (debugOps.empty() ? "" : " " + debugOps),
            m + (nasmOps.empty() ? "" : " " + nasmOps)};
  }

  // Two operands where the second may be a register, memory or immediate.
  Line twoOperands(const char* mnemonic, bool immediates) {
    unsigned form = pick(immediates ? 8 : 6);
    bool word = pick(2);
    auto reg = [&] { return std::string(word ? dest16() : reg8()); };
    auto src = [&] { return std::string(word ? src16() : reg8()); };
    const char* size = word ? "WORD" : "BYTE";
    const char* nsize = word ? "word" : "byte";
    // DEBUG assembles OR, AND and XOR with a word immediate in the 81 form
    // (a 16-bit immediate), where nasm would take the shorter 83 form.
    const std::string logic = mnemonic;
    const std::string nimm =
        word && (logic == "OR" || logic == "AND" || logic == "XOR") ? "strict word 0x" : "0x";
    switch (form) {
      case 0:
      case 1: {
        std::string d = reg(), s = src();
        return both(mnemonic, d + "," + s, d + "," + s);
      }
      case 2: {
        auto [dm, nm] = memory(false);
        std::string d = reg();
        return both(mnemonic, d + "," + dm, d + "," + nm);
      }
      case 3: {
        auto [dm, nm] = memory(true);
        std::string s = src();
        return both(mnemonic, dm + "," + s, nm + "," + s);
      }
      case 4:
      case 5: {
        std::string d = reg();
        std::string i = imm(word);
        if (!immediates) return both(mnemonic, d + "," + reg(), d + "," + reg());
        return both(mnemonic, d + "," + i, d + "," + nimm + i);
      }
      default: {
        auto [dm, nm] = memory(true);
        std::string i = imm(word);
        return both(mnemonic, std::string(size) + " PTR " + dm + "," + i,
                    std::string(nsize) + " " + nm + "," + nimm + i);
      }
    }
  }

  Line alu() {
    return twoOperands(oneOf({"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"}), true);
  }
  Line mov() {
    if (pick(6) == 0) {  // a segment register read into a register or memory
      const char* seg = oneOf({"CS", "DS", "ES", "SS"});
      if (pick(2)) {
        std::string d = dest16();
        return both("MOV", d + "," + seg, d + "," + seg);
      }
      auto [dm, nm] = memory(true);
      return both("MOV", dm + "," + seg, nm + "," + seg);
    }
    return twoOperands("MOV", true);
  }
  Line test() { return twoOperands("TEST", true); }
  Line xchg() {
    if (pick(2)) {
      bool word = pick(2);
      std::string a = word ? dest16() : reg8(), b = word ? dest16() : reg8();
      return both("XCHG", a + "," + b, a + "," + b);
    }
    auto [dm, nm] = memory(true);
    std::string r = pick(2) ? dest16() : reg8();
    return both("XCHG", r + "," + dm, r + "," + nm);
  }
  Line unary() {
    const char* m = oneOf({"INC", "DEC", "NEG", "NOT"});
    switch (pick(3)) {
      case 0: {
        std::string r = dest16();
        return both(m, r, r);
      }
      case 1: {
        std::string r = reg8();
        return both(m, r, r);
      }
      default: {
        auto [dm, nm] = memory(true);
        bool word = pick(2);
        return both(m, std::string(word ? "WORD PTR " : "BYTE PTR ") + dm,
                    std::string(word ? "word " : "byte ") + nm);
      }
    }
  }
  Line shift() {
    const char* m = oneOf({"ROL", "ROR", "RCL", "RCR", "SHL", "SAL", "SHR", "SAR"});
    std::string count = pick(2) ? "1" : "CL";
    if (pick(2)) {
      std::string r = pick(2) ? dest16() : reg8();
      return both(m, r + "," + count, r + "," + count);
    }
    auto [dm, nm] = memory(true);
    bool word = pick(2);
    return both(m, std::string(word ? "WORD PTR " : "BYTE PTR ") + dm + "," + count,
                std::string(word ? "word " : "byte ") + nm + "," + count);
  }
  Line multiply() {
    const char* m = oneOf({"MUL", "IMUL"});
    if (pick(2)) {
      std::string r = pick(2) ? src16() : reg8();
      return both(m, r, r);
    }
    auto [dm, nm] = memory(false);
    bool word = pick(2);
    return both(m, std::string(word ? "WORD PTR " : "BYTE PTR ") + dm,
                std::string(word ? "word " : "byte ") + nm);
  }
  Line lea() {
    auto [dm, nm] = memory(false);
    std::string r = dest16();
    return both("LEA", r + "," + dm, r + "," + nm);
  }
  Line alone() {
    const char* m = oneOf({"CBW", "CWD", "LAHF", "SAHF", "CLC", "STC", "CMC", "DAA", "DAS", "AAA",
                           "AAS", "AAM", "AAD", "XLAT", "CLD", "STD", "NOP"});
    std::string n = m == std::string("XLAT") ? "xlatb" : "";
    Line l = both(m, "", "");
    if (!n.empty()) l.nasm = n;
    return l;
  }
  Line string() {
    return both(oneOf({"LODSB", "LODSW", "STOSB", "STOSW", "MOVSB", "MOVSW", "CMPSB", "CMPSW",
                       "SCASB", "SCASW"}),
                "", "");
  }
  // A read through a segment override, inside the operand or on a line of
  // its own before the instruction (here one line each way: the prefix line
  // is an instruction line of its own in debug's listing).
  Line overridden() {
    const char* seg = oneOf({"ES", "SS", "DS"});
    std::string s = seg;
    std::string ls = s == "ES" ? "es" : s == "SS" ? "ss" : "ds";
    if (pick(2)) return {s + ":", ls};
    auto [dm, nm] = memory(false);
    std::string r = pick(2) ? dest16() : reg8();
    return {"MOV " + r + "," + s + ":" + dm, "mov " + r + ",[" + ls + ":" + nm.substr(1)};
  }

  // Forward only, a few lines on, so every routine ends; conditional jumps
  // and loops stay within their reach.
  Line jump() {
    static const char* const kConditional[] = {
        "JO",  "JNO", "JB",   "JNAE", "JC",   "JNB",   "JAE",   "JNC",    "JE",
        "JZ",  "JNE", "JNZ",  "JBE",  "JNA",  "JA",    "JNBE",  "JS",     "JNS",
        "JP",  "JPE", "JNP",  "JPO",  "JL",   "JNGE",  "JGE",   "JNL",    "JLE",
        "JNG", "JG",  "JNLE", "JCXZ", "LOOP", "LOOPE", "LOOPZ", "LOOPNE", "LOOPNZ"};
    int ahead = 1 + static_cast<int>(pick(8));
    switch (pick(6)) {
      case 0:
        return {"JMP", "jmp", ahead};
      case 1:
        return {"JMP SHORT", "jmp short", ahead};
      case 2:
        return {"JMP NEAR", "jmp near", ahead};
      default: {
        Line l = both(oneOf(kConditional), "", "");
        l.ahead = ahead;
        return l;
      }
    }
  }

  std::mt19937 rng_;
};

// The address of every line of a nasm listing that holds code, by line number.
std::map<int, unsigned> listingAddresses(const std::string& listing) {
  std::map<int, unsigned> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int number;
    std::string address;
    if (!(fields >> number >> address) || address.size() != 8 ||
        address.find_first_not_of("0123456789ABCDEF") != std::string::npos || out.count(number))
      continue;
    out[number] = static_cast<unsigned>(std::stoul(address, nullptr, 16));
  }
  return out;
}

class RandomRoutine : public testing::TestWithParam<unsigned> {};

TEST_P(RandomRoutine, LoaderRunsAsNasmsBytesDo) {
  constexpr int kLines = 1500;
  Generator gen(GetParam());
  std::vector<Line> body;
  for (int k = 0; k < kLines; ++k) body.push_back(gen.next());
  // nasm first, with a label on every line; its listing gives the offsets
  // that debug's jumps name. Line k of the body is line k + 4 of the source.
  constexpr int kFirstLine = 4;
  std::string nasmSrc = "bits 16\ncpu 8086\norg 0\n";
  for (int k = 0; k < kLines; ++k) {
    const Line& l = body[k];
    nasmSrc += 'L';
    nasmSrc += std::to_string(k);
    nasmSrc += ": ";
    nasmSrc += l.nasm;
    if (l.ahead) {
      nasmSrc += " L";
      nasmSrc += std::to_string(std::min(k + l.ahead, kLines));
    }
    nasmSrc += "\n";
  }
  nasmSrc += "L" + std::to_string(kLines) + ": retf\n";
  std::string listing;
  std::vector<uint8_t> twin = nasmAssemble(nasmSrc, &listing);
  ASSERT_FALSE(twin.empty()) << nasmSrc;
  std::map<int, unsigned> address = listingAddresses(listing);
  ASSERT_EQ(address.size(), static_cast<size_t>(kLines + 1)) << listing;

  std::string debugSrc = "; random.asm - a generated routine with forward jumps\r\n";
  int jumps = 0;
  for (int k = 0; k < kLines; ++k) {
    const Line& l = body[k];
    debugSrc += l.debug;
    if (l.ahead) {
      char target[8];
      std::snprintf(target, sizeof target, " %04X",
                    address.at(kFirstLine + std::min(k + l.ahead, kLines)));
      debugSrc += target;
      ++jumps;
    }
    debugSrc += "\r\n";
  }
  debugSrc += "RETF\r\n";
  EXPECT_GT(jumps, 50);
  std::string loader = hexweldConvert("random", debugSrc);
  ASSERT_FALSE(loader.empty());
  std::vector<uint8_t> code = digitsToBytes(loaderDigits(loader));
  // Both assemblers pick the shortest encodings; then the extra listed 00 00.
  EXPECT_EQ(code.size(), twin.size() + 2);
  Outcome fromLoader = runRoutine(code, {});
  Outcome fromNasm = runRoutine(twin, {});
  ASSERT_TRUE(fromNasm.returned) << fromNasm.stop;
  std::string problems;
  for (const auto& p : compareOutcomes(fromLoader, fromNasm, std::max(code.size(), twin.size())))
    problems += p + "\n";
  EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomRoutine, testing::Values(1u, 2u, 3u, 4u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                           return "Seed" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace emu
