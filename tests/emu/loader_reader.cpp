#include "loader_reader.h"

#include <stdexcept>

#include "hex_text.h"
#include "loader_text.h"

namespace emu {

namespace {

constexpr std::string_view kFirstCode = "asm$ = \"";
constexpr std::string_view kMoreCode = "asm$ = asm$ + \"";

using hexweld::testing::kLoaderTail;

std::vector<std::string> splitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos)
      throw std::runtime_error("line " + std::to_string(lines.size() + 1) + ": no CR LF line end");
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos)
      throw std::runtime_error("line " + std::to_string(lines.size() + 1) + ": stray CR or LF");
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

[[noreturn]] void bad(size_t index, const std::string& what) {
  throw std::runtime_error("line " + std::to_string(index + 1) + ": " + what);
}

// The literal of a code line that starts with `head` and ends in a quote.
std::string literal(const std::string& line, std::string_view head, size_t index) {
  if (line.size() < head.size() + 1 || line.compare(0, head.size(), head) != 0 ||
      line.back() != '"')
    bad(index, "not a code line: " + line);
  std::string digits = line.substr(head.size(), line.size() - head.size() - 1);
  if (digits.find('"') != std::string::npos) bad(index, "quote inside a literal");
  return digits;
}

}  // namespace

std::string loaderDigits(const std::string& text) {
  std::vector<std::string> lines = splitCrLf(text);
  if (lines.empty() || lines[0] != "CLS") bad(0, "expected CLS");
  if (lines.size() < 2) bad(1, "no code line");
  // The code lines: every one but the last holds 70 digits, the last fewer
  // (none when the digit count is a multiple of 70).
  std::vector<std::string> pieces{literal(lines[1], kFirstCode, 1)};
  size_t i = 2;
  while (i < lines.size() && lines[i].starts_with(kMoreCode)) {
    if (pieces.back().size() != 70) bad(i - 1, "code line before the last does not hold 70 digits");
    pieces.push_back(literal(lines[i], kMoreCode, i));
    ++i;
  }
  if (pieces.back().size() >= 70)
    bad(i - 1, "last code line holds 70 digits or more; an empty code line must follow 70");
  std::string digits;
  for (const auto& piece : pieces) digits += piece;
  for (size_t k = 0; k < kLoaderTail.size(); ++k, ++i) {
    if (i >= lines.size()) bad(i, "loader ends early");
    if (lines[i] != kLoaderTail[k])
      bad(i, "expected '" + std::string(kLoaderTail[k]) + "', got '" + lines[i] + "'");
  }
  if (i != lines.size()) bad(i, "text after DEF SEG");
  return digits;
}

uint8_t valHex(std::string_view piece) {
  unsigned value = 0;
  for (char c : piece) {
    if (c == ' ') continue;
    const int d = hextext::hexDigitValue(c);
    if (d < 0) break;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint8_t>(value);
}

std::vector<uint8_t> digitsToBytes(std::string_view digits) {
  std::vector<uint8_t> bytes;
  for (size_t p = 0; p < digits.size(); p += 2) bytes.push_back(valHex(digits.substr(p, 2)));
  return bytes;
}

bool allHexDigits(std::string_view digits) {
  for (char c : digits)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace emu
