#include "canon.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "common/mnemonics.h"
#include "trim.h"

namespace difftest {
namespace {

using testtext::trim;

enum class Syntax { kDebug, kObjdump };

const std::set<std::string> kRegisters = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh",
                                          "ax", "cx", "dx", "bx", "sp", "bp", "si", "di",
                                          "es", "cs", "ss", "ds", "fs", "gs"};
const std::set<std::string> kSegments = {"es", "cs", "ss", "ds"};
const std::set<std::string> kShifts = {"rol", "ror", "rcl", "rcr", "shl", "shr", "sar", "sal"};
const std::set<std::string> kStringOps = {"movs", "cmps", "stos", "lods", "scas", "ins", "outs"};

const std::map<std::string, std::string> kAliases = {
    {"jz", "je"},         {"jnz", "jne"}, {"jc", "jb"},      {"jnae", "jb"},    {"jnb", "jae"},
    {"jnc", "jae"},       {"jna", "jbe"}, {"jnbe", "ja"},    {"jpe", "jp"},     {"jpo", "jnp"},
    {"jnge", "jl"},       {"jnl", "jge"}, {"jng", "jle"},    {"jnle", "jg"},    {"loopz", "loope"},
    {"loopnz", "loopne"}, {"sal", "shl"}, {"fwait", "wait"}, {"xlatb", "xlat"}, {"retn", "ret"},
    {"pause", "nop"},
};

// Prefix words as either tool writes them; an empty value is dropped (objdump's
// names for F2 and 3E in front of branches).
const std::map<std::string, std::string> kPrefixWords = {
    {"lock", "lock"},   {"rep", "repz"},  {"repz", "repz"}, {"repe", "repz"}, {"repnz", "repnz"},
    {"repne", "repnz"}, {"es", "es"},     {"cs", "cs"},     {"ss", "ss"},     {"ds", "ds"},
    {"es:", "es"},      {"cs:", "cs"},    {"ss:", "ss"},    {"ds:", "ds"},    {"bnd", ""},
    {"notrack", ""},    {"xacquire", ""}, {"xrelease", ""},
};

std::string hexValue(long value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(value) & 0xFFFF);
  return buf;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

// A number in the tool's notation, optionally signed: DEBUG writes bare hex,
// objdump 0x-hex (and a bare decimal 1 for shift counts).
std::optional<long> parseNumber(std::string s, Syntax syntax) {
  long sign = 1;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    if (s[0] == '-') sign = -1;
    s = s.substr(1);
  }
  if (s.empty()) return std::nullopt;
  int base = 16;
  if (syntax == Syntax::kObjdump) {
    if (startsWith(s, "0x")) {
      s = s.substr(2);
    } else {
      base = 10;
    }
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (base == 16 ? !std::isxdigit(static_cast<unsigned char>(c))
                   : !std::isdigit(static_cast<unsigned char>(c)))
      return std::nullopt;
  return sign * std::stol(s, nullptr, base);
}

struct Operand {
  std::string text;
  std::string size;  // "byte", "word", "dword", other objdump sizes, or ""
  bool far = false;
  bool memory = false;
  bool number = false;
  long value = 0;
};

struct Parsed {
  std::vector<std::string> prefixes;
  std::string mnemonic;
  std::vector<Operand> operands;
};

// [bx+si+0x1a], [bp+0x0], [0x100]: registers in written order, then one
// displacement reduced to 16 bits, present whenever one was written.
std::string canonMemory(const std::string& inner, Syntax syntax) {
  std::vector<std::string> regs;
  long disp = 0;
  bool hasDisp = false;
  size_t i = 0;
  while (i < inner.size()) {
    size_t j = inner.find_first_of("+-", i + 1);
    std::string term = trim(inner.substr(i, j == std::string::npos ? std::string::npos : j - i));
    i = j == std::string::npos ? inner.size() : j;
    std::string bare = term;
    if (!bare.empty() && bare[0] == '+') bare = trim(bare.substr(1));
    if (kRegisters.count(bare)) {
      regs.push_back(bare);
    } else if (auto v = parseNumber(term, syntax)) {
      disp += *v;
      hasDisp = true;
    } else {
      regs.push_back(term);  // unknown: keep, so the comparison shows it
    }
  }
  std::string out = "[";
  for (size_t k = 0; k < regs.size(); ++k) out += (k ? "+" : "") + regs[k];
  if (hasDisp) out += (regs.empty() ? "" : "+") + hexValue(disp);
  return out + "]";
}

Operand canonOperand(std::string op, Syntax syntax, std::vector<std::string>* prefixes) {
  Operand out;
  for (bool stripped = true; stripped;) {
    stripped = false;
    static const std::pair<const char*, const char*> kWords[] = {
        {"byte ptr ", "byte"},   {"word ptr ", "word"},   {"dword ptr ", "dword"},
        {"qword ptr ", "qword"}, {"tbyte ptr ", "tbyte"}, {"far ptr ", "far"},
        {"far ", "far"},         {"near ptr ", ""},       {"near ", ""},
        {"short ", ""}};
    for (const auto& [word, size] : kWords) {
      if (!startsWith(op, word)) continue;
      op = trim(op.substr(std::string(word).size()));
      if (std::string(size) == "far") {
        out.far = true;
      } else if (*size) {
        out.size = size;
      }
      stripped = true;
    }
  }
  auto takeSegment = [&](std::string& s) {
    if (s.size() > 3 && s[2] == ':' && kSegments.count(s.substr(0, 2))) {
      prefixes->push_back(s.substr(0, 2));
      s = trim(s.substr(3));
      return true;
    }
    return false;
  };
  bool segmented = takeSegment(op);
  if (segmented && !op.empty() && op[0] != '[') op = "[" + op + "]";  // objdump's ds:0x100
  if (!op.empty() && op[0] == '[' && op.back() == ']') {
    std::string inner = trim(op.substr(1, op.size() - 2));
    takeSegment(inner);  // [es:bx]
    out.text = canonMemory(inner, syntax);
    out.memory = true;
    return out;
  }
  size_t colon = op.find(':');
  if (colon != std::string::npos) {
    auto seg = parseNumber(op.substr(0, colon), syntax);
    auto off = parseNumber(op.substr(colon + 1), syntax);
    if (seg && off) {
      out.text = hexValue(*seg) + ":" + hexValue(*off);
      return out;
    }
  }
  if (!kRegisters.count(op)) {
    if (auto v = parseNumber(op, syntax)) {
      out.number = true;
      out.value = *v;
      out.text = hexValue(*v);
      return out;
    }
  }
  out.text = op;
  return out;
}

Parsed parse(const std::string& text, Syntax syntax) {
  Parsed p;
  std::string s = lower(text);
  std::replace(s.begin(), s.end(), '\t', ' ');
  s = trim(s);
  while (!s.empty()) {
    size_t sp = s.find(' ');
    std::string word = s.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim(s.substr(sp));
    auto it = kPrefixWords.find(word);
    if (it != kPrefixWords.end()) {
      if (!it->second.empty()) p.prefixes.push_back(it->second);
      s = rest;
      continue;
    }
    p.mnemonic = word;
    s = rest;
    break;
  }
  if (auto it = kAliases.find(p.mnemonic); it != kAliases.end()) p.mnemonic = it->second;
  if (p.mnemonic == "db" || p.mnemonic == "dw") {  // strings may hold commas: keep as written
    p.operands.push_back(Operand{s, "", false, false, false, 0});
    return p;
  }
  size_t i = 0;
  while (!s.empty() && i <= s.size()) {
    size_t j = s.find(',', i);
    std::string op = trim(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    p.operands.push_back(canonOperand(op, syntax, &p.prefixes));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return p;
}

bool isBranch(const std::string& m) {
  return m == "jmp" || m == "call" || m == "jcxz" || startsWith(m, "loop") ||
         (m.size() >= 2 && m[0] == 'j');
}

std::string render(Parsed p, uint16_t origin, Syntax syntax) {
  const std::string& m = p.mnemonic;
  if (kStringOps.count(m) && !p.operands.empty()) {
    std::string size;
    for (const auto& op : p.operands) size = op.size.empty() ? size : op.size;
    p.mnemonic += size == "byte" ? "b" : "w";
    p.operands.clear();
  }
  if (m == "xlat") p.operands.clear();
  if (m == "int3") {
    p.mnemonic = "int";
    p.operands = {Operand{"0x3", "", false, false, true, 3}};
  }
  if ((m == "aam" || m == "aad") && p.operands.size() == 1 && p.operands[0].number &&
      p.operands[0].value == 10)
    p.operands.clear();
  if (m == "esc" && p.operands.size() == 2) {
    // The register form names r/m by its number; DEBUG may print either size.
    static const std::map<std::string, int> kIndex = {
        {"al", 0}, {"cl", 1}, {"dl", 2}, {"bl", 3}, {"ah", 4}, {"ch", 5}, {"dh", 6}, {"bh", 7},
        {"ax", 0}, {"cx", 1}, {"dx", 2}, {"bx", 3}, {"sp", 4}, {"bp", 5}, {"si", 6}, {"di", 7}};
    if (auto it = kIndex.find(p.operands[1].text); it != kIndex.end())
      p.operands[1].text = "r" + std::to_string(it->second);
    p.operands[1].size.clear();
  }
  bool branch = isBranch(p.mnemonic);
  bool sizedReg = false;
  for (size_t k = 0; k < p.operands.size(); ++k) {
    const Operand& op = p.operands[k];
    bool count = kShifts.count(p.mnemonic) && k == 1;
    if (kRegisters.count(op.text) && !count) sizedReg = true;
  }
  std::vector<std::string> ops;
  for (auto& op : p.operands) {
    if (branch && syntax == Syntax::kObjdump && op.number) op.text = hexValue(op.value + origin);
    if (branch && op.memory && op.size == "dword") op.far = true;
    std::string text = op.text;
    if (op.memory) {
      if (branch && op.far) {
        text = "far " + text;
      } else if (!branch && p.mnemonic != "push" && p.mnemonic != "pop" && !op.size.empty() &&
                 (!sizedReg || syntax == Syntax::kDebug)) {
        // objdump names a size on every memory operand; DEBUG only where no
        // register gives it, so one it names beside a register stays and differs.
        text = op.size + " ptr " + text;
      }
    }
    ops.push_back(text);
  }
  bool immediate = std::any_of(p.operands.begin(), p.operands.end(),
                               [](const Operand& op) { return op.number; });
  if (p.mnemonic == "xchg" && ops == std::vector<std::string>{"ax", "ax"}) {
    p.mnemonic = "nop";  // 90 is XCHG AX,AX; 87 C0 says the same at more length
    ops.clear();
  }
  if (p.mnemonic == "xchg" || (p.mnemonic == "test" && !immediate))
    std::sort(ops.begin(), ops.end());
  std::sort(p.prefixes.begin(), p.prefixes.end());
  std::string out;
  for (const auto& w : p.prefixes) out += (out.empty() ? "" : " ") + w;
  if (!p.mnemonic.empty()) out += (out.empty() ? "" : " ") + p.mnemonic;
  for (size_t k = 0; k < ops.size(); ++k) out += (k ? "," : " ") + ops[k];
  return out;
}

std::vector<std::string> prefixNames(const Bytes& bytes, size_t count) {
  static const std::map<uint8_t, std::string> kNames = {
      {0x26, "es"},   {0x2E, "cs"},    {0x36, "ss"},  {0x3E, "ds"},
      {0xF0, "lock"}, {0xF2, "repnz"}, {0xF3, "repz"}};
  std::vector<std::string> names;
  for (size_t i = 0; i < count; ++i)
    if (auto it = kNames.find(bytes[i]); it != kNames.end()) names.push_back(it->second);
  return names;
}

// ESC n,r/m from the bytes: n is the low three opcode bits and the reg field.
std::string canonEsc(const Bytes& bytes, size_t at) {
  Parsed p;
  p.prefixes = prefixNames(bytes, at);
  p.mnemonic = "esc";
  uint8_t modrm = at + 1 < bytes.size() ? bytes[at + 1] : 0;
  int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  auto byteAt = [&](size_t i) -> long { return i < bytes.size() ? bytes[i] : 0; };
  std::string operand;
  if (mod == 3) {
    operand = "r" + std::to_string(rm);
  } else if (mod == 0 && rm == 6) {
    operand = "[" + hexValue(byteAt(at + 2) | byteAt(at + 3) << 8) + "]";
  } else {
    static const char* kBase[] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
    operand = std::string("[") + kBase[rm];
    if (mod == 1) operand += "+" + hexValue(static_cast<int8_t>(byteAt(at + 2)));
    if (mod == 2) operand += "+" + hexValue(byteAt(at + 2) | byteAt(at + 3) << 8);
    operand += "]";
  }
  p.operands = {Operand{hexValue(((bytes[at] & 7) << 3) | reg), "", false, false, true, 0},
                Operand{operand, "", false, false, false, 0}};
  return render(p, 0, Syntax::kDebug);
}

// The 8087 as DEBUG names it, from objdump's text: the no-wait names objdump
// uses for FSTSW and the others (no WAIT goes before them), no size on the
// control and status words, FCOMPP with its ST(1). The 8087's alias register
// encodings, which objdump does not name, as the instruction DEBUG lists;
// anything the 8087 lacks (objdump's (bad), later coprocessors' instructions)
// as ESC from the bytes.
std::string canonFpu(const Insn& insn, size_t at) {
  static const std::map<std::string, std::string> kNoWait = {
      {"fnstenv", "fstenv"}, {"fnstcw", "fstcw"}, {"fnsave", "fsave"}, {"fnstsw", "fstsw"},
      {"fninit", "finit"},   {"fnclex", "fclex"}, {"fneni", "feni"},   {"fndisi", "fdisi"}};
  std::string text = insn.text;
  for (const char* note : {"(8087 only)", "(287 only)"}) {
    if (size_t n = text.find(note); n != std::string::npos) text.erase(n, std::string(note).size());
  }
  Parsed p = parse(text, Syntax::kObjdump);
  if (auto it = kNoWait.find(p.mnemonic); it != kNoWait.end()) p.mnemonic = it->second;
  const Bytes& b = insn.bytes;
  const uint8_t modrm = at + 1 < b.size() ? b[at + 1] : 0;
  const int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
  if (!mnemonics::contains(mnemonics::k8087, p.mnemonic) && mod == 3) {
    static const std::map<std::pair<int, int>, std::string> kAliasRows = {
        {{0xD9, 3}, "fstp"}, {{0xDC, 2}, "fcom"},  {{0xDC, 3}, "fcomp"},
        {{0xDD, 1}, "fxch"}, {{0xDE, 2}, "fcomp"}, {{0xDF, 0}, "ffree"},
        {{0xDF, 1}, "fxch"}, {{0xDF, 2}, "fst"},   {{0xDF, 3}, "fstp"}};
    auto alias = kAliasRows.find({b[at], reg});
    if (alias == kAliasRows.end()) return canonEsc(b, at);
    p = Parsed{};
    p.mnemonic = alias->second;
    p.operands = {Operand{"st(" + std::to_string(rm) + ")", "", false, false, false, 0}};
  } else if (!mnemonics::contains(mnemonics::k8087, p.mnemonic)) {
    return canonEsc(b, at);
  }
  if (p.mnemonic == "fldcw" || p.mnemonic == "fstcw" || p.mnemonic == "fstsw") {
    for (Operand& op : p.operands) op.size.clear();
  }
  if (p.mnemonic == "fcompp") {
    p.operands = {Operand{"st(1)", "", false, false, false, 0}};
  }
  p.prefixes = prefixNames(b, at);
  return render(p, 0, Syntax::kObjdump);
}

}  // namespace

bool isPrefixByte(uint8_t b) {
  return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

size_t prefixCount(const Bytes& bytes) {
  size_t k = 0;
  while (k < bytes.size() && isPrefixByte(bytes[k])) ++k;
  return k;
}

// DEBUG's listing marks an encoding longer than the shortest with LONG
// before the long part (INC LONG AX, [BX+LONG 0005]); objdump's text says
// nothing of it, and the instruction is the same.
static std::string withoutLongMarks(std::string text) {
  for (size_t at; (at = lower(text).find("long ")) != std::string::npos;) text.erase(at, 5);
  return text;
}

std::string canonDebug(const std::string& text) {
  return render(parse(withoutLongMarks(text), Syntax::kDebug), 0, Syntax::kDebug);
}

std::string canonObjdump(const Insn& insn, uint16_t origin) {
  size_t k = prefixCount(insn.bytes);
  if (k < insn.bytes.size() && insn.bytes[k] >= 0xD8 && insn.bytes[k] <= 0xDF)
    return canonFpu(insn, k);
  Parsed p;
  if (k < insn.bytes.size() && insn.bytes[k] == 0x0F) {
    // POP CS, which the 8086 runs; objdump reads 0F as a longer opcode.
    p.mnemonic = "pop";
    p.operands = {Operand{"cs", "", false, false, false, 0}};
  } else {
    p = parse(insn.text, Syntax::kObjdump);
  }
  if (startsWith(p.mnemonic, "(bad)")) return "(bad)";
  const uint8_t op = k < insn.bytes.size() ? insn.bytes[k] : 0;
  if ((op == 0x8C || op == 0x8E) && k + 1 < insn.bytes.size()) {
    // The 8086 reads segment registers 4 to 7 as 0 to 3; objdump names 386 ones.
    static const char* kSegNames[] = {"es", "cs", "ss", "ds"};
    const char* seg = kSegNames[(insn.bytes[k + 1] >> 3) & 3];
    for (Operand& operand : p.operands) {
      if (operand.text == "fs" || operand.text == "gs" || operand.text == "?") operand.text = seg;
    }
  }
  p.prefixes = prefixNames(insn.bytes, k);
  return render(p, origin, Syntax::kObjdump);
}

}  // namespace difftest
