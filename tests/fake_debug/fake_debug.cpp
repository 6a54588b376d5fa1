// A stand-in for the debugger in hexweld's black-box tests. It reads its
// command script on standard input and writes a listing on standard output.
//
// Environment:
//   FAKE_DEBUG_SCRIPT_COPY  file to save the script received, byte for byte
//   FAKE_DEBUG_LISTING      file whose bytes are written as the listing,
//                           whatever the script said
//   FAKE_DEBUG_MODE         "exit": end at once, reading and writing nothing;
//                           "silent": read the script, write nothing;
//                           "garbage": read the script, write bytes that are
//                           no listing
// Otherwise it behaves like the debugger for the commands hexweld sends:
// "a" assembles the lines up to an empty one (a small instruction set; an
// unknown line gets an error marker and the address is prompted again), "u"
// unassembles 32 bytes from the given offset or from where the last one
// stopped, "q" quits. Every command is echoed after a "-" prompt.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hex_text.h"

namespace {

constexpr const char* kSegment = "0B3E";

struct Assembled {
  std::vector<unsigned char> bytes;
  std::string text;  // as unassembled
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Blanks and tabs around, a ";" comment and doubled blanks removed.
std::string normalise(const std::string& line) {
  std::string s = line.substr(0, line.find(';'));
  std::string out;
  for (char c : s) {
    if (c == '\t') c = ' ';
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return lower(out);
}

std::optional<unsigned> hexNumber(const std::string& s, std::size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return static_cast<unsigned>(std::stoul(s, nullptr, 16));
}

using hextext::hex2;
using hextext::hex4;

std::optional<Assembled> assemble(const std::string& line) {
  static const std::map<std::string, std::pair<unsigned char, std::string>> kOneByte = {
      {"nop", {0x90, "NOP"}},           {"ret", {0xC3, "RET"}},
      {"retf", {0xCB, "RETF"}},         {"cld", {0xFC, "CLD"}},
      {"std", {0xFD, "STD"}},           {"cli", {0xFA, "CLI"}},
      {"sti", {0xFB, "STI"}},           {"push ax", {0x50, "PUSH    AX"}},
      {"pop ax", {0x58, "POP     AX"}}, {"push bx", {0x53, "PUSH    BX"}},
      {"pop bx", {0x5B, "POP     BX"}}, {"inc ax", {0x40, "INC     AX"}},
      {"dec ax", {0x48, "DEC     AX"}}, {"int 3", {0xCC, "INT     3"}},
  };
  const std::string s = normalise(line);
  if (auto it = kOneByte.find(s); it != kOneByte.end()) {
    return Assembled{{it->second.first}, it->second.second};
  }
  if (s.rfind("int ", 0) == 0) {
    if (auto n = hexNumber(s.substr(4), 2)) {
      return Assembled{{0xCD, static_cast<unsigned char>(*n)}, "INT     " + hex2(*n)};
    }
  }
  if (s.rfind("mov ax,", 0) == 0) {
    if (auto n = hexNumber(s.substr(7), 4)) {
      return Assembled{
          {0xB8, static_cast<unsigned char>(*n & 0xFF), static_cast<unsigned char>(*n >> 8)},
          "MOV     AX," + hex4(*n)};
    }
  }
  if (s.rfind("mov ah,", 0) == 0) {
    if (auto n = hexNumber(s.substr(7), 2)) {
      return Assembled{{0xB4, static_cast<unsigned char>(*n)}, "MOV     AH," + hex2(*n)};
    }
  }
  return std::nullopt;
}

// Splits at CR LF, CR or LF; a last line without a line end is a line too.
std::vector<std::string> scriptLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

class FakeDebugger {
 public:
  void run(const std::vector<std::string>& script) {
    std::size_t i = 0;
    while (i < script.size()) {
      const std::string& command = script[i++];
      out_ << "-" << command << "\r\n";
      const std::string c = lower(normalise(command));
      if (c == "q") return;
      if (!c.empty() && c[0] == 'a') {
        unsigned at = parseAddress(c.substr(1)).value_or(0);
        i = assembleFrom(script, i, at);
      } else if (!c.empty() && c[0] == 'u') {
        if (auto at = parseAddress(c.substr(1))) next_ = *at;
        unassemble();
      } else if (!c.empty()) {
        out_ << "^ Error\r\n";
      }
    }
  }
  std::string listing() const { return out_.str(); }

 private:
  static std::optional<unsigned> parseAddress(const std::string& s) {
    std::string t = normalise(s);
    if (t.empty()) return std::nullopt;
    return hexNumber(t, 4);
  }

  std::size_t assembleFrom(const std::vector<std::string>& script, std::size_t i, unsigned at) {
    for (;;) {
      out_ << kSegment << ":" << hex4(at) << " ";
      if (i == script.size()) return i;
      const std::string& line = script[i++];
      out_ << line << "\r\n";
      if (normalise(line).empty()) return i;
      if (std::optional<Assembled> code = assemble(line)) {
        for (unsigned char b : code->bytes) memory_[(at++) & 0xFFFF] = b;
      } else {
        out_ << "                ^ Error\r\n";
      }
    }
  }

  // Decodes what assemble can produce; anything else as two-byte "ADD".
  Assembled decode(unsigned at) const {
    const unsigned char op = memory_[at & 0xFFFF];
    auto byteAt = [&](unsigned k) { return memory_[(at + k) & 0xFFFF]; };
    for (const char* name : {"nop", "ret", "retf", "cld", "std", "cli", "sti", "push ax", "pop ax",
                             "push bx", "pop bx", "inc ax", "dec ax", "int 3"}) {
      std::optional<Assembled> a = assemble(name);
      if (a->bytes[0] == op) return *a;
    }
    if (op == 0xCD) return {{op, byteAt(1)}, "INT     " + hex2(byteAt(1))};
    if (op == 0xB4) return {{op, byteAt(1)}, "MOV     AH," + hex2(byteAt(1))};
    if (op == 0xB8) {
      return {{op, byteAt(1), byteAt(2)}, "MOV     AX," + hex4(byteAt(1) | (byteAt(2) << 8))};
    }
    return {{op, byteAt(1)}, "ADD     [BX+SI],AL"};
  }

  void unassemble() {
    const unsigned end = next_ + 32;
    while (next_ < end) {
      const Assembled a = decode(next_);
      std::string bytes;
      for (unsigned char b : a.bytes) bytes += hex2(b);
      bytes.resize(14, ' ');
      out_ << kSegment << ":" << hex4(next_) << " " << bytes << a.text << "\r\n";
      next_ += static_cast<unsigned>(a.bytes.size());
    }
  }

  std::array<unsigned char, 65536> memory_{};
  unsigned next_ = 0;
  std::ostringstream out_;
};

std::string getenvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void writeAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::exit(3);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main() {
  const std::string mode = getenvOr("FAKE_DEBUG_MODE");
  if (mode == "exit") return 0;

  std::string script(std::istreambuf_iterator<char>(std::cin), {});
  if (const std::string copy = getenvOr("FAKE_DEBUG_SCRIPT_COPY"); !copy.empty()) {
    std::ofstream(copy, std::ios::binary) << script;
  }
  if (mode == "silent") return 0;
  if (mode == "garbage") {
    writeAll(std::string("\x01\xfe\x7f garbage, no listing here \x00\xff", 32));
    return 0;
  }
  if (const std::string listing = getenvOr("FAKE_DEBUG_LISTING"); !listing.empty()) {
    std::ifstream in(listing, std::ios::binary);
    if (!in) return 2;
    writeAll(std::string(std::istreambuf_iterator<char>(in), {}));
    return 0;
  }
  FakeDebugger debugger;
  debugger.run(scriptLines(script));
  writeAll(debugger.listing());
  return 0;
}
