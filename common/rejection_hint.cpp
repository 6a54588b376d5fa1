#include "common/rejection_hint.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/ascii.h"
#include "common/cp437.h"
#include "common/mnemonics.h"
#include "common/utf8.h"

namespace hints {

namespace {

// A word of the line (letters, digits, "_", "?", "@", "$"), lower-cased, with
// its 0-based column in the line.
struct Word {
  std::string text;
  long start;
  long end() const { return start + static_cast<long>(text.size()); }
};

// The line cut into what the rules look at.
struct Line {
  std::string mnemonic;          // lower-case; prefixes before it skipped
  long mnemonicStart = -1;       // column of the mnemonic, -1 when there is none
  std::string operands;          // lower-case, after the mnemonic, comment cut off
  long operandsStart = 0;        // column of operands[0]
  std::vector<Word> words;       // the words of the operands, outside quotes
  std::vector<std::string> ops;  // the operands, split at commas, trimmed
};

char lower(char c) { return ascii::lower(c); }

std::string upperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii::upper(c);
  return out;
}

bool isWordChar(char c) {
  return ascii::isLetter(c) || ascii::isDigit(c) || c == '_' || c == '?' || c == '@' || c == '$';
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

bool isLabelChar(char c) {
  return ascii::isLetter(c) || ascii::isDigit(c) || c == '_' || c == '?' || c == '@' || c == '.' ||
         c == '$';
}

bool isHexDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), ascii::isHexDigit);
}

bool isDecimalDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), ascii::isDigit);
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), word) != set.end();
}

bool isPrefix(std::string_view word) {
  return isOneOf(word, {"rep", "repe", "repz", "repne", "repnz", "lock",
                        "es:", "cs:", "ss:", "ds:", "wait", "fwait"});
}

bool isRegister(std::string_view w) {
  return isOneOf(w, {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh", "ax", "cx",
                     "dx", "bx", "sp", "bp", "si", "di", "es", "cs", "ss", "ds"});
}

bool isSegmentRegister(std::string_view w) { return isOneOf(w, {"es", "cs", "ss", "ds"}); }

bool isByteRegister(std::string_view w) {
  return isOneOf(w, {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"});
}

bool isSizeWord(std::string_view w) {
  return isOneOf(w, {"ptr", "byte", "word", "dword", "qword", "tbyte", "far", "near", "short"});
}

bool isShortJump(std::string_view m) {
  return isOneOf(m, {"ja",  "jae",  "jb",   "jbe",  "jc",   "je",    "jg",    "jge",    "jl",
                     "jle", "jna",  "jnae", "jnb",  "jnbe", "jnc",   "jne",   "jng",    "jnge",
                     "jnl", "jnle", "jno",  "jnp",  "jns",  "jnz",   "jo",    "jp",     "jpe",
                     "jpo", "js",   "jz",   "jcxz", "loop", "loope", "loopz", "loopne", "loopnz"});
}

bool isConditionalJump(std::string_view m) {
  return isShortJump(m) && !m.starts_with("loop") && m != "jcxz";
}

bool isJump(std::string_view m) { return isShortJump(m) || m == "jmp" || m == "call"; }

// The conditional jump taken when `m` is not: JZ and JNZ, JPE and JPO.
std::string oppositeJump(std::string_view m) {
  if (m == "jpe") return "jpo";
  if (m == "jpo") return "jpe";
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
  // "literal" + std::string.
  std::string opposite(m.starts_with("jn") ? "j" : "jn");
  opposite.append(m.substr(m.starts_with("jn") ? 2 : 1));
  return opposite;
}

bool isKnownMnemonic(std::string_view m) {
  // Besides the instruction set's names: the data lines, and the string
  // instructions without their size letter, which other assemblers take.
  return mnemonics::contains(mnemonics::k8086, m) || mnemonics::contains(mnemonics::k8087, m) ||
         mnemonics::contains(mnemonics::k8087NoWait, m) ||
         isOneOf(m, {"db", "dw", "cmps", "lods", "movs", "scas", "stos"}) || isShortJump(m) ||
         isPrefix(m);
}

// The first processor that has an instruction the 8086 lacks.
std::optional<std::string_view> laterProcessorOf(std::string_view m) {
  struct Entry {
    std::string_view processor;
    std::initializer_list<std::string_view> mnemonics;
  };
  // The 80186's own (mnemonics::k80186, and INS and OUTS by their other
  // assemblers' names) debug takes after a line .186.
  if (mnemonics::contains(mnemonics::k80186, m) || m == "ins" || m == "outs") return "an 80186";
  static const Entry kTable[] = {
      {"an 80286",
       {"arpl", "clts", "lar", "lgdt", "lidt", "lldt", "lmsw", "lsl", "ltr", "sgdt", "sidt", "sldt",
        "smsw", "str", "verr", "verw"}},
      {"an 80386",
       {"pushad", "popad", "pushfd", "popfd", "movsx", "movzx", "bsf",   "bsr",   "bt",
        "btc",    "btr",   "bts",    "cdq",   "cwde",  "lfs",   "lgs",   "lss",   "shld",
        "shrd",   "jecxz", "iretd",  "cmpsd", "lodsd", "movsd", "scasd", "stosd", "insd",
        "outsd",  "seta",  "setae",  "setb",  "setbe", "setc",  "sete",  "setg",  "setge",
        "setl",   "setle", "setna",  "setnb", "setnc", "setne", "setng", "setnl", "setno",
        "setnp",  "setns", "setnz",  "seto",  "setp",  "setpe", "setpo", "sets",  "setz"}},
      {"an 80486", {"bswap", "cmpxchg", "xadd", "invd", "wbinvd", "invlpg"}},
      {"a Pentium", {"cpuid", "rdtsc", "cmpxchg8b", "rdmsr", "wrmsr"}},
  };
  for (const Entry& e : kTable)
    if (std::find(e.mnemonics.begin(), e.mnemonics.end(), m) != e.mnemonics.end())
      return e.processor;
  return std::nullopt;
}

bool isLaterRegister(std::string_view w) {
  return isOneOf(w, {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp", "esp", "fs", "gs", "cr0",
                     "cr2", "cr3", "dr0", "dr7"});
}

// The size and distance words that DEBUG takes, which no label can be named.
bool isSizeOrDistanceWord(std::string_view w) {
  if (isSizeWord(w) || isOneOf(w, {"long", "by", "wo", "dw", "qw", "tb"})) return true;
  return w.size() > 3 && w.ends_with("ptr") && isSizeWord(w.substr(0, w.size() - 3));
}

Line parse(std::string_view text) {
  Line line;
  // The comment is no part of the instruction.
  std::size_t end = text.size();
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quote) {
      if (text[i] == quote) quote = 0;
    } else if (text[i] == '\'' || text[i] == '"') {
      quote = text[i];
    } else if (text[i] == ';') {
      end = i;
      break;
    }
  }
  std::size_t pos = 0;
  for (;;) {
    while (pos < end && isSpace(text[pos])) ++pos;
    std::size_t stop = pos;
    while (stop < end && !isSpace(text[stop])) ++stop;
    if (stop == pos) return line;
    std::string word;
    for (std::size_t i = pos; i < stop; ++i) word += lower(text[i]);
    if (isPrefix(word) && stop < end) {
      pos = stop;
      continue;
    }
    // A label the line defines stands before the mnemonic.
    if (const std::string label = definedLabel(text.substr(pos, stop - pos)); !label.empty()) {
      pos += label.size() + 1;
      continue;
    }
    line.mnemonic = word;
    line.mnemonicStart = static_cast<long>(pos);
    pos = stop;
    break;
  }
  while (pos < end && isSpace(text[pos])) ++pos;
  line.operandsStart = static_cast<long>(pos);
  for (std::size_t i = pos; i < end; ++i) line.operands += lower(text[i]);
  while (!line.operands.empty() && isSpace(line.operands.back())) line.operands.pop_back();

  quote = 0;
  std::string op;
  int depth = 0;
  for (std::size_t i = 0; i <= line.operands.size(); ++i) {
    const char c = i < line.operands.size() ? line.operands[i] : ',';
    if (quote) {
      if (c == quote) quote = 0;
      op += c;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ',' && depth <= 0) {
      std::size_t a = op.find_first_not_of(" \t");
      std::size_t b = op.find_last_not_of(" \t");
      line.ops.push_back(a == std::string::npos ? std::string() : op.substr(a, b - a + 1));
      op.clear();
      continue;
    }
    op += c;
  }
  if (line.ops.size() == 1 && line.ops[0].empty()) line.ops.clear();

  quote = 0;
  for (std::size_t i = 0; i < line.operands.size();) {
    const char c = line.operands[i];
    if (quote) {
      if (c == quote) quote = 0;
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
      ++i;
    } else if (isWordChar(c)) {
      std::size_t j = i;
      while (j < line.operands.size() && isWordChar(line.operands[j])) ++j;
      line.words.push_back(
          {line.operands.substr(i, j - i), line.operandsStart + static_cast<long>(i)});
      i = j;
    } else {
      ++i;
    }
  }
  return line;
}

bool startsWithDigit(std::string_view w) { return !w.empty() && ascii::isDigit(w.front()); }

// A word that reads as a number, or a mistyped one: all hexadecimal digits
// (no register name is), or starting with a digit.
bool isNumber(std::string_view w) { return isHexDigits(w) || startsWithDigit(w); }

// The value of a number word: hexadecimal digits, H after them allowed, four
// digits at most; nothing for any other word.
std::optional<unsigned long> hexValueOf(std::string_view w) {
  if (w.size() >= 2 && w.back() == 'h') w.remove_suffix(1);
  if (!isHexDigits(w) || w.size() > 4) return std::nullopt;
  return std::stoul(std::string(w), nullptr, 16);
}

// True when a number too large as hexadecimal would fit `limit` read as
// decimal, as a number typed in decimal would: the decimal hint names that.
bool fitsAsDecimal(std::string_view w, unsigned long limit) {
  return isDecimalDigits(w) && w.size() <= 9 && std::stoul(std::string(w)) <= limit;
}

// Why `w` (lower case) cannot name a label, or nothing when it can: the
// words the debugger reads as something else. A mnemonic that is hex digits
// too (ADD, DEC) is named as the mnemonic.
std::optional<std::string> refusedLabelReason(std::string_view w) {
  const std::string n = upperText(w);
  if (isRegister(w) || w == "st") return "it is the register " + n;
  if (isKnownMnemonic(w)) return "it is the mnemonic " + n;
  if (hexValueOf(w) || isHexDigits(w)) return "it reads as the hex number " + n;
  if (startsWithDigit(w)) return "it starts with a digit";
  if (isSizeOrDistanceWord(w)) return "it is a size or distance word";
  return std::nullopt;
}

std::string hex4(unsigned long value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04lX", value & 0xFFFF);
  return buffer;
}

std::string hexOf(unsigned long value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%lX", value);
  return buffer;
}

std::string hex2(unsigned value) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
  return buffer;
}

// A character's code as Unicode writes it: four hex digits at least.
std::string unicodeCode(char32_t c) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, "%04lX", static_cast<unsigned long>(c));
  return buffer;
}

std::optional<std::string> zeroXHint(const Line& line) {
  for (const Word& w : line.words) {
    if (w.text.size() > 2 && w.text.starts_with("0x"))
      return "Hint: numbers are hexadecimal and take no 0x: write " + upperText(w.text.substr(2)) +
             ", not 0x" + upperText(w.text.substr(2));
  }
  return std::nullopt;
}

// What the hint for an 80186 instruction says: a line .186 lets debug take it.
constexpr std::string_view kAllow186 = "needs .186 (a line .186 before it lets debug take it)";

// The levels a line may name.
constexpr std::string_view kLevels = "the levels debug takes are .8086, .186 and .286";

std::optional<std::string> laterProcessorHint(const Line& line, Level level) {
  const std::string m = upperText(line.mnemonic);
  // At .186 and .286 debug takes the 80186's additions: a line of them was
  // rejected for another fault, which the later rules name.
  const bool has186 = level != Level::k8086;
  if (auto processor = laterProcessorOf(line.mnemonic)) {
    if (*processor == "an 80186") {
      if (has186) return std::nullopt;
      return "Hint: " + m + " " + std::string(kAllow186) + "; the 8086 lacks it";
    }
    if (!has186)
      return "Hint: " + m + " needs " + std::string(*processor) +
             "; DEBUG assembles 8086 instructions only";
    if (*processor == "an 80286")
      return "Hint: " + m + " is a protected-mode instruction of the 80286 (" +
             (line.mnemonic == "arpl" ? "opcode 63" : "the 0F group") +
             "), which debug takes at no level";
    return "Hint: " + m + " needs " + std::string(*processor) + "; " + std::string(kLevels);
  }
  for (const Word& w : line.words) {
    if (isLaterRegister(w.text))
      return "Hint: " + upperText(w.text) + " needs an 80386; the 8086 has 16-bit registers only";
  }
  const bool numberLast = !line.ops.empty() && isHexDigits(line.ops.back());
  if (!has186 && isOneOf(line.mnemonic, {"shl", "shr", "sal", "sar", "rol", "ror", "rcl", "rcr"}) &&
      line.ops.size() == 2 && numberLast &&
      line.ops[1].find_first_not_of('0') != std::string::npos &&
      line.ops[1].substr(line.ops[1].find_first_not_of('0')) != "1") {
    const std::string shift = m + " " + upperText(line.ops[0]);
    const std::string count = upperText(line.ops[1]);
    return "Hint: " + shift + "," + count + " " + std::string(kAllow186) +
           "; on the 8086: MOV CL," + count + " then " + shift + ",CL";
  }
  if (!has186 && line.mnemonic == "imul" && line.ops.size() == 3)
    return "Hint: IMUL of three operands " + std::string(kAllow186) + "; the 8086's takes one";
  if (line.mnemonic == "imul" && line.ops.size() == 2 && numberLast) {
    const std::string reg = upperText(line.ops[0]);
    const std::string three = "IMUL " + reg + "," + reg + "," + upperText(line.ops[1]);
    if (has186)
      return "Hint: IMUL " + reg + "," + upperText(line.ops[1]) + " is " + three +
             ": write its three operands";
    return "Hint: IMUL " + reg + "," + upperText(line.ops[1]) + " is " + three + ", which " +
           std::string(kAllow186) + "; the 8086's IMUL takes one operand";
  }
  if (line.mnemonic == "imul" && line.ops.size() == 2) {
    if (has186)
      return "Hint: IMUL of two operands needs an 80386; at .186 IMUL takes one operand, or three "
             "with a number last (IMUL AX,BX,3)";
    return "Hint: IMUL of two operands needs an 80386; the 8086's takes one";
  }
  if (!has186 && line.mnemonic == "push" && line.ops.size() == 1 && numberLast)
    return "Hint: PUSH of a number " + std::string(kAllow186) + "; on the 8086 push a register";
  return std::nullopt;
}

bool stoppedInMnemonic(const Line& line, StopPlace stop) {
  const long end = line.mnemonicStart + static_cast<long>(line.mnemonic.size());
  return stop.column < 0 || stop.column <= end;
}

bool isJmpShort(const Line& line) {
  return line.mnemonic == "jmp" && !line.words.empty() && line.words[0].text == "short";
}

// How far a short jump reaches, and what reaches further.
std::string shortJumpReach(const Line& line) {
  const bool jmpShort = isJmpShort(line);
  std::string reach =
      upperText(jmpShort ? "jmp short" : line.mnemonic) + " reaches 128 bytes back or 127 on";
  if (isConditionalJump(line.mnemonic))
    reach += "; " + upperText(oppositeJump(line.mnemonic)) + " over a JMP reaches any offset";
  else if (jmpShort)
    reach += "; JMP alone reaches any offset";
  else
    reach += " from the next instruction";
  return reach;
}

// A label the line defines, where the debugger stopped in it.
std::optional<std::string> labelDefinitionHint(std::string_view text, StopPlace stop,
                                               const RoutineFacts& routine) {
  const std::string name = definedLabel(text);
  if (name.empty()) return std::nullopt;
  const long start = static_cast<long>(text.find_first_not_of(" \t"));
  // Stopped in the name or at its ":".
  if (stop.column > start + static_cast<long>(name.size()) + 1) return std::nullopt;
  std::string lowerName;
  for (char c : name) lowerName += lower(c);
  if (auto why = refusedLabelReason(lowerName))
    return "Hint: " + name + " cannot be a label: " + *why;
  if (routine.label) {
    const LabelDefinition first = routine.label(name);
    if (first.defined && first.taken && (routine.line == 0 || first.line < routine.line))
      return "Hint: " + name + " cannot be a label here: it is defined already " +
             (first.line != 0 ? "on line " + std::to_string(first.line)
                              : "at " + hex4(static_cast<unsigned long>(first.offset)));
  }
  return "Hint: " + name + " is a label; the real DEBUG takes no labels";
}

// A jump or call to a name: one that cannot be a label, one the routine does
// not define, or one a short jump does not reach.
std::optional<std::string> jumpTargetHint(const Line& line, StopPlace stop,
                                          const RoutineFacts& routine) {
  if (!isJump(line.mnemonic) || line.operands.find('[') != std::string::npos) return std::nullopt;
  // One target that is not a register: a number or a name.
  std::vector<const Word*> target;
  for (const Word& w : line.words)
    if (!isSizeWord(w.text)) target.push_back(&w);
  if (target.size() != 1 || isRegister(target[0]->text)) return std::nullopt;
  const std::string& t = target[0]->text;
  const std::string name = upperText(t);
  const LabelDefinition definition = routine.label ? routine.label(name) : LabelDefinition{};
  const bool defined = definition.defined;
  if (const std::optional<std::string> why = refusedLabelReason(t)) {
    // A number is a target of its own, unless the routine meant it as a label.
    if (isNumber(t) && !defined) return std::nullopt;
    return "Hint: " + name + " cannot be a label: " + *why;
  }
  if (!defined)
    return "Hint: " + name + " is no label defined in the routine; the real DEBUG takes no labels";
  if (!definition.taken && definition.line != 0)
    return "Hint: " + name + " is no label defined in the routine: its line " +
           std::to_string(definition.line) + " was rejected";
  if (!isShortJump(line.mnemonic) && !isJmpShort(line)) return std::nullopt;
  if (definition.offset < 0 || stop.offset < 0)
    return "Hint: " + name + " is too far: " + shortJumpReach(line);
  // From the end of the jump's two bytes, which a label after it stands
  // without: a rejected line takes none. Offsets wrap at the end of the
  // 64 KiB segment.
  const long end =
      routine.line != 0 && definition.line > routine.line ? stop.offset : stop.offset + 2;
  const long distance = static_cast<int16_t>(static_cast<uint16_t>(definition.offset - end));
  if (distance >= -128 && distance <= 127) return std::nullopt;
  return "Hint: " + name + " is too far, " + std::to_string(distance < 0 ? -distance : distance) +
         (distance < 0 ? " bytes back: " : " bytes on: ") + shortJumpReach(line);
}

std::optional<std::string> mnemonicHint(const Line& line, StopPlace stop) {
  if (line.mnemonicStart < 0) return std::nullopt;
  // The 80186's own are known: at .186 their lines are rejected for another
  // fault, and at 8086 the later-processor hint names them first.
  if (!isKnownMnemonic(line.mnemonic) && laterProcessorOf(line.mnemonic) != "an 80186" &&
      stoppedInMnemonic(line, stop)) {
    // A line such as .386 names a processor level debug does not have.
    if (line.mnemonic.size() > 1 && line.mnemonic[0] == '.' && ascii::isDigit(line.mnemonic[1]))
      return "Hint: " + upperText(line.mnemonic) + " is no processor level; " +
             std::string(kLevels);
    return "Hint: DEBUG knows no instruction " + upperText(line.mnemonic);
  }
  return std::nullopt;
}

std::optional<std::string> shortJumpHint(const Line& line, StopPlace stop) {
  const bool jmpShort = isJmpShort(line);
  if (!isShortJump(line.mnemonic) && !jmpShort) return std::nullopt;
  if (line.words.size() != (jmpShort ? 2u : 1u)) return std::nullopt;
  const Word& target = line.words.back();
  if (!isHexDigits(target.text) || target.text.size() > 4) return std::nullopt;
  if (stop.offset >= 0) {
    const long distance = std::stol(target.text, nullptr, 16) - (stop.offset + 2);
    if (distance >= -128 && distance <= 127) return std::nullopt;
  }
  return "Hint: " + shortJumpReach(line);
}

// The instructions of a destination and a source, both register or memory.
bool isTwoOperandMnemonic(std::string_view m) {
  return isOneOf(m, {"mov", "xchg", "add", "adc", "sub", "sbb", "cmp", "and", "or", "xor", "test"});
}

// Forms of two operands the 8086 does not have, or operands it does not take.
std::optional<std::string> operandFormHint(const Line& line) {
  const std::string m = upperText(line.mnemonic);
  const std::vector<std::string>& ops = line.ops;
  if (line.mnemonic == "mov" && ops.size() == 2 && isSegmentRegister(ops[0])) {
    const std::string to = upperText(ops[0]);
    const std::string from = upperText(ops[1]);
    if (isNumber(ops[1]))
      return "Hint: the 8086 has no MOV of a number into a segment register: load a general "
             "register first (MOV AX," +
             from + " then MOV " + to + ",AX)";
    if (isSegmentRegister(ops[1]))
      return "Hint: the 8086 has no MOV from one segment register to another: go through a "
             "general register (MOV AX," +
             from + " then MOV " + to + ",AX)";
  }
  if ((line.mnemonic == "in" || line.mnemonic == "out") && ops.size() == 2) {
    const bool in = line.mnemonic == "in";
    const std::string& port = ops[in ? 1 : 0];
    const std::string reg = upperText(ops[in ? 0 : 1]);
    const std::optional<unsigned long> value = hexValueOf(port);
    if (value && *value > 0xFF && !fitsAsDecimal(port, 0xFF))
      return "Hint: ports above FF go through DX: MOV DX," + upperText(port) + " then " +
             (in ? "IN " + reg + ",DX" : "OUT DX," + reg);
  }
  if ((line.mnemonic == "push" || line.mnemonic == "pop") && ops.size() == 1 &&
      isByteRegister(ops[0])) {
    const std::string word = std::string(1, ascii::upper(ops[0][0])) + "X";
    return "Hint: " + m + " takes a word, and " + upperText(ops[0]) + " is a byte register: " + m +
           " " + word;
  }
  if (isOneOf(line.mnemonic, {"mul", "imul", "div", "idiv"}) && ops.size() == 1 && isNumber(ops[0]))
    return "Hint: " + m + " takes a register or memory, not a number: load " + upperText(ops[0]) +
           " into a register first";
  return std::nullopt;
}

// Two memory operands, which no 8086 instruction of two operands takes.
std::optional<std::string> memoryPairHint(const Line& line) {
  const std::vector<std::string>& ops = line.ops;
  if (!isTwoOperandMnemonic(line.mnemonic) || ops.size() != 2 ||
      ops[0].find('[') == std::string::npos || ops[1].find('[') == std::string::npos)
    return std::nullopt;
  return "Hint: " + upperText(line.mnemonic) + " takes at most one memory operand: load " +
         upperText(ops[1]) + " into a register first";
}

// A memory address of other registers than BX, BP, SI and DI, or of two the
// 8086 does not pair: it adds one of BX and BP to one of SI and DI.
std::optional<std::string> addressHint(const Line& line) {
  int depth = 0;
  std::size_t i = 0;
  std::vector<std::string> bases;  // the registers of the current brackets
  auto check = [&bases]() -> std::optional<std::string> {
    if (bases.size() == 2 && isOneOf(bases[0], {"bx", "bp"}) != isOneOf(bases[1], {"bx", "bp"}))
      return std::nullopt;
    if (bases.size() < 2) return std::nullopt;
    std::string pair = upperText(bases[0]);
    for (std::size_t k = 1; k < bases.size(); ++k) pair.append("+").append(upperText(bases[k]));
    return "Hint: " + pair + " is no pair the 8086 addresses memory with: BX or BP plus SI or DI";
  };
  for (const Word& w : line.words) {
    const std::size_t at = static_cast<std::size_t>(w.start - line.operandsStart);
    for (; i < at; ++i) {
      if (line.operands[i] == '[') {
        ++depth;
        bases.clear();
      }
      if (line.operands[i] == ']' && --depth == 0)
        if (auto hint = check()) return hint;
    }
    if (depth <= 0 || !isRegister(w.text) || isSegmentRegister(w.text)) continue;
    if (!isOneOf(w.text, {"bx", "bp", "si", "di"}))
      return "Hint: " + upperText(w.text) +
             " cannot address memory: the 8086 addresses it with BX, BP, SI, DI, or BX or BP "
             "plus SI or DI";
    bases.push_back(w.text);
  }
  return depth > 0 ? check() : std::nullopt;
}

// The size a memory operand's size word gives it (1 or 2), or 0: "byte ptr
// [bx]" and "word [si]" have one, "[bx]" and "dword ptr [bx]" none of these.
int memorySizeOf(std::string_view op) {
  if (op.find('[') == std::string_view::npos) return 0;
  const std::string_view word = op.substr(0, op.find_first_of(" \t["));
  if (isOneOf(word, {"byte", "by", "byteptr"})) return 1;
  if (isOneOf(word, {"word", "wo", "wordptr"})) return 2;
  return 0;
}

// A number that a byte cannot hold, read as hexadecimal or as decimal
// (DEBUG takes -80 to FF for a byte): the source of a byte register or of
// BYTE PTR memory, or INT's number.
std::optional<std::string> byteNumberHint(const Line& line) {
  std::string holder;  // what takes the number, as the hint names it
  std::string_view number;
  if (line.mnemonic == "int" && line.ops.size() == 1) {
    holder = "INT takes";
    number = line.ops[0];
  } else if (isTwoOperandMnemonic(line.mnemonic) && line.ops.size() == 2 &&
             (isByteRegister(line.ops[0]) || memorySizeOf(line.ops[0]) == 1)) {
    holder = upperText(line.ops[0]) + " holds";
    number = line.ops[1];
  } else {
    return std::nullopt;
  }
  const bool negative = number.starts_with('-');
  const std::string_view digits = number.substr(negative ? 1 : 0);
  const unsigned long limit = negative ? 0x80 : 0xFF;
  const std::optional<unsigned long> value = hexValueOf(digits);
  if (!value || *value <= limit || fitsAsDecimal(digits, limit)) return std::nullopt;
  return "Hint: " + holder + " 00-FF: " + upperText(number) + " does not fit";
}

// Two operands of different sizes (registers, or a register and memory of a
// given size).
std::optional<std::string> operandSizeHint(const Line& line) {
  if (!isTwoOperandMnemonic(line.mnemonic) || line.ops.size() != 2) return std::nullopt;
  const std::string& a = line.ops[0];
  const std::string& b = line.ops[1];
  if (isRegister(a) && isRegister(b) && isByteRegister(a) != isByteRegister(b)) {
    const bool aByte = isByteRegister(a);
    return "Hint: the operand sizes differ: " + upperText(aByte ? a : b) + " is a byte register, " +
           upperText(aByte ? b : a) + " a word register";
  }
  for (const auto& [memory, reg] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const int size = memorySizeOf(*memory);
    if (size == 0 || !isRegister(*reg) || isByteRegister(*reg) == (size == 1)) continue;
    return "Hint: the operand sizes differ: " + upperText(*memory) +
           (size == 1 ? " is a byte, " : " is a word, ") + upperText(*reg) +
           (size == 1 ? " a word register" : " a byte register");
  }
  return std::nullopt;
}

std::optional<std::string> memorySizeHint(const Line& line) {
  if (!isOneOf(line.mnemonic, {"inc", "dec", "neg", "not", "mul", "imul", "div", "idiv", "mov",
                               "add", "adc", "sub", "sbb", "cmp", "and",  "or",  "xor",  "test",
                               "shl", "shr", "sal", "sar", "rol", "ror",  "rcl", "rcr"}))
    return std::nullopt;
  const std::size_t open = line.operands.find('[');
  if (open == std::string::npos) return std::nullopt;
  // Words outside the brackets: a register or a size word gives the size.
  int depth = 0;
  std::size_t i = 0;
  for (const Word& w : line.words) {
    const std::size_t at = static_cast<std::size_t>(w.start - line.operandsStart);
    for (; i < at; ++i) {
      if (line.operands[i] == '[') ++depth;
      if (line.operands[i] == ']') --depth;
    }
    if (isSizeWord(w.text)) return std::nullopt;
    if (depth == 0 && isRegister(w.text)) return std::nullopt;
  }
  const std::size_t close = line.operands.find(']', open);
  const std::string memory = upperText(line.operands.substr(
      open, close == std::string::npos ? std::string::npos : close - open + 1));
  return "Hint: say the size of the memory operand: BYTE PTR " + memory + " or WORD PTR " + memory;
}

std::optional<std::string> numberHint(const Line& line, StopPlace stop) {
  for (const Word& w : line.words) {
    if (!isNumber(w.text)) continue;
    if (stop.column >= 0 && (stop.column < w.start - 1 || stop.column > w.end())) continue;
    const std::string n = upperText(w.text);
    if (startsWithDigit(w.text) && w.text.back() == 'h' &&
        isHexDigits(w.text.substr(0, w.text.size() - 1)))
      return "Hint: numbers are hexadecimal and take no suffix: write " +
             n.substr(0, n.size() - 1) + ", not " + n;
    if (!isHexDigits(w.text)) continue;
    const bool decimal = isDecimalDigits(w.text);
    const unsigned long value = decimal && w.text.size() <= 9 ? std::stoul(w.text) : 0x10000;
    if (w.text.size() > 4) {
      std::string hint = "Hint: numbers are hexadecimal, four digits at most";
      if (decimal && value <= 0xFFFF) hint += ": decimal " + n + " is " + hexOf(value);
      return hint;
    }
    // A jump target is an offset, which is hard to mistake for a decimal number.
    if (decimal && value >= 10 && !isJump(line.mnemonic))
      return "Hint: numbers are hexadecimal: " + n + " is " +
             std::to_string(std::stoul(n, nullptr, 16)) + " in decimal; decimal " + n + " is " +
             hexOf(value);
  }
  return std::nullopt;
}

}  // namespace

std::string definedLabel(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && ascii::isBlank(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && isLabelChar(line[end])) ++end;
  if (end == start || end >= line.size() || line[end] != ':') return {};
  std::string name;
  for (std::size_t i = start; i < end; ++i) name += ascii::upper(line[i]);
  if (name == "ES" || name == "CS" || name == "SS" || name == "DS") return {};
  return name;
}

std::optional<std::string> rejectionHint(std::string_view text, StopPlace stop,
                                         const RoutineFacts& routine) {
  const Line line = parse(text);
  if (auto hint = zeroXHint(line)) return hint;
  if (auto hint = laterProcessorHint(line, routine.level)) return hint;
  if (auto hint = labelDefinitionHint(text, stop, routine)) return hint;
  if (auto hint = jumpTargetHint(line, stop, routine)) return hint;
  if (auto hint = mnemonicHint(line, stop)) return hint;
  if (auto hint = shortJumpHint(line, stop)) return hint;
  if (auto hint = operandFormHint(line)) return hint;
  if (auto hint = addressHint(line)) return hint;
  if (auto hint = memoryPairHint(line)) return hint;
  if (auto hint = operandSizeHint(line)) return hint;
  if (auto hint = byteNumberHint(line)) return hint;
  if (auto hint = memorySizeHint(line)) return hint;
  return numberHint(line, stop);
}

std::optional<std::string> quotedCharacterHint(std::string_view text, StopPlace stop) {
  if (stop.column < 0 || stop.column >= static_cast<long>(text.size())) return std::nullopt;
  const auto at = static_cast<std::size_t>(stop.column);
  char quote = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (quote) {
      if (text[i] == quote) quote = 0;
    } else if (text[i] == ';') {
      return std::nullopt;
    } else if (text[i] == '\'' || text[i] == '"') {
      quote = text[i];
    }
  }
  if (!quote || !cp437::quotedTextIsUtf8(text)) return std::nullopt;
  const cp437::QuotedChar c = cp437::readQuoted(text, at, true);
  if (c.byte) return std::nullopt;
  return "Hint: " + cp437::missingMessage(c.missing);
}

std::optional<std::string> nonUtf8LocaleHint(std::string_view text, StopPlace stop) {
  if (stop.column < 0 || stop.column >= static_cast<long>(text.size())) return std::nullopt;
  const auto at = static_cast<std::size_t>(stop.column);
  // The quoted text the debugger stopped at: at its opening quote or in it.
  std::size_t open = std::string_view::npos;
  for (std::size_t i = 0; i < text.size() && i <= at; ++i) {
    if (open != std::string_view::npos) {
      if (text[i] == text[open]) open = i == at ? open : std::string_view::npos;
    } else if (text[i] == ';') {
      return std::nullopt;
    } else if (text[i] == '\'' || text[i] == '"') {
      open = i;
    }
  }
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find(text[open], open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view quoted = text.substr(open + 1, close - open - 1);
  const utf8::Decoded c = utf8::decode(quoted, 0);
  if (c.length < 2 || c.length != quoted.size()) return std::nullopt;
  std::string bytes;
  for (const char b : quoted) bytes += (bytes.empty() ? "" : " ") + hex2(static_cast<uint8_t>(b));
  std::string hint = "Hint: under this locale, which is not UTF-8, the UTF-8 character U+" +
                     unicodeCode(c.character) + " is " + std::to_string(quoted.size()) +
                     " bytes (" + bytes + "), not one; under a UTF-8 locale (LC_ALL=C.UTF-8) ";
  if (const std::optional<uint8_t> byte = cp437::fromUnicode(c.character))
    return hint + "it is its CP437 byte " + hex2(*byte);
  return hint + "it is refused, as CP437 lacks it";
}

}  // namespace hints
