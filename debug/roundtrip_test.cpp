// Round trips through the codec: decode, format, assemble the text again,
// compare the bytes, decode again, compare the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "assembler.h"
#include "decoder.h"
#include "encoder.h"
#include "formatter.h"

namespace dbg {
namespace {

std::string textOf(const Instruction& inst) {
  InstructionText t;
  if (formatInstruction(inst, t) != FormatStatus::kOk) return "(no row)";
  return t.operands.empty() ? t.mnemonic : t.mnemonic + " " + t.operands;
}

std::string hex(const uint8_t* bytes, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) appendHex2(s, bytes[i]);
  return s;
}

bool sameOperand(const Operand& a, const Operand& b) {
  return a.type == b.type && a.reg == b.reg && a.base == b.base && a.disp == b.disp &&
         a.value == b.value && a.segment == b.segment && a.size == b.size;
}

// Whether two decoded items do the same, however they are encoded: displacement
// widths, accumulator or sign-extended immediates, XCHG's operand order.
bool sameMeaning(const Instruction& a, const Instruction& b) {
  auto isNop = [](const Instruction& i) {
    return i.mnemonic == "NOP" ||
           (i.mnemonic == "XCHG" && i.operands[0].type == OperandType::kReg16 &&
            i.operands[0].reg == 0 && sameOperand(i.operands[0], i.operands[1]));
  };
  if (a.kind != b.kind || a.prefixCount != b.prefixCount || a.prefixes != b.prefixes) {
    return false;
  }
  if (a.kind != ItemKind::kInstruction) {
    return a.length == b.length && a.dataCount == b.dataCount &&
           std::equal(a.data.begin(), a.data.begin() + a.dataCount, b.data.begin());
  }
  if (isNop(a) && isNop(b)) return true;
  if (a.mnemonic != b.mnemonic || a.operandCount != b.operandCount) return false;
  bool inOrder =
      sameOperand(a.operands[0], b.operands[0]) && sameOperand(a.operands[1], b.operands[1]);
  bool swapped = a.mnemonic == "XCHG" && sameOperand(a.operands[0], b.operands[1]) &&
                 sameOperand(a.operands[1], b.operands[0]);
  return inOrder || swapped;
}

enum class Trip { kSameBytes, kSameText, kBroken };

// Decodes `bytes` at `address`, reassembles the text and decodes the result:
// the same bytes, other bytes with the same text, or a broken trip.
Trip roundTrip(const uint8_t* bytes, uint16_t address, std::string& report) {
  Instruction first = decode({bytes, kDecodeWindow}, address);
  std::string text = textOf(first);
  AssembleResult again = assembleLine(text, address);
  if (!again.ok) {
    report = hex(bytes, first.length) + " lists as \"" + text + "\", which does not assemble";
    return Trip::kBroken;
  }
  uint8_t buffer[16] = {};
  for (int i = 0; i < again.length; ++i) buffer[i] = again.bytes[i];
  Instruction second = decodeItem(buffer, address, again.kind, again.length);
  if (!sameMeaning(first, second)) {
    report = hex(bytes, first.length) + " \"" + text + "\" reassembles to " +
             hex(buffer, again.length) + " \"" + textOf(second) + "\"";
    return Trip::kBroken;
  }
  return hex(buffer, again.length) == hex(bytes, first.length) ? Trip::kSameBytes : Trip::kSameText;
}

// CD 03 lists as INT 03, which assembles to the one-byte INT 3.
bool isIntThreeLongForm(const uint8_t* bytes) { return bytes[0] == 0xCD && bytes[1] == 0x03; }

TEST(RoundTripTest, EveryOpcodeWithEveryModrmListsAsReassemblableText) {
  int exact = 0, total = 0;
  for (int first = 0; first < 256; ++first) {
    for (int modrm = 0; modrm < 256; ++modrm) {
      uint8_t bytes[16] = {static_cast<uint8_t>(first),
                           static_cast<uint8_t>(modrm),
                           0x80,
                           0x12,
                           0xFE,
                           0x34,
                           0x56,
                           0x78};
      if (isIntThreeLongForm(bytes)) continue;
      std::string report;
      Trip trip = roundTrip(bytes, 0x1000, report);
      EXPECT_NE(trip, Trip::kBroken) << report;
      exact += trip == Trip::kSameBytes;
      ++total;
    }
  }
  // Bytes may differ only where the decoded encoding is not the shortest one;
  // most of them are the shortest.
  EXPECT_GT(exact, total / 2);
}

TEST(RoundTripTest, AssembledBytesRoundTripExactly) {
  // Random byte streams: the first item of each, assembled again, is the
  // shortest encoding of its text, and that encoding must reproduce itself.
  std::mt19937 rng(8086);
  for (int n = 0; n < 20000; ++n) {
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    if (isIntThreeLongForm(bytes)) continue;
    uint16_t address = static_cast<uint16_t>(rng());
    std::string text = textOf(decode(bytes, address));
    AssembleResult canonical = assembleLine(text, address);
    ASSERT_TRUE(canonical.ok) << text;
    uint8_t buffer[16] = {};
    for (int i = 0; i < canonical.length; ++i) buffer[i] = canonical.bytes[i];
    Instruction item = decodeItem(buffer, address, canonical.kind, canonical.length);
    AssembleResult again = assembleLine(textOf(item), address);
    ASSERT_TRUE(again.ok) << textOf(item);
    EXPECT_EQ(hex(again.bytes.data(), again.length), hex(buffer, canonical.length))
        << text << " / " << textOf(item);
  }
}

}  // namespace
}  // namespace dbg

namespace dbg {
namespace {

// The decoder's Instruction goes straight to the encoder, with no text in
// between: it encodes within the decoded length (the encoder picks the
// shortest form) under the same mnemonic, and decoding and encoding that
// again gives the same bytes.
TEST(RoundTripTest, DecodedInstructionsEncodeWithoutText) {
  for (int first = 0; first < 256; ++first) {
    for (int modrm = 0; modrm < 256; modrm += 3) {
      const uint8_t bytes[16] = {static_cast<uint8_t>(first),
                                 static_cast<uint8_t>(modrm),
                                 0x80,
                                 0x12,
                                 0xFE,
                                 0x34,
                                 0x56,
                                 0x78};
      for (Decoding decoding : {Decoding::kListing, Decoding::kExecution}) {
        Instruction decoded = decode(bytes, 0x2000, decoding);
        // SALC and SETMO exist for the processor only: nothing assembles them.
        if (decoded.kind != ItemKind::kInstruction || rowsForMnemonic(decoded.mnemonic).empty()) {
          continue;
        }
        const OpcodeEntry* decodedRow = decoded.entry;
        const int decodedLength = decoded.length;  // encode() records its own length
        EncodeResult once = encode(decoded, 0x2000);
        const std::string where = hex(bytes, 3) + " " + textOf(decode(bytes, 0x2000, decoding));
        // Some encodings only the processor runs have no form the assembler
        // writes: POP CS, FE's calls, jumps and pushes of a byte.
        if ((decodedRow->flags & kDecodeOnly) && once.error == EncodeError::kOperands) continue;
        ASSERT_EQ(once.error, EncodeError::kNone) << where;
        // OR, AND and XOR's 83 form is listed but assembled as DEBUG does, in
        // the longer 81 form.
        if (decodedRow->flags & kListOnly) {
          EXPECT_LE(once.length, decodedLength + 1) << where;
        } else {
          EXPECT_LE(once.length, decodedLength) << where;
        }
        EXPECT_EQ(decoded.entry, once.entry) << where << ": the row used is not recorded";
        EXPECT_EQ(decodedRow->mnemonic, std::string_view(once.entry->mnemonic)) << where;
        Instruction again =
            decode({once.bytes.data(), static_cast<size_t>(once.length)}, 0x2000, decoding);
        EncodeResult twice = encode(again, 0x2000);
        EXPECT_EQ(hex(twice.bytes.data(), twice.length), hex(once.bytes.data(), once.length))
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace dbg
