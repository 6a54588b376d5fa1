#include "qbasic_call.h"

#include <sstream>
#include <stdexcept>

#include "common/cp437.h"
#include "common/utf8.h"
#include "fixture.h"
#include "hex_text.h"

namespace emu {

namespace {

using hextext::hex2;
using hextext::hex4;

// DGROUP: BASIC's variables, the string space, asm$ and the stack.
constexpr uint16_t kDgroup = kDataSeg;
constexpr uint16_t kVariables = 0x0E00;  // 4 bytes for each argument
constexpr uint16_t kStrings = 0x0F00;    // 0x40 bytes for each string's characters
constexpr uint16_t kStringRoom = 0x40;
constexpr uint16_t kStackTop = 0xF000;  // SP before BASIC pushes the arguments

[[noreturn]] void fail(int line, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// A fixture is UTF-8 text: a string's characters are written as the CP437
// glyphs BASIC's screen shows for them ("╔" for C9).
std::string stringValue(const std::string& quoted, int line) {
  const std::string text = quoted.substr(1, quoted.size() - 2);
  std::string bytes;
  for (size_t at = 0; at < text.size();) {
    const utf8::Decoded d = utf8::decode(text, at);
    const std::optional<uint8_t> byte = d.length ? cp437::fromUnicode(d.character) : std::nullopt;
    if (!byte) fail(line, "a string holds CP437 characters in UTF-8: " + quoted);
    bytes += static_cast<char>(*byte);
    at += d.length;
  }
  return bytes;
}

uint16_t parseWord(const std::string& s, int line) {
  if (s.size() != 4 || s.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
    fail(line, "not a four-digit hexadecimal word: " + s);
  return static_cast<uint16_t>(std::stoul(s, nullptr, 16));
}

// NAME=VALUE items; a quoted value may hold blanks.
std::vector<std::pair<std::string, std::string>> assignments(const std::string& rest, int line) {
  std::vector<std::pair<std::string, std::string>> items;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ' || rest[i] == '\t') {
      ++i;
      continue;
    }
    std::size_t eq = rest.find('=', i);
    if (eq == std::string::npos) fail(line, "expected NAME=VALUE in: " + rest.substr(i));
    std::string name = rest.substr(i, eq - i);
    std::size_t end;
    std::string value;
    if (eq + 1 < rest.size() && rest[eq + 1] == '"') {
      end = rest.find('"', eq + 2);
      if (end == std::string::npos) fail(line, "unterminated string");
      value = rest.substr(eq + 1, end - eq);
      ++end;
    } else {
      end = rest.find_first_of(" \t", eq + 1);
      if (end == std::string::npos) end = rest.size();
      value = rest.substr(eq + 1, end - eq - 1);
    }
    items.emplace_back(name, value);
    i = end;
  }
  return items;
}

uint16_t wordAt(const std::vector<uint8_t>& memory, uint16_t offset) {
  return static_cast<uint16_t>(memory[linear(kDgroup, offset)] |
                               memory[linear(kDgroup, static_cast<uint16_t>(offset + 1))] << 8);
}

void putWord(RunSetup& setup, uint16_t offset, uint16_t value) {
  setup.memory.push_back(
      {linear(kDgroup, offset), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}});
}

}  // namespace

bool isQbFixture(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("call", 0) == 0 && (line.size() == 4 || line[4] == ' ' || line[4] == '\t'))
      return true;
  return false;
}

QbFixture parseQbFixture(const std::string& text) {
  QbFixture f;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool sawCall = false;
  auto find = [&](const std::string& name, int at) -> QbVariable& {
    for (QbVariable& v : f.args)
      if (v.name == name) return v;
    fail(at, "not an argument of the call: " + name);
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words, rest);
    if (verb == "call") {
      if (sawCall) fail(number, "a second call statement");
      sawCall = true;
      std::istringstream names(rest);
      std::string name;
      while (names >> name) {
        if (name.size() < 2 || (name.back() != '%' && name.back() != '$'))
          fail(number, "an argument is NAME% or NAME$: " + name);
        QbVariable v;
        v.name = name;
        v.isString = name.back() == '$';
        f.args.push_back(v);
      }
    } else if (verb == "before" || verb == "after") {
      if (!sawCall) fail(number, "before and after follow the call statement");
      for (const auto& [name, value] : assignments(rest, number)) {
        QbVariable& v = find(name, number);
        const bool quoted = value.size() >= 2 && value.front() == '"';
        if (v.isString != quoted)
          fail(number, name + " takes " + (v.isString ? "a string" : "a word"));
        if (verb == "before") {
          v.hasBefore = true;
          if (quoted)
            v.beforeText = stringValue(value, number);
          else
            v.before = parseWord(value, number);
          if (quoted && v.beforeText.size() > kStringRoom) fail(number, "string too long");
        } else {
          v.after = true;
          if (quoted)
            v.afterText = stringValue(value, number);
          else
            v.afterValue = parseWord(value, number);
        }
      }
    } else if (verb == "limit") {
      f.instructionLimit = std::stoull(rest);
    } else {
      fail(number, "unknown statement: " + verb);
    }
  }
  if (!sawCall) fail(number, "no call statement");
  bool checks = false;
  for (QbVariable& v : f.args) {
    if (v.isString && !v.hasBefore) fail(number, v.name + " needs a value before the call");
    checks |= v.after;
    if (v.isString && v.after && v.afterText.size() != v.beforeText.size())
      fail(number, v.name + ": the string keeps its length");
  }
  if (!checks) fail(number, "the fixture checks no variable");
  return f;
}

QbCall layoutQbCall(const QbFixture& fixture, uint16_t sadd) {
  QbCall call;
  RunSetup& setup = call.setup;
  setup.frame.codeSeg = kDgroup;
  setup.frame.dataSeg = kDgroup;
  setup.frame.stackSeg = kDgroup;
  setup.frame.stackTop = kStackTop;
  setup.loadOffset = sadd;
  setup.instructionLimit = fixture.instructionLimit;
  for (std::size_t k = 0; k < fixture.args.size(); ++k) {
    const QbVariable& v = fixture.args[k];
    const auto at = static_cast<uint16_t>(kVariables + 4 * k);
    const auto text = static_cast<uint16_t>(v.isString ? kStrings + kStringRoom * k : 0);
    call.addresses.push_back(at);
    call.textAt.push_back(text);
    setup.frame.pushed.push_back(at);
    if (v.isString) {
      putWord(setup, at, static_cast<uint16_t>(v.beforeText.size()));
      putWord(setup, static_cast<uint16_t>(at + 2), text);
      setup.memory.push_back(
          {linear(kDgroup, text), std::vector<uint8_t>(v.beforeText.begin(), v.beforeText.end())});
    } else if (v.hasBefore) {
      putWord(setup, at, v.before);
    }
  }
  return call;
}

std::vector<std::string> checkQbOutcome(const QbFixture& fixture, const QbCall& call,
                                        const Outcome& outcome, size_t codeSize) {
  std::vector<std::string> out;
  if (!outcome.returned) {
    out.push_back("the routine did not return to BASIC: " + outcome.stop);
    return out;
  }
  const CallFrame& frame = call.setup.frame;
  const Registers& regs = outcome.registers;
  if (regs.at("SP") != frame.stackTop)
    out.push_back("SP " + hex4(regs.at("SP")) + " after the return, not " + hex4(frame.stackTop) +
                  ": the routine must end with RETF " +
                  hex4(static_cast<uint16_t>(2 * fixture.args.size())));
  Registers kept = entryRegisters();
  for (const char* name : {"BP", "SI", "DI"})
    if (regs.at(name) != kept.at(name))
      out.push_back(std::string(name) + " " + hex4(regs.at(name)) + " after the return, not " +
                    hex4(kept.at(name)));
  for (const char* name : {"DS", "SS"})
    if (regs.at(name) != kDgroup)
      out.push_back(std::string(name) + " " + hex4(regs.at(name)) +
                    " after the return, not DGROUP " + hex4(kDgroup));
  if (regs.at("FLAGS") & flagBits().at("DF")) out.push_back("DF set after the return");

  // The variables, and which bytes they account for.
  std::vector<bool> accounted(kMemorySize, false);
  for (std::size_t k = 0; k < fixture.args.size(); ++k) {
    const QbVariable& v = fixture.args[k];
    if (!v.after) continue;
    if (v.isString) {
      for (std::size_t i = 0; i < v.afterText.size(); ++i) {
        const uint32_t a = linear(kDgroup, static_cast<uint16_t>(call.textAt[k] + i));
        accounted[a] = true;
        if (outcome.memory[a] != static_cast<uint8_t>(v.afterText[i])) {
          std::string got;
          for (std::size_t j = 0; j < v.afterText.size(); ++j)
            got += static_cast<char>(
                outcome.memory[linear(kDgroup, static_cast<uint16_t>(call.textAt[k] + j))]);
          out.push_back(v.name + " is \"" + got + "\", not \"" + v.afterText + "\"");
          break;
        }
      }
    } else {
      const uint16_t got = wordAt(outcome.memory, call.addresses[k]);
      accounted[linear(kDgroup, call.addresses[k])] = true;
      accounted[linear(kDgroup, static_cast<uint16_t>(call.addresses[k] + 1))] = true;
      if (got != v.afterValue)
        out.push_back(v.name + " is " + hex4(got) + ", not " + hex4(v.afterValue));
    }
  }

  const uint32_t code = linear(kDgroup, call.setup.loadOffset);
  const uint32_t scratch = linear(kDgroup, static_cast<uint16_t>(frame.entrySp() - kStackScratch));
  const uint32_t scratchEnd = linear(kDgroup, frame.entrySp());
  int shown = 0;
  std::size_t total = 0;
  for (uint32_t a = 0; a < kMemorySize; ++a) {
    if (accounted[a] || (a >= code && a < code + codeSize) || (a >= scratch && a < scratchEnd) ||
        outcome.memory[a] == outcome.initialMemory[a])
      continue;
    ++total;
    if (shown++ < 8)
      out.push_back("memory " + describeAddress(a) + " written: " + hex2(outcome.initialMemory[a]) +
                    " became " + hex2(outcome.memory[a]));
  }
  if (total > 8) out.push_back(std::to_string(total) + " bytes written in all");
  return out;
}

std::string callLine(const QbFixture& fixture) {
  std::string line = "CALL ABSOLUTE(";
  for (const QbVariable& v : fixture.args) line += v.name + ", ";
  return line + "SADD(asm$))";
}

}  // namespace emu
