// Reading the arguments of debug's commands: numbers, SEG:OFF addresses
// (the segment a number or a segment register), ranges and byte lists.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/ascii.h"
#include "common/cp437.h"
#include "cpu/cpu.h"
#include "isa/labels.h"
#include "session/address.h"

namespace dbg {

// The command prompt "-" is this wide.
inline constexpr int kCommandPromptWidth = 1;

// A failed read leaves pos() at the column it could not take. Commas
// separate like blanks.
class ArgReader {
 public:
  ArgReader(std::string_view line, int pos, const Registers& regs,
            const LabelTable* labels = nullptr)
      : line_(line), pos_(pos), regs_(regs), labels_(labels) {}

  void skipBlanks() {
    while (pos_ < size() && (ascii::isBlank(line_[pos_]) || line_[pos_] == ',')) ++pos_;
  }
  bool atEnd() {
    skipBlanks();
    return pos_ >= size();
  }
  int pos() const { return pos_; }
  // True at an "L length" range with no address before it (a defined label
  // that starts with L is an address).
  bool startsRange() {
    skipBlanks();
    return (peek() | 0x20) == 'l' && !label();
  }

  // The address that may start a "[range]": none when the arguments end or
  // an "L length" comes first, and `at` stays as it was. A given address
  // without a segment takes `segment`.
  bool optionalAddress(Address& at, uint16_t segment) {
    if (atEnd() || startsRange()) return true;
    at.segment = segment;
    return address(at);
  }

  // The defined label whose name starts here, or nullptr.
  const uint16_t* label() const {
    if (!labels_) return nullptr;
    const int n = nameLength(line_, pos_);
    if (n == 0) return nullptr;
    std::string name(line_.substr(static_cast<size_t>(pos_), static_cast<size_t>(n)));
    for (char& c : name) c = ascii::upper(c);
    return isNumberWord(name) ? nullptr : labels_->find(name);
  }

  // An offset: a hex number or a label.
  bool offsetValue(uint16_t& value) {
    skipBlanks();
    if (const uint16_t* v = label()) {
      value = *v;
      pos_ += nameLength(line_, pos_);
      return true;
    }
    return number(value);
  }
  char peek() const { return pos_ < size() ? line_[pos_] : '\0'; }
  void advance() { ++pos_; }

  // A hex number of at most `maxDigits` digits.
  bool number(uint16_t& value, int maxDigits = 4) {
    skipBlanks();
    uint32_t v = 0;
    int digits = 0;
    while (pos_ < size() && ascii::isHexDigit(line_[pos_])) {
      if (digits == maxDigits) return false;
      v = v * 16 + static_cast<uint32_t>(ascii::hexValue(line_[pos_]));
      ++digits;
      ++pos_;
    }
    value = static_cast<uint16_t>(v);
    return digits > 0;
  }

  // [segment:]offset, where the segment is a number or a segment register;
  // without one, `at` keeps its segment.
  bool address(Address& at) {
    skipBlanks();
    if (pos_ + 2 < size() && line_[pos_ + 2] == ':') {
      const auto a = static_cast<char>(line_[pos_] & ~0x20),
                 b = static_cast<char>(line_[pos_ + 1] & ~0x20);
      if (b == 'S' && (a == 'C' || a == 'D' || a == 'E' || a == 'S')) {
        const int sreg = a == 'E' ? kSregES : a == 'C' ? kSregCS : a == 'S' ? kSregSS : kSregDS;
        pos_ += 3;
        at.segment = regs_.s[static_cast<size_t>(sreg)];
        return offsetValue(at.offset);
      }
    }
    uint16_t first;
    if (!offsetValue(first)) return false;
    if (peek() == ':') {
      ++pos_;
      at.segment = first;
      return offsetValue(at.offset);
    }
    at.offset = first;
    return true;
  }

  // An end offset (in the start's segment) or "L length"; `last` is the
  // last offset in the range.
  bool range(uint16_t start, uint16_t& last) {
    skipBlanks();
    if ((peek() | 0x20) == 'l') {
      ++pos_;
      uint16_t length;
      if (!number(length) || length == 0 || start + length > 0x10000) return false;
      last = static_cast<uint16_t>(start + length - 1);
      return true;
    }
    const int at = pos_;
    Address end;
    if (!address(end)) return false;
    last = end.offset;
    if (last >= start) return true;
    pos_ = at;
    return false;
  }

  // A list of bytes (hex numbers of one or two digits, quoted strings, their
  // text taken as `coding` says); returns -1, or the column of the first
  // character it cannot take (a character CP437 lacks: then missing() names it).
  int byteList(std::vector<uint8_t>& bytes, TextCoding coding = TextCoding::kBytes) {
    const bool utf8 = quotedTextAsUtf8(line_.substr(pos_), coding);
    while (!atEnd()) {
      const char c = peek();
      if (c == '\'' || c == '"') {
        advance();
        while (peek() != c) {
          if (peek() == '\0') return pos();
          const cp437::QuotedChar q = cp437::readQuoted(line_, static_cast<size_t>(pos_), utf8);
          if (!q.byte) {
            missing_ = q.missing;
            return pos();
          }
          bytes.push_back(*q.byte);
          pos_ += static_cast<int>(q.length);
        }
        advance();
        continue;
      }
      uint16_t value;
      const int at = pos();
      if (!number(value, 2) || (peek() != '\0' && !ascii::isBlank(peek()) && peek() != ',' &&
                                peek() != '\'' && peek() != '"')) {
        return pos() > at ? pos() : at;
      }
      bytes.push_back(static_cast<uint8_t>(value));
    }
    return -1;
  }
  // The quoted character CP437 lacks that stopped byteList, or 0.
  char32_t missing() const { return missing_; }

 private:
  int size() const { return static_cast<int>(line_.size()); }
  std::string_view line_;
  int pos_;
  const Registers& regs_;
  const LabelTable* labels_;
  char32_t missing_ = 0;
};

}  // namespace dbg
