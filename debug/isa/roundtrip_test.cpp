// Round trips through the codec: decode, format, assemble the text again,
// compare the bytes, decode again, compare the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "isa/assembler.h"
#include "isa/decoder.h"
#include "isa/encoder.h"
#include "isa/formatter.h"

namespace dbg {
namespace {

// The item's text as the listing writes it, LONG marks included.
std::string textOf(Instruction inst) {
  markLongOperands(inst);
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

// The bytes after the opcode and ModRM byte: displacements and immediates of
// values a byte would hold (0000, 0005, 007F, FFFF) and of values it would not.
constexpr uint8_t kTails[][6] = {{0x05, 0x00, 0x05, 0x00, 0x05, 0x00},
                                 {0x80, 0x12, 0xFE, 0x34, 0x56, 0x78},
                                 {0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                                 {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                 {0x7F, 0x00, 0x34, 0x12, 0x7F, 0x00}};

// The text with its n-th LONG (counted from 0) taken out.
std::string withoutMark(const std::string& text, int n) {
  size_t at = text.find("LONG ");
  for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find("LONG ", at + 1);
  return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + 5);
}

// Every listing item, however it is encoded, reassembles to an item of the
// same length and meaning; where the bytes differ the reassembled ones are
// the assembler's own pick, and those list and reassemble byte for byte. A
// LONG in the listing is there only where it must be: without it the text
// assembles shorter.
TEST(RoundTripTest, EveryOpcodeWithEveryModrmReassemblesToItsLength) {
  int exact = 0, marked = 0, total = 0;
  for (const auto& tail : kTails) {
    for (int first = 0; first < 256; ++first) {
      for (int modrm = 0; modrm < 256; ++modrm) {
        uint8_t bytes[16] = {static_cast<uint8_t>(first), static_cast<uint8_t>(modrm)};
        std::copy(std::begin(tail), std::end(tail), bytes + 2);
        const uint16_t address = 0x1000;
        Instruction item = decode({bytes, kDecodeWindow}, address);
        const std::string text = textOf(item);
        const std::string where = hex(bytes, item.length) + " \"" + text + "\"";
        AssembleResult again = assembleLine(text, address);
        ASSERT_TRUE(again.ok) << where << " does not assemble";
        ++total;
        EXPECT_EQ(again.length(), item.length)
            << where << " reassembles to " << hex(again.bytes.data(), again.length());
        uint8_t pick[16] = {};
        std::copy_n(again.bytes.begin(), again.length(), pick);
        Instruction picked = decodeItem(pick, address, again.kind, again.length());
        EXPECT_TRUE(sameMeaning(item, picked))
            << where << " reassembles to " << hex(pick, again.length()) << " \"" << textOf(picked)
            << "\"";
        if (hex(pick, again.length()) == hex(bytes, item.length)) {
          ++exact;
        } else {
          AssembleResult twice = assembleLine(textOf(picked), address);
          EXPECT_EQ(hex(twice.bytes.data(), twice.length()), hex(pick, again.length()))
              << where << ": the assembler's " << textOf(picked) << " does not come back";
        }
        if (text.find("LONG ") == std::string::npos) continue;
        ++marked;
        for (int n = 0; withoutMark(text, n) != text; ++n) {
          AssembleResult bare = assembleLine(withoutMark(text, n), address);
          EXPECT_TRUE(bare.ok && bare.length() < item.length)
              << where << ": \"" << withoutMark(text, n) << "\" is no shorter";
        }
      }
    }
  }
  // Most encodings are the assembler's own; a few thousand are long ones.
  EXPECT_GT(exact, total / 2);
  EXPECT_GT(marked, 1000);
  EXPECT_LT(marked, total / 10);
}

struct MarkedForm {
  const char* bytes;
  const char* text;
};

// Encodings the assembler would write shorter, as the listing writes them:
// LONG right before what is encoded long. Each text assembles to its bytes.
const MarkedForm kMarkedForms[] = {
    // A word immediate that a sign-extended byte would hold (81, not 83).
    {"81C30500", "ADD BX,LONG 0005"},
    {"81FFFFFF", "CMP DI,LONG FFFF"},
    {"811F8000", "SBB WORD PTR [BX],0080"},  // no byte holds 0080: no mark
    {"81870500FBFF", "ADD WORD PTR [BX+LONG 0005],LONG FFFB"},
    {"8387050005", "ADD WORD PTR [BX+LONG 0005],+05"},
    // A word displacement that a byte would hold, 0 among them.
    {"8B870500", "MOV AX,[BX+LONG 0005]"},
    {"8B800000", "MOV AX,[BX+SI+LONG 0000]"},
    {"8B86FBFF", "MOV AX,[BP+LONG FFFB]"},
    {"26FF877F00", "INC WORD PTR ES:[BX+LONG 007F]"},
    {"D9870500", "FLD DWORD PTR [BX+LONG 0005]"},
    {"D98F0500", "ESC 09,[BX+LONG 0005]"},
    // A direct address through the ModRM byte (8B 06, not A1).
    {"8B063412", "MOV AX,[LONG 1234]"},
    {"88063412", "MOV [LONG 1234],AL"},
    {"2E8A063412", "MOV AL,CS:[LONG 1234]"},
    // A register in the r/m field where the opcode or an accumulator form
    // holds it.
    {"80C005", "ADD LONG AL,05"},
    {"81C03412", "ADD LONG AX,1234"},
    {"81C00500", "ADD LONG AX,LONG 0005"},
    {"81C80500", "OR LONG AX,0005"},  // OR takes no 83 form: the 81 form is the mark's
    {"F6C005", "TEST LONG AL,05"},
    {"F7C03412", "TEST LONG AX,1234"},
    {"C6C312", "MOV LONG BL,12"},
    {"C7C13412", "MOV LONG CX,1234"},
    {"FFC0", "INC LONG AX"},
    {"FFCF", "DEC LONG DI"},
    {"FFF2", "PUSH LONG DX"},
    {"8FC3", "POP LONG BX"},
    {"87C1", "XCHG LONG CX,AX"},
    {"87C8", "XCHG LONG AX,CX"},
    {"F0FFC0", "LOCK INC LONG AX"},
    // An immediate byte where the mnemonic has a form without one.
    {"CD03", "INT LONG 03"},
    // Same length as the assembler's pick: listed as DEBUG lists them.
    {"83C005", "ADD AX,+05"},
    {"8BC3", "MOV AX,BX"},
};

std::vector<uint8_t> bytesOf(const char* hexText) {
  std::vector<uint8_t> out;
  for (const char* p = hexText; p[0] && p[1]; p += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return out;
}

TEST(RoundTripTest, LongEncodingsListMarkedAndAssembleBack) {
  for (const MarkedForm& form : kMarkedForms) {
    const std::vector<uint8_t> bytes = bytesOf(form.bytes);
    Instruction item = decode({bytes.data(), bytes.size()}, 0x0100);
    EXPECT_EQ(item.length, static_cast<int>(bytes.size())) << form.bytes;
    EXPECT_EQ(textOf(item), form.text) << form.bytes;
    AssembleResult again = assembleLine(form.text, 0x0100);
    ASSERT_TRUE(again.ok) << form.text;
    const bool sameLengthAlias = std::string_view(form.text).find("LONG") == std::string::npos &&
                                 again.length() == item.length;
    if (!sameLengthAlias) {
      EXPECT_EQ(hex(again.bytes.data(), again.length()), form.bytes) << form.text;
    }
  }
}

TEST(RoundTripTest, AssembledBytesRoundTripExactly) {
  // Random byte streams: the first item of each, assembled again, is the
  // shortest encoding of its text, and that encoding must reproduce itself.
  std::mt19937 rng(8086);
  for (int n = 0; n < 20000; ++n) {
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    uint16_t address = static_cast<uint16_t>(rng());
    std::string text = textOf(decode(bytes, address));
    AssembleResult canonical = assembleLine(text, address);
    ASSERT_TRUE(canonical.ok) << text;
    uint8_t buffer[16] = {};
    for (int i = 0; i < canonical.length(); ++i) buffer[i] = canonical.bytes[i];
    Instruction item = decodeItem(buffer, address, canonical.kind, canonical.length());
    AssembleResult again = assembleLine(textOf(item), address);
    ASSERT_TRUE(again.ok) << textOf(item);
    EXPECT_EQ(hex(again.bytes.data(), again.length()), hex(buffer, canonical.length()))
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
