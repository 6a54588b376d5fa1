#include "debugger/hex_extract.h"

#include "common/ascii.h"
#include "debugger/exchange_files.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

constexpr long kByteColumn = 11;
constexpr long kByteColumnWidth = 14;

}  // namespace

std::string bytePiece(std::string_view instructionLine) {
  return trim(mid(instructionLine, kByteColumn, kByteColumnWidth));
}

bool isMachineCode(std::string_view piece) {
  // Every instruction line has at least one byte: a line without any is a
  // listing line where none belongs, or one cut short.
  if (piece.empty() || piece.size() % 2 != 0) return false;
  for (char c : piece) {
    if (!ascii::isHexDigit(c)) return false;
  }
  return true;
}

std::optional<std::string> extractHex(long lineCount) {
  openInput(kInstructionChannel, kInstructionFile);
  const long lines = lineCount + 1;
  std::string line;
  for (long k = 1; k <= lines; ++k) {
    readLine(kInstructionChannel, line);
    // The byte column: up to 14 characters from column 11, trimmed.
    const std::string_view column =
        line.size() < kByteColumn
            ? std::string_view()
            : std::string_view(line).substr(kByteColumn - 1, kByteColumnWidth);
    const std::string_view piece = trimmedView(column);
    if (!isMachineCode(piece)) return line;
    writeText(kHexChannel, piece);
  }
  return std::nullopt;
}

}  // namespace hexweld
