#include "isa/parser.h"

#include <algorithm>
#include <string>
#include <utility>

#include "common/ascii.h"
#include "common/cp437.h"
#include "common/text_locale.h"
#include "isa/labels.h"

namespace dbg {

bool quotedTextAsUtf8(std::string_view text, TextCoding coding) {
  if (coding == TextCoding::kBytes) return false;
  if (coding == TextCoding::kLocale) {
    // ASCII is the same either way: only a byte past it needs the locale.
    if (std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
      return false;
    }
    static const bool localeIsUtf8 = textlocale::isUtf8();
    if (!localeIsUtf8) return false;
  }
  return cp437::quotedTextIsUtf8(text);
}

namespace {

bool isWordChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Register names are all two letters long.
int findName(const char* const* names, int count, std::string_view word) {
  if (word.size() != 2) return -1;
  for (int i = 0; i < count; ++i) {
    if (word[0] == names[i][0] && word[1] == names[i][1]) return i;
  }
  return -1;
}

// Thrown inside the parser to stop at the first character it cannot take.
struct Failure {
  int column;
  char32_t missing = 0;  // a quoted character CP437 lacks
};

class LineParser {
 public:
  LineParser(std::string_view line, NameResolver* names, TextCoding coding, Level level)
      : original_(line),
        upper_(scratch()),
        names_(names),
        level_(level),
        utf8_(quotedTextAsUtf8(line, coding)) {
    upper_.clear();
    bool quoted = false;
    char quote = 0;
    for (char c : line) {
      if (quoted) {
        if (c == quote) quoted = false;
      } else if (c == '\'' || c == '"') {
        quoted = true;
        quote = c;
      } else if (c == ';') {
        break;
      }
      upper_.push_back(ascii::upper(c));
    }
    end_ = static_cast<int>(upper_.size());
    while (end_ > 0 && ascii::isBlank(upper_[end_ - 1])) --end_;
  }

  ParseResult parse() {
    ParseResult result;
    try {
      parseInto(result);
      result.ok = true;
    } catch (const Failure& failure) {
      result.ok = false;
      result.errorColumn = failure.column;
      result.missing = failure.missing;
    }
    return result;
  }

 private:
  void parseInto(ParseResult& result) {
    Instruction& inst = result.instruction;
    skipBlanks();
    if (atEnd()) {
      result.empty = true;
      return;
    }
    if (parseLevel(result)) return;
    parseLabelDefinition(result);
    if (atEnd()) {
      result.empty = true;
      return;
    }
    result.mnemonicColumn = pos_;
    PrefixesSeen seen;
    parsePrefixes(inst, seen);
    if (atEnd()) {
      inst.kind = ItemKind::kPrefixes;
      return;
    }
    result.mnemonicColumn = pos_;
    std::string_view word = peekWord();
    if (word.empty()) fail(pos_);
    if (word == "DB" || word == "DW") {
      if (inst.prefixCount > 0) fail(pos_);
      pos_ += 2;
      parseData(inst, word == "DW");
      return;
    }
    parseMnemonic(inst, word);
    parseOperands(result);
  }

  // A line .8086, .186 or .286 assembles nothing (levelOfLine says which).
  bool parseLevel(ParseResult& result) {
    if (!levelOfLine(original_)) return false;
    result.empty = true;
    return true;
  }

  // "name:" at the start of the line. A segment register before a colon is a
  // prefix; a name DEBUG would read as something else is refused.
  void parseLabelDefinition(ParseResult& result) {
    const int n = nameLength(upper_, pos_);
    if (n == 0 || pos_ + n >= end_ || upper_[pos_ + n] != ':') return;
    std::string_view name = std::string_view(upper_).substr(pos_, n);
    if (findName(kSregNames, 4, name) >= 0) return;
    if (refusedNameReason(name)) fail(pos_);
    result.label = name;
    result.labelColumn = pos_;
    pos_ += n + 1;
    skipBlanks();
  }

  // Which prefixes a line has written: any segment overrides and LOCKs, as
  // DEBUG takes them (ES: CS: NOP is 26 2E 90), but one repeat prefix, as
  // two say opposite things.
  struct PrefixesSeen {
    bool segment = false;
    bool repeat = false;
  };

  // Segment overrides (ES:), LOCK and the REP family before the mnemonic.
  void parsePrefixes(Instruction& inst, PrefixesSeen& seen) {
    for (;;) {
      skipBlanks();
      if (atEnd()) return;
      int start = pos_;
      std::string_view word = peekWord();
      if (word.empty()) fail(pos_);
      int sreg = findName(kSregNames, 4, word);
      if (sreg >= 0 && peekAfterWord(word) == ':') {
        seen.segment = true;
        pos_ += static_cast<int>(word.size()) + 1;
        pushPrefix(inst, 0x26 + 8 * sreg, start);
        continue;
      }
      if (word != "LOCK" && !word.starts_with("REP")) return;
      auto rows = rowsForMnemonic(word, level_);
      if (rows.empty() || !(rows[0]->flags & kPrefix)) fail(start);
      if (word != "LOCK") {
        if (seen.repeat) fail(start);
        seen.repeat = true;
      }
      pos_ += static_cast<int>(word.size());
      pushPrefix(inst, rows[0]->opcode, start);
    }
  }

  void parseMnemonic(Instruction& inst, std::string_view word) {
    auto rows = rowsForMnemonic(word, level_);
    if (rows.empty() || (rows[0]->flags & kPrefix)) fail(pos_);
    inst.mnemonic = rows[0]->mnemonic;
    maxOperands_ = 2;
    for (const OpcodeEntry* row : rows) maxOperands_ = std::max(maxOperands_, operandCount(*row));
    pos_ += static_cast<int>(word.size());
    if (!atEnd() && !ascii::isBlank(upper_[pos_])) fail(pos_);
    skipBlanks();
  }

  // Up to two operands (three where the mnemonic has such a form) separated
  // by commas, noting where each starts. One comma after the last operand is
  // ignored, as DEBUG ignores it.
  void parseOperands(ParseResult& result) {
    Instruction& inst = result.instruction;
    int count = 0;
    while (!atEnd()) {
      if (count == maxOperands_) fail(pos_);
      result.operandColumn[static_cast<size_t>(count)] = pos_;
      result.operandNamed[static_cast<size_t>(count)] =
          parseOperand(inst, inst.operands[static_cast<size_t>(count)], false);
      ++count;
      skipBlanks();
      if (atEnd()) break;
      if (upper_[pos_] != ',') fail(pos_);
      ++pos_;
      skipBlanks();
    }
    inst.operandCount = count;
    for (int i = count; i < 3; ++i) result.operandColumn[static_cast<size_t>(i)] = end_;
  }

  void pushPrefix(Instruction& inst, int byte, int column) {
    if (inst.prefixCount == static_cast<int>(inst.prefixes.size())) fail(column);
    inst.prefixes[inst.prefixCount++] = static_cast<uint8_t>(byte);
  }

  void parseData(Instruction& inst, bool words) {
    inst.kind = words ? ItemKind::kWords : ItemKind::kBytes;
    skipBlanks();
    int firstItem = pos_;
    if (atEnd()) fail(pos_);
    while (!atEnd()) {
      char c = upper_[pos_];
      if (c == '\'' || c == '"') {
        // A string gives its characters as bytes, in DW as in DB (DW 'a' is
        // the one byte 61, as DEBUG has it). A doubled quote inside the
        // string stands for the quote itself.
        int i = pos_ + 1;
        for (;;) {
          if (i >= end_) fail(end_);
          if (original_[i] == c) {
            if (i + 1 < end_ && original_[i + 1] == c) {
              pushData(inst, c, i);
              i += 2;
              continue;
            }
            break;
          }
          i += pushQuoted(inst, i);
        }
        pos_ = i + 1;
      } else {
        int start = pos_;
        bool negative = false;
        terms_ = {};
        uint16_t value = parseSignedNumber(negative);
        if (words) {
          pushData(inst, value & 0xFF, start);
          pushData(inst, value >> 8, start);
        } else {
          if (!terms_.placeholder && !fitsByte(value, negative)) fail(start);
          pushData(inst, value & 0xFF, start);
        }
      }
      skipBlanks();
      if (!atEnd() && upper_[pos_] == ',') {
        ++pos_;
        skipBlanks();
        if (atEnd()) fail(pos_);
      }
    }
    // Every item takes at least one byte: empty strings alone make none.
    if (inst.dataCount == 0) fail(firstItem);
    // Bytes that are no whole words are listed as DB.
    if (words && inst.dataCount % 2 != 0) inst.kind = ItemKind::kBytes;
  }

  // One character of a string at `at`: its byte, and the length it takes.
  int pushQuoted(Instruction& inst, int at) {
    const cp437::QuotedChar q = readQuoted(at);
    pushData(inst, *q.byte, at);
    return static_cast<int>(q.length);
  }

  // The character at `at` in quoted text; a character CP437 lacks fails there.
  cp437::QuotedChar readQuoted(int at) {
    cp437::QuotedChar q = cp437::readQuoted(original_.substr(0, end_), at, utf8_);
    if (!q.byte) throw Failure{at, q.missing};
    return q;
  }

  // A character immediate: one quoted character (a doubled quote for the
  // quote itself), its value the character's byte.
  uint16_t parseCharacter() {
    const char quote = upper_[pos_];
    int i = pos_ + 1;
    uint8_t value;
    if (i < end_ && original_[i] == quote && i + 1 < end_ && original_[i + 1] == quote) {
      value = static_cast<uint8_t>(quote);
      i += 2;
    } else {
      if (i >= end_ || original_[i] == quote) fail(i);
      const cp437::QuotedChar q = readQuoted(i);
      value = *q.byte;
      i += static_cast<int>(q.length);
    }
    if (i >= end_ || original_[i] != quote) fail(i);
    pos_ = i + 1;
    return value;
  }

  void pushData(Instruction& inst, int byte, int column) {
    if (inst.dataCount == kMaxDataBytes) fail(column);
    inst.data[inst.dataCount++] = static_cast<uint8_t>(byte);
  }

  static bool fitsByte(uint16_t value, bool negative) {
    return negative ? value >= 0xFF80 : value <= 0xFF;
  }

  // True when a name stands in the operand's value.
  bool parseOperand(Instruction& inst, Operand& op, bool haveSeg) {
    terms_ = {};
    parseOperandTerms(inst, op, haveSeg);
    op.forward = terms_.forward;
    op.placeholder = terms_.placeholder;
    return terms_.label;
  }

  void parseOperandTerms(Instruction& inst, Operand& op, bool haveSeg) {
    parseSizeAndDistance(op);
    if (atEnd()) fail(pos_);
    std::string_view word = peekName();
    if (!word.empty() && isRegisterName(word)) {
      parseRegisterOperand(inst, op, word, haveSeg);
      return;
    }
    if (word == "ST") {
      parseStackRegister(op);
      return;
    }
    if (upper_[pos_] == '[') {
      parseMemory(inst, op, haveSeg);
      return;
    }
    parseNumberOperand(inst, op, haveSeg);
  }

  // A coprocessor stack register: ST (the top, ST(0)) or ST(0) to ST(7).
  void parseStackRegister(Operand& op) {
    op.type = OperandType::kSt;
    op.reg = 0;
    pos_ += 2;
    skipBlanks();
    op.stackTop = atEnd() || upper_[pos_] != '(';
    if (op.stackTop) return;
    ++pos_;
    skipBlanks();
    if (atEnd() || upper_[pos_] < '0' || upper_[pos_] > '7') fail(pos_);
    op.reg = static_cast<uint8_t>(upper_[pos_] - '0');
    ++pos_;
    skipBlanks();
    if (atEnd() || upper_[pos_] != ')') fail(pos_);
    ++pos_;
  }

  // BYTE, WORD, DWORD, QWORD, TBYTE, PTR, SHORT, NEAR, FAR and LONG before an operand.
  void parseSizeAndDistance(Operand& op) {
    for (;;) {
      std::string_view word = peekName();
      if (word.empty()) return;
      if (takeLong(op)) continue;
      if (uint8_t size = sizeOfWord(word)) {
        op.size = size;
      } else if (word == "SHORT") {
        op.distance = Distance::kShort;
      } else if (word == "NEAR") {
        op.distance = Distance::kNear;
      } else if (word == "FAR") {
        op.distance = Distance::kFar;
      } else if (word != "PTR") {
        return;
      }
      pos_ += static_cast<int>(word.size());
      skipBlanks();
    }
  }

  // A register, or a segment register with a colon before a memory operand.
  void parseRegisterOperand(Instruction& inst, Operand& op, std::string_view word, bool haveSeg) {
    const int start = pos_;
    int r;
    if ((r = findName(kSregNames, 4, word)) >= 0) {
      if (peekAfterWord(word) == ':') {
        if (haveSeg) fail(start);
        pos_ += static_cast<int>(word.size()) + 1;
        skipBlanks();
        pushPrefix(inst, 0x26 + 8 * r, start);
        parseMemory(inst, op, true);
        return;
      }
      op.type = OperandType::kSreg;
    } else if ((r = findName(kReg16Names, 8, word)) >= 0) {
      op.type = OperandType::kReg16;
    } else if ((r = findName(kReg8Names, 8, word)) >= 0) {
      op.type = OperandType::kReg8;
    }
    op.reg = static_cast<uint8_t>(r);
    pos_ += static_cast<int>(word.size());
  }

  // An immediate or jump target, SEG:OFF, or a displacement before brackets.
  void parseNumberOperand(Instruction& inst, Operand& op, bool haveSeg) {
    const int start = pos_;
    bool negative = false;
    uint16_t value = parseSignedNumber(negative);
    skipBlanks();
    if (!atEnd() && upper_[pos_] == ':') {
      if (negative) fail(start);
      ++pos_;
      skipBlanks();
      op.type = OperandType::kFarPointer;
      op.segment = value;
      op.value = parseTerm();
      return;
    }
    if (!atEnd() && upper_[pos_] == '[') {
      op.disp = value;
      op.dispWritten = true;
      parseMemory(inst, op, haveSeg);
      return;
    }
    op.type = OperandType::kImmediate;
    op.value = value;
    op.negative = negative;
    op.plus = upper_[start] == '+';
  }

  static bool isRegisterName(std::string_view word) {
    return findName(kReg8Names, 8, word) >= 0 || findName(kReg16Names, 8, word) >= 0 ||
           findName(kSregNames, 4, word) >= 0;
  }

  // The base and index registers written inside a memory operand's brackets.
  struct BaseRegisters {
    bool bx = false, bp = false, si = false, di = false;

    // The register named `word`, or nullptr if it names none of the four.
    bool* slot(std::string_view word) {
      return word == "BX"   ? &bx
             : word == "BP" ? &bp
             : word == "SI" ? &si
             : word == "DI" ? &di
                            : nullptr;
    }
    // Whether `slot` is taken already, or by its partner (BX/BP, SI/DI).
    bool clashes(const bool* s) const {
      return *s || (s == &bx && bp) || (s == &bp && bx) || (s == &si && di) || (s == &di && si);
    }
    Base base() const {
      if (bx) return si ? Base::kBxSi : di ? Base::kBxDi : Base::kBx;
      if (bp) return si ? Base::kBpSi : di ? Base::kBpDi : Base::kBp;
      return si ? Base::kSi : di ? Base::kDi : Base::kDirect;
    }
  };

  // Brackets with base and index registers and displacements, possibly
  // several groups ("[BX][SI]") and displacements outside them ("[BX]+4").
  void parseMemory(Instruction& inst, Operand& op, bool haveSeg) {
    op.type = OperandType::kMemory;
    BaseRegisters regs;
    bool sawBracket = false;
    for (;;) {
      skipBlanks();
      if (atEnd()) break;
      char c = upper_[pos_];
      if (c == '[') {
        sawBracket = true;
        ++pos_;
        parseBracket(inst, op, regs, haveSeg);
      } else if (sawBracket && (c == '+' || c == '-')) {
        ++pos_;
        skipBlanks();
        takeLong(op);
        uint16_t v = parseTerm();
        op.disp = static_cast<uint16_t>(c == '-' ? op.disp - v : op.disp + v);
        op.dispWritten = true;
      } else {
        break;
      }
    }
    if (!sawBracket) fail(pos_);
    op.base = regs.base();
    if (op.distance == Distance::kNear) op.size = 2;
    if (op.distance == Distance::kFar) op.size = 4;
  }

  // The terms of one bracket group after its "[", up to and with its "]": a
  // segment override first, then registers and numbers joined by + and -.
  void parseBracket(Instruction& inst, Operand& op, BaseRegisters& regs, bool& haveSeg) {
    bool first = true;
    for (;;) {
      skipBlanks();
      if (atEnd()) fail(pos_);
      bool minus = false;
      if (upper_[pos_] == '+' || upper_[pos_] == '-') {
        minus = upper_[pos_] == '-';
        ++pos_;
        skipBlanks();
      } else if (!first) {
        fail(pos_);
      }
      if (atEnd()) fail(pos_);
      // A displacement or direct address may be written LONG: [BX+LONG 0005].
      const bool longNumber = takeLong(op);
      const int termStart = pos_;
      std::string_view word = peekName();
      // A size may stand first inside the brackets: [WORD BP-04].
      if (first && !minus && !longNumber && sizeOfWord(word) != 0) {
        op.size = sizeOfWord(word);
        pos_ += static_cast<int>(word.size());
        skipBlanks();
        if (peekWord() == "PTR") pos_ += 3;
        continue;
      }
      int sreg = findName(kSregNames, 4, word);
      if (first && !minus && !longNumber && sreg >= 0 && peekAfterWord(word) == ':') {
        if (haveSeg) fail(termStart);
        haveSeg = true;
        pushPrefix(inst, 0x26 + 8 * sreg, termStart);
        pos_ += static_cast<int>(word.size()) + 1;
        continue;  // the first term follows
      }
      if (bool* slot = regs.slot(word)) {
        if (minus || longNumber || regs.clashes(slot)) fail(termStart);
        *slot = true;
        pos_ += static_cast<int>(word.size());
      } else {
        if (!word.empty() && isRegisterName(word)) fail(termStart);
        uint16_t v = parseTerm();
        op.disp = static_cast<uint16_t>(minus ? op.disp - v : op.disp + v);
        op.dispWritten = true;
      }
      first = false;
      skipBlanks();
      if (!atEnd() && upper_[pos_] == ']') {
        ++pos_;
        return;
      }
    }
  }

  // LONG, the mark of an encoding longer than the shortest (a register or a
  // direct address in the ModRM byte, a word displacement or immediate where
  // a byte would do), taken with the blanks after it.
  bool takeLong(Operand& op) {
    if (peekName() != "LONG") return false;
    op.longForm = true;
    pos_ += 4;
    skipBlanks();
    return true;
  }

  // A number with an optional sign; or a value with a label in it: a label
  // followed by "+ term" and "- term" (name+2, end-start), which is negative
  // when it comes out below 0.
  uint16_t parseSignedNumber(bool& negative) {
    negative = false;
    if (!atEnd() && (upper_[pos_] == '-' || upper_[pos_] == '+')) {
      negative = upper_[pos_] == '-';
      ++pos_;
      skipBlanks();
    }
    const bool labelsBefore = terms_.label;
    terms_.label = false;
    uint16_t v = parseTerm();
    if (!terms_.label) {
      terms_.label = labelsBefore;
      return negative ? static_cast<uint16_t>(-v) : v;
    }
    int32_t total = negative ? -static_cast<int32_t>(v) : v;
    for (;;) {
      const int at = pos_;
      skipBlanks();
      if (atEnd() || (upper_[pos_] != '+' && upper_[pos_] != '-')) {
        pos_ = at;
        break;
      }
      const bool minus = upper_[pos_] == '-';
      ++pos_;
      skipBlanks();
      const int32_t term = parseTerm();
      total += minus ? -term : term;
    }
    negative = total < 0;
    return static_cast<uint16_t>(total);
  }

  // A number, a quoted character, or a name that stands for a label's value.
  uint16_t parseTerm() {
    if (!atEnd() && (upper_[pos_] == '\'' || upper_[pos_] == '"')) return parseCharacter();
    std::string_view name = peekName();
    if (name.empty() || isNumberWord(name) || isRegisterName(name)) return parseNumber();
    const int start = pos_;
    if (!names_) fail(start);
    const NameValue v = names_->resolve(name);
    if (!v.known) fail(start);
    terms_.label = true;
    terms_.forward |= v.forward;
    terms_.placeholder |= v.placeholder;
    pos_ += static_cast<int>(name.size());
    return v.value;
  }

  // Hex digits, at most four, ending at a word boundary. An H after the
  // digits marks them as hex, as they are anyway (INT 21H is INT 21); with it
  // leading zeros do not count (0FFFFH).
  uint16_t parseNumber() {
    if (atEnd() || !ascii::isHexDigit(upper_[pos_])) fail(pos_);
    std::string_view word = peekWord();
    if (isRegisterName(word)) fail(pos_);
    const bool suffix = word.size() >= 2 && word.back() == 'H';
    const int digitsEnd = pos_ + static_cast<int>(word.size()) - (suffix ? 1 : 0);
    uint32_t v = 0;
    int digits = 0;
    while (pos_ < digitsEnd) {
      char c = upper_[pos_];
      if (!ascii::isHexDigit(c)) fail(pos_);
      if (!suffix || v != 0 || c != '0') {
        if (digits == 4) fail(pos_);
        ++digits;
      }
      v = v * 16 + ascii::hexValue(c);
      ++pos_;
    }
    if (suffix) ++pos_;
    return static_cast<uint16_t>(v);
  }

  std::string_view peekWord() const {
    int i = pos_;
    while (i < end_ && isWordChar(upper_[i])) ++i;
    return std::string_view(upper_).substr(pos_, i - pos_);
  }

  // The name at pos_ (label characters: letters, digits, _ @ . $). An
  // operand asks for it several times where it starts: it is measured once.
  std::string_view peekName() {
    if (pos_ != namePos_) {
      namePos_ = pos_;
      nameLength_ = nameLength(std::string_view(upper_).substr(0, end_), pos_);
    }
    return std::string_view(upper_).substr(pos_, nameLength_);
  }

  char peekAfterWord(std::string_view word) const {
    int i = pos_ + static_cast<int>(word.size());
    return i < end_ ? upper_[i] : '\0';
  }

  void skipBlanks() {
    while (pos_ < end_ && ascii::isBlank(upper_[pos_])) ++pos_;
  }
  bool atEnd() const { return pos_ >= end_; }
  [[noreturn]] void fail(int column) { throw Failure{column}; }

  std::string_view original_;
  // The line in upper case, without its comment; one buffer reused for every line.
  static std::string& scratch() {
    static thread_local std::string buffer;
    return buffer;
  }
  std::string& upper_;
  NameResolver* names_;
  Level level_;
  int maxOperands_ = 2;
  // Quoted characters are read as UTF-8 (else byte by byte).
  bool utf8_;
  // What the terms of the value being read held: a label, one defined
  // further on (take the long form), a stand-in value (checks wait).
  struct Terms {
    bool label = false;
    bool forward = false;
    bool placeholder = false;
  } terms_;
  int pos_ = 0;
  int end_ = 0;
  // The length of the name last measured, and where it starts.
  int namePos_ = -1;
  int nameLength_ = 0;
};

}  // namespace

ParseResult parseLine(std::string_view line, NameResolver* names, TextCoding coding, Level level) {
  return LineParser(line, names, coding, level).parse();
}

}  // namespace dbg
