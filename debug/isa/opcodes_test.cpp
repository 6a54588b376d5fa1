/*
 * Checks the instruction table against the encoder, the decoder and the lookup by mnemonic. The
 * round trip builds operands from a row's three forms with sampleFor, encodes them as if at
 * address 1000, and expects decoding to lead back to the same row. Rows that only the assembler or
 * only the engine takes are picked by their flags and have tests of their own. Rows are compared
 * by address, so the tests rely on encode, decode and rowsForMnemonic handing out pointers into
 * the one table. The remaining tests pin single lookups, the prefix bytes and the size rule.
 */
#include "isa/opcodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "isa/decoder.h"
#include "isa/encoder.h"

namespace dbg {
namespace {

using F = Form;
using T = OperandType;

// An operand that fits `form` and no shorter form: memory with a 16-bit
// displacement, registers other than the accumulator, far jump targets.
Operand sampleFor(Form form) {
  // F::kNone returns this as constructed, so callers can ask for three samples whatever the row
  // takes; operandCount tells how many of them count.
  Operand op;
  auto reg = [&](T type, int n) {
    op.type = type;
    op.reg = static_cast<uint8_t>(n);
  };
  auto memory = [&](int size, Base base) {
    op.type = T::kMemory;
    op.size = static_cast<uint8_t>(size);
    op.base = base;
    // Outside the range of a signed byte (-80 to 7F), so the byte displacement cannot be chosen.
    op.disp = 0x1234;
  };
  auto imm = [&](uint16_t v) {
    op.type = T::kImmediate;
    op.value = v;
  };
  switch (form) {
    case F::kNone:
      break;
    case F::kAL:
      reg(T::kReg8, 0);
      break;
    case F::kAX:
      reg(T::kReg16, 0);
      break;
    case F::kCL:
      reg(T::kReg8, 1);
      break;
    case F::kDX:
      reg(T::kReg16, 2);
      break;
    case F::kES:
      reg(T::kSreg, 0);
      break;
    case F::kCS:
      reg(T::kSreg, 1);
      break;
    case F::kSS:
      reg(T::kSreg, 2);
      break;
    case F::kDS:
      reg(T::kSreg, 3);
      break;
    case F::kOne:
      imm(1);
      break;
    case F::kThree:
      imm(3);
      break;
    case F::kR8:
    case F::kOpReg8:
      // Number 3 avoids AL (0) and CL (1), which have forms of their own; a sample of those could
      // match a row with the fixed register instead.
      reg(T::kReg8, 3);
      break;
    case F::kR16:
    case F::kOpReg16:
      reg(T::kReg16, 3);
      break;
    case F::kSreg:
      reg(T::kSreg, 2);
      break;
    case F::kRM8:
      memory(1, Base::kBxDi);
      break;
    case F::kRM16:
      memory(2, Base::kBxDi);
      break;
    case F::kMem:
    case F::kRMAny:
      memory(0, Base::kBxDi);
      break;
    case F::kMemFar:
      memory(4, Base::kBxDi);
      break;
    case F::kST:
      reg(T::kSt, 0);
      // Plain ST and ST(0) share register number 0; this flag alone tells them apart, as in the
      // parser.
      op.stackTop = true;
      break;
    case F::kSTi:
      reg(T::kSt, 3);
      break;
    case F::kMem32:
      memory(4, Base::kBxDi);
      break;
    case F::kMem64:
      memory(8, Base::kBxDi);
      break;
    case F::kMem80:
      memory(10, Base::kBxDi);
      break;
    case F::kST1:
      reg(T::kSt, 1);
      break;
    case F::kMem16:
    case F::kMemWord:
      memory(2, Base::kBxDi);
      break;
    case F::kMemNoSize:
      memory(0, Base::kBxDi);
      break;
    case F::kMoffs8:
      memory(1, Base::kDirect);
      break;
    case F::kMoffs16:
      memory(2, Base::kDirect);
      break;
    case F::kImm8:
      imm(0x12);
      break;
    case F::kImm16:
      imm(0x1234);
      break;
    case F::kSImm8:
      // The byte F0 sign-extended. 00F0 would not do: its low byte comes back as FFF0.
      imm(0xFFF0);
      break;
    case F::kEscNum:
      imm(0x2D);
      break;
    case F::kRel8:
      // A target address, not a distance: a two-byte jump at 1000 ends at 1002, so the byte stored
      // is 0E.
      imm(0x1010);
      break;
    case F::kRel16:
      // From a three-byte jump at 1000 the distance is 4000 - 1003 = 2FFD, which no signed byte
      // holds.
      imm(0x4000);
      break;
    case F::kFarPtr:
      op.type = T::kFarPointer;
      op.segment = 0x1234;
      op.value = 0x5678;
      break;
  }
  return op;
}

TEST(OpcodesTest, EveryShownRowEncodesAndDecodesToItself) {
  for (const OpcodeEntry& row : opcodeTable()) {
    if (row.flags & (kAsmOnly | kPrefix | kDecodeOnly)) continue;
    Instruction inst;
    inst.mnemonic = row.mnemonic;
    inst.operands = {sampleFor(row.op1), sampleFor(row.op2), sampleFor(row.op3)};
    inst.operandCount = operandCount(row);
    // On the first processor that has the row.
    const Level level = row.levels.from;
    // The address must match the one given to decode below, since relative jumps are stored as
    // distances from it. This call also records the chosen row in inst.entry.
    EncodeResult encoded = encode(inst, 0x1000, level);
    ASSERT_EQ(encoded.error, EncodeError::kNone) << row.mnemonic;
    if (encoded.entry != &row) {
      // Passed over: a form DEBUG never assembles (the 83 form of OR), or an
      // alias listed as its primary row is (DC D1 lists as FCOM ST(1)),
      // which comes first and encodes the same operands as long.
      const OpcodeEntry& chosen = *encoded.entry;
      // Comparing addresses gives table order, as the rows lie in one array. The mnemonics are
      // compared as text, not as pointers.
      const bool alias = chosen.op1 == row.op1 && chosen.op2 == row.op2 && &chosen < &row &&
                         std::string_view(chosen.mnemonic) == row.mnemonic;
      EXPECT_TRUE((row.flags & kListOnly) || alias) << row.mnemonic << " chose another row";
      // Kept now because the next call overwrites encoded.
      const int chosenLength = encoded.length;
      // Forces the passed-over row, so that its own bytes still go through the decoder below.
      encoded = encodeWithRow(inst, row, 0x1000);
      ASSERT_EQ(encoded.error, EncodeError::kNone) << row.mnemonic;
      if (alias) {
        EXPECT_EQ(encoded.length, chosenLength) << row.mnemonic;
      }
    } else {
      EXPECT_EQ(inst.entry, &row) << row.mnemonic << " not recorded in the instruction";
      EXPECT_FALSE(row.flags & kListOnly) << row.mnemonic << " is assembled";
    }
    // The zeros after the instruction give the decoder defined bytes to read if it looks past the
    // end.
    uint8_t bytes[16] = {};
    for (int i = 0; i < encoded.length; ++i) bytes[i] = encoded.bytes[i];
    Instruction decoded = decode(bytes, 0x1000, Decoding::kListing, level);
    EXPECT_EQ(decoded.entry, &row) << row.mnemonic << " decodes as " << decoded.mnemonic;
    EXPECT_EQ(decoded.length, encoded.length) << row.mnemonic;
  }
}

TEST(OpcodesTest, DecodeOnlyRowsDecodeOnlyForTheProcessor) {
  int seen = 0;
  for (const OpcodeEntry& row : opcodeTable()) {
    if (!(row.flags & kDecodeOnly)) continue;
    ++seen;
    const Level level = row.levels.from;
    const auto offered = rowsForMnemonic(row.mnemonic, level);
    EXPECT_TRUE(std::none_of(offered.begin(), offered.end(),
                             [&](const OpcodeEntry* r) { return r == &row; }))
        << row.mnemonic << " is offered to the assembler";
    // A ModRM byte with the row's extension in its reg field, memory at [BX+SI].
    const auto second = static_cast<uint8_t>(row.modrm >= 0 ? row.modrm << 3 : 0x10);
    const uint8_t bytes[16] = {row.opcode, second};
    Instruction executed = decode(bytes, 0x1000, Decoding::kExecution, level);
    // The decoder gathers a prefix in prefixes and goes on to the instruction behind it, so the
    // row is looked for there and not in entry.
    if (row.flags & kPrefix) {
      EXPECT_EQ(executed.prefixCount, 1) << row.mnemonic;
      EXPECT_EQ(executed.prefixes[0], row.opcode);
    } else {
      EXPECT_EQ(executed.entry, &row) << row.mnemonic << " " << int(row.opcode);
    }
    // The same bytes in a listing must give a single data byte, so that listing resumes at the
    // very next one.
    Instruction listed = decode(bytes, 0x1000, Decoding::kListing, level);
    EXPECT_EQ(listed.kind, ItemKind::kBytes) << row.mnemonic << " is listed";
    EXPECT_EQ(listed.length, 1);
  }
  // Without this the loop would pass even if no row carried the flag.
  EXPECT_GE(seen, 16 + 8 + 4 + 3 + 4);  // 60-6F, 82, C0/C1/C8/C9, F6/F7 /1, D6, SETMO
}

TEST(OpcodesTest, AliasesShareTheirPrimaryRowsEncoding) {
  // Each alias row's bytes decode as a shown row of the same length: INT3 as
  // INT 3, FNINIT as FINIT, FCOM without operands as FCOM ST(1).
  for (const OpcodeEntry& alias : opcodeTable()) {
    // A prefix row is no instruction by itself, so it has nothing to decode back to.
    if (!(alias.flags & kAsmOnly) || (alias.flags & kPrefix)) continue;
    Instruction inst;
    inst.mnemonic = alias.mnemonic;
    inst.operands = {sampleFor(alias.op1), sampleFor(alias.op2), sampleFor(alias.op3)};
    inst.operandCount = operandCount(alias);
    // encode could settle on the primary row; naming the row makes sure the alias's own bytes are
    // tested.
    EncodeResult encoded = encodeWithRow(inst, alias, 0x1000);
    ASSERT_EQ(encoded.error, EncodeError::kNone) << alias.mnemonic;
    uint8_t bytes[16] = {};
    for (int i = 0; i < encoded.length; ++i) bytes[i] = encoded.bytes[i];
    Instruction decoded = decode(bytes, 0x1000, Decoding::kListing, alias.levels.from);
    // Fatal, because the next check dereferences entry.
    ASSERT_NE(decoded.entry, nullptr) << alias.mnemonic << " decodes as no instruction";
    EXPECT_FALSE(decoded.entry->flags & kAsmOnly) << alias.mnemonic;
    EXPECT_EQ(decoded.length, encoded.length) << alias.mnemonic;
  }
}

TEST(OpcodesTest, MnemonicLookup) {
  EXPECT_FALSE(rowsForMnemonic("MOV").empty());
  // The parser also looks only at the first row to see whether a word is a prefix and which byte
  // it gives.
  EXPECT_EQ(rowsForMnemonic("REPE")[0]->opcode, 0xF3);
  EXPECT_EQ(rowsForMnemonic("ES:")[0]->opcode, 0x26);
  // A known mnemonic with a letter added must not match on its beginning.
  EXPECT_TRUE(rowsForMnemonic("MOVE").empty());
  EXPECT_TRUE(rowsForMnemonic("mov").empty());  // callers pass upper case
  EXPECT_TRUE(rowsForMnemonic("").empty());
  EXPECT_TRUE(rowsForMnemonic("VERYLONGNAME").empty());
}

TEST(OpcodesTest, EveryPrefixByteIsKnown) {
  // A set, so prefix names that share a byte count once. Decode-only prefixes are not filtered
  // out. The segment overrides are 26 + 8 * n, the sum the parser uses.
  std::set<int> prefixes;
  for (const OpcodeEntry& row : opcodeTable()) {
    if (row.flags & kPrefix) prefixes.insert(row.opcode);
  }
  // F1 is LOCK to the processor only; the listing shows it as DB.
  EXPECT_EQ(prefixes, (std::set<int>{0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF1, 0xF2, 0xF3}));
}

TEST(OpcodesTest, SizeSpecifierOnlyWhereOperandsLeaveItOpen) {
  // Finds a row by its first two forms. When there is none, the failure is recorded and the first
  // table row returned, so the reference stays valid and the other checks still run.
  auto row = [](const char* mnemonic, Form a, Form b) -> const OpcodeEntry& {
    for (const OpcodeEntry* r : rowsForMnemonic(mnemonic)) {
      if (r->op1 == a && r->op2 == b) return *r;
    }
    ADD_FAILURE() << mnemonic;
    return opcodeTable()[0];
  };
  // The last argument is the index of the memory operand. An immediate does not tell a byte store
  // from a word store.
  EXPECT_TRUE(needsSizeSpecifier(row("MOV", F::kRM8, F::kImm8), 0));
  EXPECT_TRUE(needsSizeSpecifier(row("ADD", F::kRM16, F::kSImm8), 0));
  EXPECT_TRUE(needsSizeSpecifier(row("INC", F::kRM16, F::kNone), 0));
  // CL is only the shift count and says nothing about the width of what is shifted.
  EXPECT_TRUE(needsSizeSpecifier(row("SHL", F::kRM8, F::kCL), 0));
  EXPECT_TRUE(needsSizeSpecifier(row("ROL", F::kRM16, F::kOne), 0));
  // Here the other operand settles the width: a general register by its own size, a segment
  // register by being 16 bits.
  EXPECT_FALSE(needsSizeSpecifier(row("MOV", F::kRM8, F::kR8), 0));
  EXPECT_FALSE(needsSizeSpecifier(row("MOV", F::kR16, F::kRM16), 1));
  EXPECT_FALSE(needsSizeSpecifier(row("MOV", F::kRM16, F::kSreg), 0));
  // PUSH and JMP have no byte form in memory to confuse with the word one.
  EXPECT_FALSE(needsSizeSpecifier(row("PUSH", F::kRM16, F::kNone), 0));
  EXPECT_FALSE(needsSizeSpecifier(row("JMP", F::kRM16, F::kNone), 0));
}

}  // namespace
}  // namespace dbg
