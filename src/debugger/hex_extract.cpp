#include "debugger/hex_extract.h"

#include "debugger/capture.h"
#include "runtime/files.h"
#include "runtime/strings.h"

namespace hexweld {

namespace {

constexpr int kHexChannel = 2;
constexpr int kInstructionChannel = 5;

constexpr long kByteColumn = 11;
constexpr long kByteColumnWidth = 14;

}  // namespace

std::string bytePiece(std::string_view instructionLine) {
  return trim(mid(instructionLine, kByteColumn, kByteColumnWidth));
}

void extractHex(long lineCount) {
  openInput(kInstructionChannel, kInstructionFile);
  const long lines = lineCount + 1;
  for (long k = 1; k <= lines; ++k) {
    writeText(kHexChannel, bytePiece(readLine(kInstructionChannel)));
  }
}

}  // namespace hexweld
