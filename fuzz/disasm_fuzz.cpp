// The disassembler over arbitrary bytes, as "u" walks a segment: item after
// item from the start of the input. For every item:
//   - its length is 1 to kMaxItemBytes, so its bytes fit the listing's byte
//     column (positions 11 to 24, 14 characters);
//   - its listing line carries exactly those bytes in that column, which is
//     what hexweld cuts out (bytePiece), the address in positions 1 to 9 and
//     nothing but the text after position 24;
//   - an instruction's text assembles again, at the same address, to an item
//     of the decoded length (an encoding the assembler would write shorter
//     lists with LONG, 8B870500 as "MOV AX,[BX+LONG 0005]"), and the listing
//     of what it assembled to assembles to the same bytes again.
// The first two input bytes give the address of the first item.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/hex_extract.h"
#include "fuzz_support.h"
#include "isa/assembler.h"
#include "isa/decoder.h"
#include "isa/encoder.h"
#include "isa/formatter.h"

namespace {

std::string hexOf(const uint8_t* bytes, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) dbg::appendHex2(out, bytes[i]);
  return out;
}

std::string listingText(const dbg::InstructionText& t) { return t.mnemonic + " " + t.operands; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint16_t address = static_cast<uint16_t>(data[0] | data[1] << 8);
  // The decoder reads up to kDecodeWindow bytes from an item's start;
  // the segment beyond the input is zero, as in a fresh debug session.
  std::vector<uint8_t> code(data + 2, data + size);
  const std::size_t codeSize = code.size();
  code.resize(codeSize + dbg::kDecodeWindow, 0);

  for (std::size_t pos = 0; pos < codeSize;) {
    const uint16_t at = static_cast<uint16_t>(address + pos);
    dbg::Instruction inst = dbg::decode({code.data() + pos, code.size() - pos}, at);
    std::string_view input(reinterpret_cast<const char*>(code.data() + pos), dbg::kMaxItemBytes);
    if (inst.length < 1 || inst.length > dbg::kMaxItemBytes) {
      std::fprintf(stderr, "decoded length %d\n", inst.length);
      fuzz::fail("a decoded item does not fit the byte column", input);
    }
    dbg::markLongOperands(inst);
    dbg::InstructionText text;
    fuzz::check(dbg::formatInstruction(inst, text) == dbg::FormatStatus::kOk,
                "a decoded item has no row to format", input);
    std::string line;
    dbg::appendListingLine(line, 0x0B3C, at, code.data() + pos, inst.length, text);
    const std::string hex = hexOf(code.data() + pos, inst.length);
    fuzz::check(hexweld::bytePiece(line) == hex, "the byte column does not hold the bytes", line);
    fuzz::check(line.size() >= 10 && line[4] == ':' && line[9] == ' ',
                "the listing line does not start with the address", line);
    fuzz::check(line.back() != ' ', "the listing line ends in a blank", line);

    // The assembler refuses an item that would run past the end of the
    // segment; the decoder lists one there, reading on from offset 0.
    if (inst.kind == dbg::ItemKind::kInstruction && at + inst.length <= 0x10000) {
      const std::string source = listingText(text);
      dbg::AssembleResult again = dbg::assembleLine(source, at);
      if (!again.ok || again.length() != inst.length) {
        std::fprintf(stderr, "bytes %s at %04X list as '%s'; assembling that gives %s, length %d\n",
                     hex.c_str(), at, source.c_str(), again.ok ? "ok" : "an error", again.length());
        fuzz::fail("a listed instruction does not assemble back to its length", line);
      }
      uint8_t bytes2[dbg::kDecodeWindow] = {};
      for (int i = 0; i < again.length(); ++i) bytes2[i] = again.bytes[i];
      dbg::Instruction back = dbg::decodeItem(bytes2, at, again.kind, again.length());
      dbg::markLongOperands(back);
      dbg::InstructionText back2;
      fuzz::check(dbg::formatInstruction(back, back2) == dbg::FormatStatus::kOk,
                  "a decoded item has no row to format", line);
      const std::string backText = listingText(back2);
      dbg::AssembleResult third = dbg::assembleLine(backText, at);
      const std::string hex2 = hexOf(bytes2, again.length());
      if (!third.ok || hexOf(third.bytes.data(), third.length()) != hex2) {
        std::fprintf(stderr, "'%s' assembles to %s, which lists as '%s', which assembles to %s\n",
                     source.c_str(), hex2.c_str(), backText.c_str(),
                     third.ok ? hexOf(third.bytes.data(), third.length()).c_str() : "an error");
        fuzz::fail("assembling a listing is not stable after one round", line);
      }
    }
    pos += static_cast<std::size_t>(inst.length);
  }
  return 0;
}
