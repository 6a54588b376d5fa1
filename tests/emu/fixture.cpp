#include "fixture.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "hex_text.h"

namespace emu {

namespace {

const char* const kGeneral[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP", "DS", "ES"};
const char* const kSettable[] = {"AX", "BX", "CX", "DX", "SI", "DI", "BP"};

using hextext::hex2;
using hextext::hex4;

[[noreturn]] void bad(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

bool parseHex(const std::string& s, size_t digits, unsigned& value) {
  if (s.empty() || s.size() > digits) return false;
  value = 0;
  for (char c : s) {
    const int d = hextext::hexDigitValue(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return true;
}

// Splits at blanks and tabs; a quoted item keeps its blanks and its quotes.
std::vector<std::string> tokens(const std::string& line, int lineNo) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    size_t start = i;
    if (line[i] == '"' || line[i] == '\'') {
      size_t end = line.find(line[i], i + 1);
      if (end == std::string::npos) bad(lineNo, "unterminated string");
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

uint32_t parseAddress(const std::string& tok, int lineNo) {
  size_t colon = tok.find(':');
  std::string seg = tok.substr(0, colon);
  unsigned segValue = 0, off = 0;
  if (seg == "DS" || seg == "ES") {
    segValue = kDataSeg;
  } else if (seg == "SS") {
    segValue = kStackSeg;
  } else if (seg == "CS") {
    segValue = kCodeSeg;
  } else if (seg.size() != 4 || !parseHex(seg, 4, segValue)) {
    bad(lineNo, "bad segment in " + tok);
  }
  if (!parseHex(tok.substr(colon + 1), 4, off)) bad(lineNo, "bad offset in " + tok);
  return linear(static_cast<uint16_t>(segValue), static_cast<uint16_t>(off));
}

MemoryWrite parseMemory(const std::vector<std::string>& toks, int lineNo) {
  MemoryWrite w{parseAddress(toks[1], lineNo), {}};
  for (size_t k = 2; k < toks.size(); ++k) {
    const std::string& t = toks[k];
    unsigned v;
    if (t[0] == '"' || t[0] == '\'') {
      for (size_t c = 1; c + 1 < t.size(); ++c) w.bytes.push_back(static_cast<uint8_t>(t[c]));
    } else if (t.size() == 2 && parseHex(t, 2, v)) {
      w.bytes.push_back(static_cast<uint8_t>(v));
    } else if (t.size() == 4 && parseHex(t, 4, v)) {
      w.bytes.push_back(static_cast<uint8_t>(v & 0xFF));
      w.bytes.push_back(static_cast<uint8_t>(v >> 8));
    } else {
      bad(lineNo, "memory items are 2 or 4 hex digits or a quoted string: " + t);
    }
  }
  if (w.bytes.empty()) bad(lineNo, "no bytes given for " + toks[1]);
  return w;
}

bool isGeneral(const std::string& name, bool settable) {
  if (settable) {
    for (const char* r : kSettable)
      if (name == r) return true;
    return false;
  }
  for (const char* r : kGeneral)
    if (name == r) return true;
  return false;
}

}  // namespace

Fixture parseFixture(const std::string& text) {
  Fixture f;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> toks = tokens(line, lineNo);
    if (toks.empty() || toks[0][0] == '#') continue;
    const std::string& word = toks[0];
    if (word == "limit") {
      if (toks.size() != 2) bad(lineNo, "limit takes one number");
      if (toks[1].find_first_not_of("0123456789") != std::string::npos || toks[1].size() > 12)
        bad(lineNo, "limit takes a decimal number: " + toks[1]);
      f.setup.instructionLimit = std::stoull(toks[1]);
      continue;
    }
    if (word != "before" && word != "after") bad(lineNo, "unknown statement " + word);
    bool before = word == "before";
    if (toks.size() < 2) bad(lineNo, "nothing after " + word);
    if (toks[1] == (before ? "IN" : "OUT")) {
      for (size_t k = 2; k < toks.size(); ++k) {
        size_t eq = toks[k].find('=');
        unsigned port, value;
        std::string v = eq == std::string::npos ? "" : toks[k].substr(eq + 1);
        if (eq == std::string::npos || !parseHex(toks[k].substr(0, eq), 4, port) ||
            (v.size() != 2 && (before || v.size() != 4)) || !parseHex(v, 4, value))
          bad(lineNo,
              std::string("expected PORT=") + (before ? "XX" : "XX or PORT=XXXX") + ": " + toks[k]);
        if (before)
          f.setup.ports[static_cast<uint16_t>(port)] = static_cast<uint8_t>(value);
        else
          f.portWrites.push_back(
              {static_cast<uint16_t>(port), static_cast<uint16_t>(value), v.size() == 4});
      }
      if (toks.size() < 3) bad(lineNo, "no ports given");
      continue;
    }
    if (toks[1].find(':') != std::string::npos) {
      (before ? f.setup.memory : f.afterMemory).push_back(parseMemory(toks, lineNo));
      continue;
    }
    for (size_t k = 1; k < toks.size(); ++k) {
      size_t eq = toks[k].find('=');
      if (eq == std::string::npos) bad(lineNo, "expected NAME=VALUE: " + toks[k]);
      std::string name = toks[k].substr(0, eq);
      std::string value = toks[k].substr(eq + 1);
      unsigned v;
      if (flagBits().count(name)) {
        if (value != "0" && value != "1") bad(lineNo, "a flag is 0 or 1: " + toks[k]);
        if (before) {
          uint16_t& fl =
              f.setup.registers.try_emplace("FLAGS", entryRegisters().at("FLAGS")).first->second;
          fl = static_cast<uint16_t>(value == "1" ? fl | flagBits().at(name)
                                                  : fl & ~flagBits().at(name));
        } else {
          f.flags.emplace_back(name, value == "1");
        }
      } else if (isGeneral(name, before)) {
        if (!before && value.starts_with("code+")) {
          value = value.substr(5);
          f.codeRelative.push_back(name);
        }
        if (!parseHex(value, 4, v)) bad(lineNo, "bad value in " + toks[k]);
        (before ? f.setup.registers : f.after)[name] = static_cast<uint16_t>(v);
      } else {
        bad(lineNo, "not a register the fixture can " + std::string(before ? "set" : "check") +
                        ": " + name);
      }
    }
  }
  return f;
}

std::string describePorts(const std::vector<PortWrite>& writes) {
  if (writes.empty()) return "none";
  std::string s;
  for (const auto& w : writes) {
    if (!s.empty()) s += ' ';
    s += w.port > 0xFF ? hex4(w.port) : hex2(w.port);
    s += '=';
    s += w.word ? hex4(w.value) : hex2(w.value);
  }
  return s;
}

std::string describeAddress(uint32_t address) {
  // The segments the routines use, the colour text screen included; else the
  // 64 KiB block the address lies in.
  for (uint16_t seg : {kDataSeg, kStackSeg, kCodeSeg, kReturnSeg, uint16_t{0xB800}})
    if (address >= linear(seg, 0) && address < linear(seg, 0) + 0x10000)
      return hex4(seg) + ":" + hex4(address - linear(seg, 0));
  uint16_t seg = static_cast<uint16_t>((address >> 4) & 0xF000);
  return hex4(seg) + ":" + hex4(address - linear(seg, 0));
}

namespace {

bool excluded(uint32_t a, uint16_t loadOffset, size_t codeSize) {
  uint32_t code = linear(kCodeSeg, loadOffset);
  uint32_t scratch = linear(kStackSeg, kEntrySp - kStackScratch);
  return (a >= code && a < code + codeSize) || (a >= scratch && a < linear(kStackSeg, kEntrySp));
}

// Lists the first differing bytes of two images, at most `limit` lines.
void diffMemory(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                uint16_t loadOffset, size_t codeSize, const char* wantName,
                std::vector<std::string>& out) {
  int shown = 0;
  size_t total = 0;
  for (uint32_t a = 0; a < kMemorySize; ++a) {
    if (excluded(a, loadOffset, codeSize) || want[a] == got[a]) continue;
    ++total;
    if (shown++ < 8)
      out.push_back("memory " + describeAddress(a) + ": " + wantName + " " + hex2(want[a]) +
                    ", got " + hex2(got[a]));
  }
  if (total > 8) out.push_back(std::to_string(total) + " bytes of memory differ in all");
}

}  // namespace

std::vector<std::string> checkOutcome(const Fixture& fixture, const Outcome& outcome,
                                      size_t codeSize) {
  std::vector<std::string> out;
  if (!outcome.returned) out.push_back("the routine did not return: " + outcome.stop);
  Registers entry = entryRegisters();
  for (const auto& [name, value] : fixture.setup.registers) entry[name] = value;
  entry["DS"] = kDataSeg;
  entry["ES"] = kDataSeg;
  Registers want = {{"SS", kStackSeg}, {"SP", kExitSp}, {"CS", kReturnSeg}, {"IP", kReturnOff}};
  for (const char* r : kGeneral) want[r] = entry[r];
  for (const auto& [name, value] : fixture.after) want[name] = value;
  for (const auto& name : fixture.codeRelative)
    want[name] = static_cast<uint16_t>(want[name] + outcome.loadOffset);
  for (const auto& [name, value] : want) {
    uint16_t got = outcome.registers.at(name);
    if (got != value)
      out.push_back(
          name + ": expected " + hex4(value) + ", got " + hex4(got) +
          (fixture.after.count(name) ? "" : " (not named after, so it must keep its entry value)"));
  }
  uint16_t flags = outcome.registers.at("FLAGS");
  for (const auto& [name, set] : fixture.flags) {
    bool got = (flags & flagBits().at(name)) != 0;
    if (got != set)
      out.push_back(name + ": expected " + (set ? "1" : "0") + ", got " + (got ? "1" : "0"));
  }
  if (outcome.portWrites != fixture.portWrites)
    out.push_back("OUT: expected " + describePorts(fixture.portWrites) + ", got " +
                  describePorts(outcome.portWrites));
  std::vector<uint8_t> image = outcome.initialMemory;
  for (const auto& w : fixture.afterMemory)
    for (size_t k = 0; k < w.bytes.size(); ++k) image[(w.address + k) % kMemorySize] = w.bytes[k];
  diffMemory(image, outcome.memory, outcome.loadOffset, codeSize, "expected", out);
  return out;
}

std::vector<std::string> compareOutcomes(const Outcome& a, const Outcome& b, size_t codeSize) {
  std::vector<std::string> out;
  if (a.returned != b.returned || a.stop != b.stop)
    out.push_back("end of run: '" + a.stop + "' against '" + b.stop + "'");
  for (const auto& [name, value] : a.registers) {
    uint16_t other = b.registers.at(name);
    if (value != other) out.push_back(name + ": " + hex4(value) + " against " + hex4(other));
  }
  // The stack scratch is compared too: both routines push the same things.
  int shown = 0;
  size_t total = 0;
  if (a.loadOffset != b.loadOffset || a.codeSeg != b.codeSeg)
    out.push_back("the two runs loaded the code apart");
  if (a.portWrites != b.portWrites)
    out.push_back("OUT: " + describePorts(a.portWrites) + " against " +
                  describePorts(b.portWrites));
  uint32_t code = linear(a.codeSeg, a.loadOffset);
  for (uint32_t k = 0; k < kMemorySize; ++k) {
    if ((k >= code && k < code + codeSize) || a.memory[k] == b.memory[k]) continue;
    ++total;
    if (shown++ < 8)
      out.push_back("memory " + describeAddress(k) + ": " + hex2(a.memory[k]) + " against " +
                    hex2(b.memory[k]));
  }
  if (total > 8) out.push_back(std::to_string(total) + " bytes of memory differ in all");
  return out;
}

}  // namespace emu
