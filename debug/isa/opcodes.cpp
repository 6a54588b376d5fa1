#include "isa/opcodes.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "common/mnemonics.h"

namespace dbg {

const char* const kReg8Names[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
const char* const kReg16Names[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
const char* const kSregNames[4] = {"ES", "CS", "SS", "DS"};

namespace {

using F = Form;
constexpr int8_t N = kNoModrm;
constexpr int8_t R = kModrmReg;
constexpr int8_t E = kModrmEsc;
using Row = OpcodeEntry;

// clang-format off
// ---- Families: small helpers that write out the rows of a group, as an
// assembler's instruction list writes `$arith ADD OR ADC ...` once.

template <size_t... Sizes>
constexpr auto join(const std::array<Row, Sizes>&... parts) {
  std::array<Row, (Sizes + ...)> all{};
  size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += parts.size()), ...);
  return all;
}

template <typename... Rows>
constexpr std::array<Row, sizeof...(Rows)> rows(Rows... r) {
  return {r...};
}

// The rows of a group, each given the operation `op`.
template <size_t Size>
constexpr auto withOp(Op op, std::array<Row, Size> group) {
  for (Row& row : group) row.op = op;
  return group;
}

// Rows whose bytes mean them on the 8086 only: later processors run them
// as other instructions or refuse them.
template <size_t Size>
constexpr auto only8086(std::array<Row, Size> group) {
  for (Row& row : group) row.levels.to = Level::k8086;
  return group;
}

// An instruction without operands.
constexpr Row plain(const char* m, uint8_t opcode, Op op, uint8_t flags = 0) {
  Row row{m, F::kNone, F::kNone, opcode, N, flags};
  row.op = op;
  return row;
}

// ADD OR ADC SBB AND SUB XOR CMP: operation `op` (0-7) is opcodes 8*op to
// 8*op+5 and the extension op of 80, 81 and 83. The accumulator forms come
// first, then register to register with the destination in r/m, as DEBUG
// assembles them. DEBUG assembles OR, AND and XOR with a word immediate in
// the 81 form always (`logic`): their 83 form is listed, never assembled.
constexpr auto arith(const char* m, int op, bool logic = false) {
  const auto b = static_cast<uint8_t>(op * 8);
  const auto b1 = uint8_t(b + 1), b2 = uint8_t(b + 2), b3 = uint8_t(b + 3), b4 = uint8_t(b + 4),
             b5 = uint8_t(b + 5);
  const auto x = static_cast<int8_t>(op);
  return withOp(static_cast<Op>(static_cast<int>(Op::kAdd) + op), rows(Row{m, F::kAL,   F::kImm8,  b4,   N, 0},
              Row{m, F::kAX,   F::kImm16, b5,   N, 0},
              Row{m, F::kRM8,  F::kR8,    b,    R, 0},
              Row{m, F::kRM16, F::kR16,   b1,   R, 0},
              Row{m, F::kR8,   F::kRM8,   b2,   R, 0},
              Row{m, F::kR16,  F::kRM16,  b3,   R, 0},
              Row{m, F::kRM8,  F::kImm8,  0x80, x, 0},
              Row{m, F::kRM16, F::kSImm8, 0x83, x, logic ? kListOnly : uint8_t{0}},
              Row{m, F::kRM16, F::kImm16, 0x81, x, 0}));
}

// ROL ROR RCL RCR SHL SHR SAR (and SAL): extension `ext` of D0-D3, by 1 or by
// CL; the operations come in the order of the extensions.
constexpr auto shift(const char* m, int ext, uint8_t flags = 0) {
  const auto e = static_cast<int8_t>(ext);
  return withOp(static_cast<Op>(static_cast<int>(Op::kRol) + ext), rows(Row{m, F::kRM8,  F::kOne, 0xD0, e, flags},
              Row{m, F::kRM16, F::kOne, 0xD1, e, flags},
              Row{m, F::kRM8,  F::kCL,  0xD2, e, flags},
              Row{m, F::kRM16, F::kCL,  0xD3, e, flags}));
}

// NOT NEG MUL IMUL DIV IDIV: extension `ext` of F6 and F7.
constexpr auto unary(const char* m, int ext, Op op) {
  const auto e = static_cast<int8_t>(ext);
  return withOp(op, rows(Row{m, F::kRM8,  F::kNone, 0xF6, e, 0},
                         Row{m, F::kRM16, F::kNone, 0xF7, e, 0}));
}

// A short jump or loop (70-7F, E0-E3, EB).
constexpr Row jump(const char* m, uint8_t opcode, Op op, uint8_t flags = 0) {
  Row row{m, F::kRel8, F::kNone, opcode, N, flags};
  row.op = op;
  return row;
}
// A conditional jump: its condition is the opcode's low four bits.
constexpr Row jcc(const char* m, uint8_t opcode, uint8_t flags = 0) {
  return jump(m, opcode, Op::kJcc, flags);
}

// Jcc by condition code 0-F, the name DEBUG lists first.
constexpr auto kJcc = rows(
    jcc("JO", 0x70), jcc("JNO", 0x71), jcc("JB", 0x72),  jcc("JNB", 0x73),
    jcc("JZ", 0x74), jcc("JNZ", 0x75), jcc("JBE", 0x76), jcc("JA", 0x77),
    jcc("JS", 0x78), jcc("JNS", 0x79), jcc("JPE", 0x7A), jcc("JPO", 0x7B),
    jcc("JL", 0x7C), jcc("JGE", 0x7D), jcc("JLE", 0x7E), jcc("JG", 0x7F));

// Copies of rows `delta` opcodes away, marked kDecodeOnly: encodings the
// 8086 runs as the rows themselves, which DEBUG lists as DB.
template <size_t Size>
constexpr auto aliasesAt(std::array<Row, Size> aliases, int delta) {
  for (Row& row : aliases) {
    row.opcode = static_cast<uint8_t>(row.opcode + delta);
    row.flags = kDecodeOnly;
  }
  return aliases;
}

// 82 is 80 again: the byte forms of ADD ... CMP.
constexpr auto group82() {
  constexpr const char* kNames[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
  std::array<Row, 8> out{};
  for (size_t i = 0; i < 8; ++i) out[i] = arith(kNames[i], static_cast<int>(i))[6];
  return aliasesAt(out, 2);
}

// What the processor runs beyond DEBUG's listing: 60-6F as 70-7F, 82 as 80,
// C0/C1 and C8/C9 as C2/C3 and CA/CB, TEST's second extension, SALC, and
// SETMO in the shift group's free extension. The 8086's aliases at 60-6F,
// C0/C1 and C8/C9, and SETMO, are instructions of their own on later
// processors.
constexpr auto kProcessorOnly = join(
    only8086(aliasesAt(kJcc, -0x10)),
    group82(),
    only8086(aliasesAt(join(withOp(Op::kRet, rows(Row{"RET",  F::kImm16, F::kNone, 0xC2, N, 0},
                                                  Row{"RET",  F::kNone,  F::kNone, 0xC3, N, 0})),
                            withOp(Op::kRetf, rows(Row{"RETF", F::kImm16, F::kNone, 0xCA, N, 0},
                                                   Row{"RETF", F::kNone,  F::kNone, 0xCB, N, 0}))),
                       -2)),
    withOp(Op::kTest, rows(Row{"TEST",   F::kRM8,      F::kImm8,     0xF6,  1,  kDecodeOnly},
                           Row{"TEST",   F::kRM16,     F::kImm16,    0xF7,  1,  kDecodeOnly})),
    rows(plain("SALC", 0xD6, Op::kSalc, kDecodeOnly)),
    only8086(shift("SETMO", 6, kDecodeOnly)));

// The other names of the conditions, assembled but never listed.
constexpr auto kJccNames = rows(
    jcc("JC", 0x72, kAsmOnly), jcc("JNAE", 0x72, kAsmOnly), jcc("JAE", 0x73, kAsmOnly),
    jcc("JNC", 0x73, kAsmOnly), jcc("JE", 0x74, kAsmOnly), jcc("JNE", 0x75, kAsmOnly),
    jcc("JNA", 0x76, kAsmOnly), jcc("JNBE", 0x77, kAsmOnly), jcc("JP", 0x7A, kAsmOnly),
    jcc("JNP", 0x7B, kAsmOnly), jcc("JNGE", 0x7C, kAsmOnly), jcc("JNL", 0x7D, kAsmOnly),
    jcc("JNG", 0x7E, kAsmOnly), jcc("JNLE", 0x7F, kAsmOnly));

// ---- The 8087, as DEBUG assembles and lists it: no WAIT before it.

// Rows the coprocessor runs: to the processor they are ESC.
template <size_t Size>
constexpr auto coprocessor(std::array<Row, Size> group) {
  for (Row& row : group) row.unit = Unit::k8087;
  return withOp(Op::kEsc, group);
}

// An 8087 row whose second byte is fixed (FLD1 is D9 E8).
constexpr Row fixed87(const char* m, uint8_t opcode, uint8_t second, uint8_t flags = 0) {
  return {m, F::kNone, F::kNone, opcode, N, static_cast<uint8_t>(kSecondByte | flags), second};
}

// A row whose operand sits in the r/m field, with extension `ext`.
constexpr Row rm87(const char* m, Form a, Form b, uint8_t opcode, int ext, uint8_t flags = 0) {
  return {m, a, b, opcode, static_cast<int8_t>(ext), flags};
}

// The second byte of the register form with extension `ext` and ST(`i`).
constexpr uint8_t stReg(int ext, int i) { return static_cast<uint8_t>(0xC0 | ext << 3 | i); }

// FADD FMUL FSUB FSUBR FDIV FDIVR: extension `ext` of D8 (32-bit real, and
// ST,ST(i)) and DC (64-bit real); DC's register forms ST(i),ST swap the
// extensions of the subtractions and divisions (`dc`). ST(i) alone is
// ST(i),ST; no operand is the popping form DE with ST(1),ST.
constexpr auto arith87(const char* m, int ext) {
  const int dc = ext >= 4 ? ext ^ 1 : ext;
  return rows(rm87(m, F::kMem32, F::kNone, 0xD8, ext),
              rm87(m, F::kMem64, F::kNone, 0xDC, ext),
              rm87(m, F::kST,    F::kSTi,  0xD8, ext),
              rm87(m, F::kSTi,   F::kST,   0xDC, dc),
              rm87(m, F::kSTi,   F::kNone, 0xDC, dc, kAsmOnly),
              fixed87(m, 0xDE, stReg(dc, 1), kAsmOnly));
}

// FADDP FMULP FSUBRP FSUBP FDIVRP FDIVP: extension `ext` of DE, ST(i),ST.
constexpr auto pop87(const char* m, int ext) {
  return rows(rm87(m, F::kSTi, F::kST,   0xDE, ext),
              rm87(m, F::kSTi, F::kNone, 0xDE, ext, kAsmOnly),
              fixed87(m, 0xDE, stReg(ext, 1), kAsmOnly));
}

// FCOM FCOMP: extension `ext` of D8 and DC; DC lists its register forms too.
// DEBUG takes ST(i) with or without ST before or after it, and ST(1) when
// none is written.
constexpr auto compare87(const char* m, int ext) {
  return rows(rm87(m, F::kMem32, F::kNone, 0xD8, ext),
              rm87(m, F::kMem64, F::kNone, 0xDC, ext),
              rm87(m, F::kSTi,   F::kNone, 0xD8, ext),
              rm87(m, F::kST,    F::kSTi,  0xD8, ext, kAsmOnly),
              rm87(m, F::kSTi,   F::kST,   0xD8, ext, kAsmOnly),
              fixed87(m, 0xD8, stReg(ext, 1), kAsmOnly),
              rm87(m, F::kSTi,   F::kNone, 0xDC, ext));
}

// FIADD FIMUL FICOM FICOMP FISUB FISUBR FIDIV FIDIVR: extension `ext` of DA
// (32-bit integer) and DE (16-bit integer).
constexpr auto integer87(const char* m, int ext) {
  return rows(rm87(m, F::kMem32, F::kNone, 0xDA, ext),
              rm87(m, F::kMem16, F::kNone, 0xDE, ext));
}

// Loads, stores, exchanges and the control instructions. Where DEBUG lists
// an alias encoding (DD C8 as FXCH) its row follows the one DEBUG assembles.
// The no-wait spellings assemble to the same bytes, there being no WAIT.
constexpr auto kFpu = coprocessor(join(
    arith87("FADD", 0), arith87("FMUL", 1), arith87("FSUB", 4), arith87("FSUBR", 5),
    arith87("FDIV", 6), arith87("FDIVR", 7),
    pop87("FADDP", 0), pop87("FMULP", 1), pop87("FSUBRP", 4), pop87("FSUBP", 5),
    pop87("FDIVRP", 6), pop87("FDIVP", 7),
    compare87("FCOM", 2), compare87("FCOMP", 3),
    integer87("FIADD", 0), integer87("FIMUL", 1), integer87("FICOM", 2), integer87("FICOMP", 3),
    integer87("FISUB", 4), integer87("FISUBR", 5), integer87("FIDIV", 6), integer87("FIDIVR", 7),
    rows(rm87("FCOMP",   F::kSTi,      F::kNone, 0xDE, 2),  // DE D0+i lists as FCOMP
         rm87("FLD",     F::kMem32,    F::kNone, 0xD9, 0),
         rm87("FLD",     F::kMem64,    F::kNone, 0xDD, 0),
         rm87("FLD",     F::kMem80,    F::kNone, 0xDB, 5),
         rm87("FLD",     F::kSTi,      F::kNone, 0xD9, 0),
         rm87("FST",     F::kMem32,    F::kNone, 0xD9, 2),
         rm87("FST",     F::kMem64,    F::kNone, 0xDD, 2),
         rm87("FST",     F::kSTi,      F::kNone, 0xDD, 2),
         rm87("FST",     F::kSTi,      F::kNone, 0xDF, 2),
         rm87("FSTP",    F::kMem32,    F::kNone, 0xD9, 3),
         rm87("FSTP",    F::kMem64,    F::kNone, 0xDD, 3),
         rm87("FSTP",    F::kMem80,    F::kNone, 0xDB, 7),
         rm87("FSTP",    F::kSTi,      F::kNone, 0xD9, 3),
         rm87("FSTP",    F::kSTi,      F::kNone, 0xDD, 3),
         rm87("FSTP",    F::kSTi,      F::kNone, 0xDF, 3),
         rm87("FXCH",    F::kSTi,      F::kNone, 0xD9, 1),
         fixed87("FXCH", 0xD9, 0xC9, kAsmOnly),
         rm87("FXCH",    F::kSTi,      F::kNone, 0xDD, 1),
         rm87("FXCH",    F::kSTi,      F::kNone, 0xDF, 1),
         rm87("FFREE",   F::kSTi,      F::kNone, 0xDD, 0),
         rm87("FFREE",   F::kSTi,      F::kNone, 0xDF, 0),
         rm87("FILD",    F::kMem16,    F::kNone, 0xDF, 0),
         rm87("FILD",    F::kMem32,    F::kNone, 0xDB, 0),
         rm87("FILD",    F::kMem64,    F::kNone, 0xDF, 5),
         rm87("FIST",    F::kMem16,    F::kNone, 0xDF, 2),
         rm87("FIST",    F::kMem32,    F::kNone, 0xDB, 2),
         rm87("FISTP",   F::kMem16,    F::kNone, 0xDF, 3),
         rm87("FISTP",   F::kMem32,    F::kNone, 0xDB, 3),
         rm87("FISTP",   F::kMem64,    F::kNone, 0xDF, 7),
         rm87("FBLD",    F::kMem80,    F::kNone, 0xDF, 4),
         rm87("FBSTP",   F::kMem80,    F::kNone, 0xDF, 6),
         rm87("FLDENV",  F::kMemNoSize, F::kNone, 0xD9, 4),
         rm87("FLDCW",   F::kMemWord,  F::kNone, 0xD9, 5),
         rm87("FSTENV",  F::kMemNoSize, F::kNone, 0xD9, 6),
         rm87("FNSTENV", F::kMemNoSize, F::kNone, 0xD9, 6, kAsmOnly),
         rm87("FSTCW",   F::kMemWord,  F::kNone, 0xD9, 7),
         rm87("FNSTCW",  F::kMemWord,  F::kNone, 0xD9, 7, kAsmOnly),
         rm87("FRSTOR",  F::kMemNoSize, F::kNone, 0xDD, 4),
         rm87("FSAVE",   F::kMemNoSize, F::kNone, 0xDD, 6),
         rm87("FNSAVE",  F::kMemNoSize, F::kNone, 0xDD, 6, kAsmOnly),
         rm87("FSTSW",   F::kMemWord,  F::kNone, 0xDD, 7),
         rm87("FNSTSW",  F::kMemWord,  F::kNone, 0xDD, 7, kAsmOnly),
         // DEBUG lists FCOMPP with the register it compares with.
         Row{"FCOMPP", F::kST1, F::kNone, 0xDE, N, kSecondByte, 0xD9},
         fixed87("FCOMPP", 0xDE, 0xD9, kAsmOnly)),
    rows(fixed87("FNOP", 0xD9, 0xD0), fixed87("FCHS", 0xD9, 0xE0), fixed87("FABS", 0xD9, 0xE1),
         fixed87("FTST", 0xD9, 0xE4), fixed87("FXAM", 0xD9, 0xE5), fixed87("FLD1", 0xD9, 0xE8),
         fixed87("FLDL2T", 0xD9, 0xE9), fixed87("FLDL2E", 0xD9, 0xEA),
         fixed87("FLDPI", 0xD9, 0xEB), fixed87("FLDLG2", 0xD9, 0xEC),
         fixed87("FLDLN2", 0xD9, 0xED), fixed87("FLDZ", 0xD9, 0xEE),
         fixed87("F2XM1", 0xD9, 0xF0), fixed87("FYL2X", 0xD9, 0xF1),
         fixed87("FPTAN", 0xD9, 0xF2), fixed87("FPATAN", 0xD9, 0xF3),
         fixed87("FXTRACT", 0xD9, 0xF4), fixed87("FDECSTP", 0xD9, 0xF6),
         fixed87("FINCSTP", 0xD9, 0xF7), fixed87("FPREM", 0xD9, 0xF8),
         fixed87("FYL2XP1", 0xD9, 0xF9), fixed87("FSQRT", 0xD9, 0xFA),
         fixed87("FRNDINT", 0xD9, 0xFC), fixed87("FSCALE", 0xD9, 0xFD),
         fixed87("FENI", 0xDB, 0xE0), fixed87("FDISI", 0xDB, 0xE1),
         fixed87("FCLEX", 0xDB, 0xE2), fixed87("FINIT", 0xDB, 0xE3),
         fixed87("FNENI", 0xDB, 0xE0, kAsmOnly), fixed87("FNDISI", 0xDB, 0xE1, kAsmOnly),
         fixed87("FNCLEX", 0xDB, 0xE2, kAsmOnly), fixed87("FNINIT", 0xDB, 0xE3, kAsmOnly))));

// ---- The 80186's additions, which the 80286 has too: the stack frames,
// the pushes of all registers and of immediates, the bounds check, IMUL by an
// immediate, the string port instructions and shifts by an immediate count.

template <size_t Size>
constexpr auto from186(std::array<Row, Size> group) {
  for (Row& row : group) row.levels.from = Level::k186;
  return group;
}

// IMUL r16,r/m16,imm: the product of the r/m operand and the immediate.
constexpr Row imulBy(Form imm, uint8_t opcode) {
  Row row{"IMUL", F::kR16, F::kRM16, opcode, R, 0};
  row.op3 = imm;
  row.op = Op::kImulImm;
  return row;
}

// ROL ROR RCL RCR SHL SHR SAR (and SAL) by an immediate count: extension
// `ext` of C0 and C1.
constexpr auto shiftBy(const char* m, int ext, uint8_t flags = 0) {
  const auto e = static_cast<int8_t>(ext);
  return withOp(static_cast<Op>(static_cast<int>(Op::kRol) + ext),
                rows(Row{m, F::kRM8,  F::kImm8, 0xC0, e, flags},
                     Row{m, F::kRM16, F::kImm8, 0xC1, e, flags}));
}

constexpr auto k186 = from186(join(
    rows(plain("PUSHA", 0x60, Op::kPusha), plain("POPA", 0x61, Op::kPopa)),
    withOp(Op::kBound, rows(Row{"BOUND",  F::kR16,      F::kMem,      0x62,  R,  0})),
    withOp(Op::kPush,  rows(Row{"PUSH",   F::kSImm8,    F::kNone,     0x6A,  N,  0},
                            Row{"PUSH",   F::kImm16,    F::kNone,     0x68,  N,  0})),
    rows(imulBy(F::kSImm8, 0x6B), imulBy(F::kImm16, 0x69)),
    rows(plain("INSB", 0x6C, Op::kIns), plain("INSW", 0x6D, Op::kIns),
         plain("OUTSB", 0x6E, Op::kOuts), plain("OUTSW", 0x6F, Op::kOuts)),
    withOp(Op::kEnter, rows(Row{"ENTER",  F::kImm16,    F::kImm8,     0xC8,  N,  0})),
    rows(plain("LEAVE", 0xC9, Op::kLeave)),
    shiftBy("ROL", 0), shiftBy("ROR", 1), shiftBy("RCL", 2), shiftBy("RCR", 3),
    shiftBy("SHL", 4), shiftBy("SHR", 5), shiftBy("SAR", 7), shiftBy("SAL", 4, kAsmOnly),
    // The shift groups' free extension 6 is SHL again, which the listing
    // shows as DB.
    withOp(Op::kShl, join(shift("SHL", 6, kDecodeOnly), shiftBy("SHL", 6, kDecodeOnly)))));

constexpr Row prefix(const char* m, uint8_t opcode, uint8_t flags = 0) {
  return {m, F::kNone, F::kNone, opcode, N, static_cast<uint8_t>(kPrefix | flags)};
}

// More encodings the 8086 runs that DEBUG lists as DB, for the processor's
// decoding only: FE /2-7 as FF's calls, jumps and pushes with a byte operand,
// FF /7 as PUSH, F1 as LOCK, and 8F, C6 and C7 with reg 1-7 as with reg 0.
// Later processors refuse all of these but F1.
constexpr int8_t ext(int n) { return static_cast<int8_t>(n); }
constexpr uint8_t D = kDecodeOnly;
template <size_t... I>
constexpr auto byExtension(Row row, std::index_sequence<I...>, int first) {
  return rows(Row{row.mnemonic, row.op1, row.op2, row.opcode, ext(first + int(I)), D}...);
}
constexpr auto kExecutionAliases = join(
    only8086(join(
        withOp(Op::kCall, rows(Row{"CALL",   F::kRM8,      F::kNone,     0xFE,  2,  D},
                               Row{"CALL",   F::kMemFar,   F::kNone,     0xFE,  3,  D})),
        withOp(Op::kJmp,  rows(Row{"JMP",    F::kRM8,      F::kNone,     0xFE,  4,  D},
                               Row{"JMP",    F::kMemFar,   F::kNone,     0xFE,  5,  D})),
        withOp(Op::kPush, rows(Row{"PUSH",   F::kRM8,      F::kNone,     0xFE,  6,  D},
                               Row{"PUSH",   F::kRM8,      F::kNone,     0xFE,  7,  D},
                               Row{"PUSH",   F::kRM16,     F::kNone,     0xFF,  7,  D})))),
    rows(prefix("LOCK", 0xF1, D)),
    only8086(withOp(Op::kPop, byExtension(Row{"POP", F::kRM16, F::kNone, 0x8F, 0, D},
                                          std::make_index_sequence<7>(), 1))),
    only8086(withOp(Op::kMov, join(
        byExtension(Row{"MOV", F::kRM8, F::kImm8, 0xC6, 0, D}, std::make_index_sequence<7>(), 1),
        byExtension(Row{"MOV", F::kRM16, F::kImm16, 0xC7, 0, D},
                    std::make_index_sequence<7>(), 1)))));

// Columns of a row: mnemonic, first operand, second operand, opcode byte,
// ModRM use (N none, R register operand in the reg field, E ESC's number,
// 0-7 an opcode extension), flags. Within a mnemonic, among encodings of
// equal length the first row wins.
constexpr auto kTable = join(
    rows(plain("NOP", 0x90, Op::kNop)),
    arith("ADD", 0), arith("OR", 1, true), arith("ADC", 2), arith("SBB", 3),
    arith("AND", 4, true), arith("SUB", 5), arith("XOR", 6, true), arith("CMP", 7),
    withOp(Op::kMov, rows(
         Row{"MOV",    F::kAL,       F::kMoffs8,   0xA0,  N,  0},
         Row{"MOV",    F::kAX,       F::kMoffs16,  0xA1,  N,  0},
         Row{"MOV",    F::kMoffs8,   F::kAL,       0xA2,  N,  0},
         Row{"MOV",    F::kMoffs16,  F::kAX,       0xA3,  N,  0},
         Row{"MOV",    F::kRM8,      F::kR8,       0x88,  R,  0},
         Row{"MOV",    F::kRM16,     F::kR16,      0x89,  R,  0},
         Row{"MOV",    F::kR8,       F::kRM8,      0x8A,  R,  0},
         Row{"MOV",    F::kR16,      F::kRM16,     0x8B,  R,  0},
         Row{"MOV",    F::kRM16,     F::kSreg,     0x8C,  R,  0},
         Row{"MOV",    F::kSreg,     F::kRM16,     0x8E,  R,  0},
         Row{"MOV",    F::kOpReg8,   F::kImm8,     0xB0,  N,  0},
         Row{"MOV",    F::kOpReg16,  F::kImm16,    0xB8,  N,  0},
         Row{"MOV",    F::kRM8,      F::kImm8,     0xC6,  0,  0},
         Row{"MOV",    F::kRM16,     F::kImm16,    0xC7,  0,  0})),
    withOp(Op::kXchg, rows(
         // XCHG AX,AX is 90, which lists as NOP: the more specific row.
         Row{"XCHG",   F::kAX,       F::kOpReg16,  0x90,  N,  0},
         Row{"XCHG",   F::kOpReg16,  F::kAX,       0x90,  N,  kAsmOnly},
         Row{"XCHG",   F::kRM8,      F::kR8,       0x86,  R,  0},
         Row{"XCHG",   F::kRM16,     F::kR16,      0x87,  R,  0},
         Row{"XCHG",   F::kR8,       F::kRM8,      0x86,  R,  kAsmOnly},
         Row{"XCHG",   F::kR16,      F::kRM16,     0x87,  R,  kAsmOnly})),
    withOp(Op::kTest, rows(
         Row{"TEST",   F::kAL,       F::kImm8,     0xA8,  N,  0},
         Row{"TEST",   F::kAX,       F::kImm16,    0xA9,  N,  0},
         Row{"TEST",   F::kRM8,      F::kR8,       0x84,  R,  0},
         Row{"TEST",   F::kRM16,     F::kR16,      0x85,  R,  0},
         Row{"TEST",   F::kR8,       F::kRM8,      0x84,  R,  kAsmOnly},
         Row{"TEST",   F::kR16,      F::kRM16,     0x85,  R,  kAsmOnly},
         Row{"TEST",   F::kRM8,      F::kImm8,     0xF6,  0,  0},
         Row{"TEST",   F::kRM16,     F::kImm16,    0xF7,  0,  0})),
    unary("NOT", 2, Op::kNot), unary("NEG", 3, Op::kNeg), unary("MUL", 4, Op::kMul),
    unary("IMUL", 5, Op::kImul), unary("DIV", 6, Op::kDiv), unary("IDIV", 7, Op::kIdiv),
    withOp(Op::kInc, rows(
         Row{"INC",    F::kOpReg16,  F::kNone,     0x40,  N,  0},
         Row{"INC",    F::kRM8,      F::kNone,     0xFE,  0,  0},
         Row{"INC",    F::kRM16,     F::kNone,     0xFF,  0,  0})),
    withOp(Op::kDec, rows(
         Row{"DEC",    F::kOpReg16,  F::kNone,     0x48,  N,  0},
         Row{"DEC",    F::kRM8,      F::kNone,     0xFE,  1,  0},
         Row{"DEC",    F::kRM16,     F::kNone,     0xFF,  1,  0})),
    withOp(Op::kPush, rows(
         Row{"PUSH",   F::kOpReg16,  F::kNone,     0x50,  N,  0},
         Row{"PUSH",   F::kES,       F::kNone,     0x06,  N,  0},
         Row{"PUSH",   F::kCS,       F::kNone,     0x0E,  N,  0},
         Row{"PUSH",   F::kSS,       F::kNone,     0x16,  N,  0},
         Row{"PUSH",   F::kDS,       F::kNone,     0x1E,  N,  0},
         Row{"PUSH",   F::kRM16,     F::kNone,     0xFF,  6,  0})),
    withOp(Op::kPop, rows(
         Row{"POP",    F::kOpReg16,  F::kNone,     0x58,  N,  0},
         Row{"POP",    F::kES,       F::kNone,     0x07,  N,  0},
         Row{"POP",    F::kSS,       F::kNone,     0x17,  N,  0},
         Row{"POP",    F::kDS,       F::kNone,     0x1F,  N,  0})),
    // POP CS: only the 8086 and 8088 run it; later processors read 0F
    // as the first byte of a longer instruction.
    only8086(withOp(Op::kPop, rows(Row{"POP", F::kCS, F::kNone, 0x0F, N, 0}))),
    withOp(Op::kPop, rows(Row{"POP", F::kRM16, F::kNone, 0x8F, 0, 0})),
    shift("ROL", 0), shift("ROR", 1), shift("RCL", 2), shift("RCR", 3),
    shift("SHL", 4), shift("SHR", 5), shift("SAR", 7), shift("SAL", 4, kAsmOnly),
    kJcc, kJccNames, kProcessorOnly,
    rows(jump("LOOPNZ", 0xE0, Op::kLoopnz), jump("LOOPZ", 0xE1, Op::kLoopz),
         jump("LOOP", 0xE2, Op::kLoop), jump("JCXZ", 0xE3, Op::kJcxz),
         jump("LOOPNE", 0xE0, Op::kLoopnz, kAsmOnly), jump("LOOPE", 0xE1, Op::kLoopz, kAsmOnly)),
    withOp(Op::kJmp, rows(
         Row{"JMP",    F::kRel8,     F::kNone,     0xEB,  N,  0},
         Row{"JMP",    F::kRel16,    F::kNone,     0xE9,  N,  0},
         Row{"JMP",    F::kFarPtr,   F::kNone,     0xEA,  N,  0},
         Row{"JMP",    F::kRM16,     F::kNone,     0xFF,  4,  0},
         Row{"JMP",    F::kMemFar,   F::kNone,     0xFF,  5,  0})),
    withOp(Op::kCall, rows(
         Row{"CALL",   F::kRel16,    F::kNone,     0xE8,  N,  0},
         Row{"CALL",   F::kFarPtr,   F::kNone,     0x9A,  N,  0},
         Row{"CALL",   F::kRM16,     F::kNone,     0xFF,  2,  0},
         Row{"CALL",   F::kMemFar,   F::kNone,     0xFF,  3,  0})),
    withOp(Op::kRet, rows(
         plain("RET", 0xC3, Op::kRet),
         plain("RETN", 0xC3, Op::kRet, kAsmOnly),
         Row{"RET",    F::kImm16,    F::kNone,     0xC2,  N,  0})),
    withOp(Op::kRetf, rows(
         plain("RETF", 0xCB, Op::kRetf),
         Row{"RETF",   F::kImm16,    F::kNone,     0xCA,  N,  0})),
    withOp(Op::kInt, rows(
         Row{"INT",    F::kThree,    F::kNone,     0xCC,  N,  0},
         Row{"INT",    F::kImm8,     F::kNone,     0xCD,  N,  0},
         plain("INT3", 0xCC, Op::kInt, kAsmOnly))),
    rows(plain("INTO", 0xCE, Op::kInto), plain("IRET", 0xCF, Op::kIret)),
    withOp(Op::kIn, rows(
         Row{"IN",     F::kAL,       F::kImm8,     0xE4,  N,  0},
         Row{"IN",     F::kAX,       F::kImm8,     0xE5,  N,  0},
         Row{"IN",     F::kAL,       F::kDX,       0xEC,  N,  0},
         Row{"IN",     F::kAX,       F::kDX,       0xED,  N,  0})),
    withOp(Op::kOut, rows(
         Row{"OUT",    F::kImm8,     F::kAL,       0xE6,  N,  0},
         Row{"OUT",    F::kImm8,     F::kAX,       0xE7,  N,  0},
         Row{"OUT",    F::kDX,       F::kAL,       0xEE,  N,  0},
         Row{"OUT",    F::kDX,       F::kAX,       0xEF,  N,  0})),
    withOp(Op::kLea, rows(Row{"LEA",    F::kR16,      F::kMem,      0x8D,  R,  0})),
    withOp(Op::kLds, rows(Row{"LDS",    F::kR16,      F::kMem,      0xC5,  R,  0})),
    withOp(Op::kLes, rows(Row{"LES",    F::kR16,      F::kMem,      0xC4,  R,  0})),
    rows(plain("MOVSB", 0xA4, Op::kMovs), plain("MOVSW", 0xA5, Op::kMovs),
         plain("CMPSB", 0xA6, Op::kCmps), plain("CMPSW", 0xA7, Op::kCmps),
         plain("STOSB", 0xAA, Op::kStos), plain("STOSW", 0xAB, Op::kStos),
         plain("LODSB", 0xAC, Op::kLods), plain("LODSW", 0xAD, Op::kLods),
         plain("SCASB", 0xAE, Op::kScas), plain("SCASW", 0xAF, Op::kScas),
         plain("DAA", 0x27, Op::kDaa), plain("DAS", 0x2F, Op::kDas),
         plain("AAA", 0x37, Op::kAaa), plain("AAS", 0x3F, Op::kAas),
         plain("CBW", 0x98, Op::kCbw), plain("CWD", 0x99, Op::kCwd),
         plain("WAIT", 0x9B, Op::kWait), plain("PUSHF", 0x9C, Op::kPushf),
         plain("POPF", 0x9D, Op::kPopf), plain("SAHF", 0x9E, Op::kSahf),
         plain("LAHF", 0x9F, Op::kLahf), plain("XLAT", 0xD7, Op::kXlat),
         plain("HLT", 0xF4, Op::kHlt), plain("CMC", 0xF5, Op::kCmc),
         plain("CLC", 0xF8, Op::kClc), plain("STC", 0xF9, Op::kStc),
         plain("CLI", 0xFA, Op::kCli), plain("STI", 0xFB, Op::kSti),
         plain("CLD", 0xFC, Op::kCld), plain("STD", 0xFD, Op::kStd),
         plain("FWAIT", 0x9B, Op::kWait, kAsmOnly), plain("XLATB", 0xD7, Op::kXlat, kAsmOnly)),
    // AAM and AAD divide by 0A unless another base follows.
    withOp(Op::kAam, rows(
         Row{"AAM",    F::kNone,     F::kNone,     0xD4,  N,  kSecondByte, 0x0A},
         Row{"AAM",    F::kImm8,     F::kNone,     0xD4,  N,  0})),
    withOp(Op::kAad, rows(
         Row{"AAD",    F::kNone,     F::kNone,     0xD5,  N,  kSecondByte, 0x0A},
         Row{"AAD",    F::kImm8,     F::kNone,     0xD5,  N,  0})),
    withOp(Op::kEsc, rows(Row{"ESC",    F::kEscNum,   F::kRMAny,    0xD8,  E,  0})),
    kFpu,
    rows(prefix("LOCK", 0xF0), prefix("REPNZ", 0xF2), prefix("REPZ", 0xF3),
         prefix("REPNE", 0xF2, kAsmOnly), prefix("REPE", 0xF3, kAsmOnly),
         prefix("REP", 0xF3, kAsmOnly), prefix("ES:", 0x26, kSegPrefix),
         prefix("CS:", 0x2E, kSegPrefix), prefix("SS:", 0x36, kSegPrefix),
         prefix("DS:", 0x3E, kSegPrefix)),
    kExecutionAliases, k186);

// clang-format on

constexpr size_t kRowCount = kTable.size();

// ---- What the rows' forms say about their encoding.

constexpr bool hasSlot(const Row& row, Slot slot) {
  return formInfo(row.op1).slot == slot || formInfo(row.op2).slot == slot ||
         formInfo(row.op3).slot == slot;
}

constexpr int countSlot(const Row& row, Slot slot) {
  return (formInfo(row.op1).slot == slot) + (formInfo(row.op2).slot == slot) +
         (formInfo(row.op3).slot == slot);
}

// A register in the opcode's low bits, or ESC's number, makes a row cover
// eight opcode bytes.
constexpr int opcodeSpan(const Row& row) {
  return hasSlot(row, Slot::kOpcodeLow) || hasSlot(row, Slot::kEscField) ? 8 : 1;
}

// The more a row fixes of its encoding, the more specific it is: where two
// rows fit the same bytes, the decoder shows the more specific one.
constexpr int specificity(const Row& row) {
  return ((row.flags & kSecondByte) ? 4 : 0) + (opcodeSpan(row) == 1 ? 2 : 0) +
         (row.modrm >= 0 ? 1 : 0);
}

constexpr bool fitsBytes(const Row& row, uint8_t opcode, uint8_t next) {
  if (opcode < row.opcode || opcode >= row.opcode + opcodeSpan(row)) return false;
  if (row.flags & kSecondByte) return next == row.second;
  if (row.modrm == kNoModrm) return true;
  const int mod = next >> 6, reg = (next >> 3) & 7;
  if (row.modrm >= 0 && reg != row.modrm) return false;
  for (Form f : {row.op1, row.op2}) {
    const FormInfo& info = formInfo(f);
    if (info.slot == Slot::kRmField && (mod == 3 ? info.regTypes == 0 : info.memSizes == 0)) {
      return false;
    }
  }
  return true;
}

constexpr bool decodable(const Row& row, bool execution, Level level) {
  if (row.flags & (kAsmOnly | kPrefix)) return false;
  return (execution || !(row.flags & kDecodeOnly)) && rowHolds(row, level);
}

constexpr size_t mnemonicLength(const char* m) {
  size_t n = 0;
  while (m[n] != '\0') ++n;
  return n;
}

// Mnemonics are at most eight characters: packed into one number, first
// character in the top byte, they compare as one and sort as the text does.
constexpr uint64_t mnemonicKey(std::string_view mnemonic) {
  if (mnemonic.empty() || mnemonic.size() > 8) return 0;
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    key = key << 8 | (i < mnemonic.size() ? static_cast<uint8_t>(mnemonic[i]) : 0);
  }
  return key;
}

// ---- The row rules, checked when the program is compiled.

// A row that uses the ModRM byte has exactly one r/m operand, and its reg
// field holds a register operand (R), ESC's number (E) or an extension
// (0-7), never two of these; a row without ModRM has no operand there.
constexpr bool modrmRulesHold() {
  for (const Row& row : kTable) {
    const int rm = countSlot(row, Slot::kRmField), reg = countSlot(row, Slot::kRegField),
              esc = countSlot(row, Slot::kEscField);
    if (row.modrm == kNoModrm) {
      if (rm + reg + esc != 0) return false;
    } else if (rm != 1 || reg != (row.modrm == kModrmReg ? 1 : 0) ||
               esc != (row.modrm == kModrmEsc ? 1 : 0)) {
      return false;
    }
  }
  return true;
}
static_assert(modrmRulesHold(), "a ModRM row needs one r/m operand and a matching reg field use");

// Eight-opcode rows start at a multiple of eight; fixed second bytes need no
// ModRM; prefixes take no operands; mnemonics fit a packed key.
constexpr bool shapeRulesHold() {
  for (const Row& row : kTable) {
    if (opcodeSpan(row) == 8 && (row.opcode & 7) != 0) return false;
    if ((row.flags & kSecondByte) && row.modrm != kNoModrm) return false;
    if ((row.flags & kPrefix) && operandCount(row) != 0) return false;
    if ((row.flags & kAsmOnly) && (row.flags & (kDecodeOnly | kListOnly))) return false;
    const size_t length = mnemonicLength(row.mnemonic);
    if (length == 0 || length > 8) return false;
  }
  return true;
}
static_assert(shapeRulesHold(), "a row breaks a rule of the table's shape");

// Every row the processor may run names its operation, and the assembler's
// other names run as what they assemble to; a prefix is no operation of its
// own. A row's processors start no later than they end.
constexpr bool operationRulesHold() {
  for (const Row& row : kTable) {
    if (((row.flags & kPrefix) != 0) != (row.op == Op::kUnknown)) return false;
    if (row.levels.from > row.levels.to) return false;
  }
  return true;
}
static_assert(operationRulesHold(), "a row the processor runs lacks its operation");

// The names the assembler takes are the instruction set's names, no more and
// no fewer: the processor's rows by the 8086's list (and the 80186's, from
// the 80186 on), the coprocessor's by the 8087's, the names a listing shows with a row the listing
// shows and the no-wait spellings with none. Segment overrides are written as prefixes, and the
// rows only the processor decodes have no name to assemble.
constexpr bool named(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

constexpr bool hasRow(std::string_view name, Unit unit, bool listed) {
  for (const Row& row : kTable) {
    if (row.unit == unit && !(row.flags & kDecodeOnly) && name == row.mnemonic &&
        (!listed || !(row.flags & kAsmOnly))) {
      return true;
    }
  }
  return false;
}

constexpr bool namesAgree() {
  for (const Row& row : kTable) {
    if (row.flags & (kDecodeOnly | kSegPrefix)) continue;
    const bool known =
        row.unit == Unit::k8087
            ? named(mnemonics::k8087, row.mnemonic) || named(mnemonics::k8087NoWait, row.mnemonic)
        : row.levels.from == Level::k8086
            ? named(mnemonics::k8086, row.mnemonic)
            : named(mnemonics::k8086, row.mnemonic) || named(mnemonics::k80186, row.mnemonic);
    if (!known) return false;
  }
  for (std::string_view name : mnemonics::k8086) {
    if (!hasRow(name, Unit::kProcessor, false)) return false;
  }
  for (std::string_view name : mnemonics::k8087) {
    if (!hasRow(name, Unit::k8087, true)) return false;
  }
  for (std::string_view name : mnemonics::k80186) {
    if (!hasRow(name, Unit::kProcessor, false) || named(mnemonics::k8086, name)) return false;
  }
  for (std::string_view name : mnemonics::k8087NoWait) {
    if (!hasRow(name, Unit::k8087, false) || hasRow(name, Unit::k8087, true)) return false;
  }
  return true;
}
static_assert(namesAgree(), "the table's names and the instruction set's names differ");

// ---- The index by first byte: every row under each byte it covers, the
// most specific first. Built when the program is compiled.

constexpr size_t kOpcodeRefs = [] {
  size_t n = 0;
  for (const Row& row : kTable) n += static_cast<size_t>(opcodeSpan(row));
  return n;
}();

struct OpcodeIndex {
  std::array<uint16_t, 257> start{};
  std::array<const Row*, kOpcodeRefs> rows{};
};

constexpr OpcodeIndex buildOpcodeIndex() {
  OpcodeIndex index;
  std::array<uint16_t, 256> count{};
  for (const Row& row : kTable) {
    for (int i = 0; i < opcodeSpan(row); ++i) ++count[row.opcode + i];
  }
  for (size_t b = 0; b < 256; ++b) index.start[b + 1] = index.start[b] + count[b];
  std::array<uint16_t, 256> fill{};
  std::copy(index.start.begin(), index.start.end() - 1, fill.begin());
  for (int level = 7; level >= 0; --level) {
    for (const Row& row : kTable) {
      if (specificity(row) != level) continue;
      for (int i = 0; i < opcodeSpan(row); ++i) index.rows[fill[row.opcode + i]++] = &row;
    }
  }
  return index;
}
constexpr OpcodeIndex kByOpcode = buildOpcodeIndex();

constexpr std::span<const Row* const> opcodeRows(uint8_t byte) {
  return std::span<const Row* const>(kByOpcode.rows.data() + kByOpcode.start[byte],
                                     kByOpcode.start[byte + 1] - kByOpcode.start[byte]);
}

// Exactly one row is preferred for each encoding: among the rows that fit
// the same first two bytes, one is more specific than all others. Checked
// for the listing's rows and for the processor's (with kDecodeOnly rows).
// Only the ModRM byte's reg field and whether it is memory tell rows apart
// (a stack register in the r/m field takes any), except where a row fixes
// the whole second byte (the 8087's D9 E8): there that byte is checked too.
constexpr bool onePreferredAt(uint8_t opcode, uint8_t next, bool execution, Level level) {
  int best = -1, atBest = 0;
  for (const Row* row : opcodeRows(opcode)) {
    if (!decodable(*row, execution, level) || !fitsBytes(*row, opcode, next)) continue;
    const int level = specificity(*row);
    if (level > best) {
      best = level;
      atBest = 1;
    } else if (level == best) {
      ++atBest;
    }
  }
  return atBest <= 1;
}

constexpr bool oneRowPreferred(bool execution, Level level) {
  for (int b = 0; b < 256; ++b) {
    const auto opcode = static_cast<uint8_t>(b);
    const auto candidates = opcodeRows(opcode);
    bool modrm = false;
    for (const Row* row : candidates) {
      modrm |= row->modrm != kNoModrm || (row->flags & kSecondByte);
      if ((row->flags & kSecondByte) && !onePreferredAt(opcode, row->second, execution, level)) {
        return false;
      }
    }
    for (int n = 0; n < (modrm ? 16 : 1); ++n) {
      if (!onePreferredAt(opcode, static_cast<uint8_t>((n & 8 ? 0xC0 : 0) | (n & 7) << 3),
                          execution, level)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(oneRowPreferred(false, Level::k8086) && oneRowPreferred(false, Level::k186) &&
                  oneRowPreferred(false, Level::k286),
              "two listed rows compete for one encoding");
static_assert(oneRowPreferred(true, Level::k8086) && oneRowPreferred(true, Level::k186) &&
                  oneRowPreferred(true, Level::k286),
              "two executed rows compete for one encoding");

// ---- The index by mnemonic: the packed keys sorted, each with its rows in
// table order. Rows only the processor's decoding takes have no mnemonic to
// assemble.

struct MnemonicIndex {
  std::array<uint64_t, kRowCount> keys{};
  size_t names = 0;
  // The keys whose first character is c are keys[byFirst[c]] up to keys[byFirst[c + 1]].
  std::array<uint16_t, 257> byFirst{};
  std::array<uint16_t, kRowCount + 1> start{};
  std::array<const Row*, kRowCount> rows{};
};

constexpr size_t findKey(const MnemonicIndex& index, uint64_t key) {
  const size_t first = key >> 56;
  const auto begin = index.keys.begin() + index.byFirst[first];
  const auto end = index.keys.begin() + index.byFirst[first + 1];
  const auto it = std::lower_bound(begin, end, key);
  return it != end && *it == key ? static_cast<size_t>(it - index.keys.begin()) : index.names;
}

// Rows the assembler takes at `level`.
constexpr bool assembles(const Row& row, Level level) {
  return !(row.flags & kDecodeOnly) && rowHolds(row, level);
}

constexpr MnemonicIndex buildMnemonicIndex(Level level) {
  MnemonicIndex index;
  for (const Row& row : kTable) {
    if (assembles(row, level)) index.keys[index.names++] = mnemonicKey(row.mnemonic);
  }
  const auto begin = index.keys.begin();
  std::sort(begin, begin + static_cast<std::ptrdiff_t>(index.names));
  index.names = static_cast<size_t>(
      std::unique(begin, begin + static_cast<std::ptrdiff_t>(index.names)) - begin);
  for (size_t c = 0, k = 0; c < 256; ++c) {
    while (k < index.names && (index.keys[k] >> 56) < c) ++k;
    index.byFirst[c] = static_cast<uint16_t>(k);
  }
  index.byFirst[256] = static_cast<uint16_t>(index.names);
  std::array<uint16_t, kRowCount> count{};
  for (const Row& row : kTable) {
    if (assembles(row, level)) ++count[findKey(index, mnemonicKey(row.mnemonic))];
  }
  for (size_t i = 0; i < index.names; ++i) index.start[i + 1] = index.start[i] + count[i];
  std::array<uint16_t, kRowCount> fill{};
  std::copy(index.start.begin(), index.start.begin() + static_cast<std::ptrdiff_t>(index.names),
            fill.begin());
  for (const Row& row : kTable) {
    if (assembles(row, level)) index.rows[fill[findKey(index, mnemonicKey(row.mnemonic))]++] = &row;
  }
  return index;
}
// One index per level: each holds the rows the level's processors have.
constexpr std::array<MnemonicIndex, kLevelCount> kByMnemonic = {buildMnemonicIndex(Level::k8086),
                                                                buildMnemonicIndex(Level::k186),
                                                                buildMnemonicIndex(Level::k286)};

constexpr std::span<const Row* const> mnemonicRows(std::string_view mnemonic, Level level) {
  const uint64_t key = mnemonicKey(mnemonic);
  if (key == 0) return {};
  const MnemonicIndex& index = kByMnemonic[static_cast<size_t>(level)];
  const size_t i = findKey(index, key);
  if (i == index.names) return {};
  return std::span<const Row* const>(index.rows.data() + index.start[i],
                                     index.start[i + 1] - index.start[i]);
}

// ---- Where a memory operand needs BYTE PTR or WORD PTR: the mnemonic has a
// row of the other size at the same position, and the other operand (not a
// register that gives the size) would fit both.

constexpr bool alike(Form a, Form b) {
  return a == b || (formInfo(a).slot == Slot::kImmediate && formInfo(b).slot == Slot::kImmediate);
}

constexpr bool sizeIsOpen(const Row& row, int pos) {
  const Form forms[2] = {row.op1, row.op2};
  const FormInfo& info = formInfo(forms[pos]);
  const Form other = forms[1 - pos];
  if (info.sizeWord == nullptr || info.sizeWordAlways || formInfo(other).sizeGiving) return false;
  // The rows beside it on the first processor that has it.
  for (const Row* alt : mnemonicRows(row.mnemonic, row.levels.from)) {
    const Form altForms[2] = {alt->op1, alt->op2};
    const FormInfo& twin = formInfo(altForms[pos]);
    if (twin.slot == Slot::kRmField && twin.sizeWord != nullptr && !twin.sizeWordAlways &&
        twin.size != info.size && alike(altForms[1 - pos], other)) {
      return true;
    }
  }
  return false;
}

constexpr auto kNeedsSize = [] {
  std::array<std::array<bool, 2>, kRowCount> out{};
  for (size_t r = 0; r < kRowCount; ++r)
    out[r] = {sizeIsOpen(kTable[r], 0), sizeIsOpen(kTable[r], 1)};
  return out;
}();

}  // namespace

std::span<const OpcodeEntry> opcodeTable() { return kTable; }

std::span<const OpcodeEntry* const> rowsForMnemonic(std::string_view mnemonic, Level level) {
  return mnemonicRows(mnemonic, level);
}

std::span<const OpcodeEntry* const> rowsForOpcode(uint8_t byte) { return opcodeRows(byte); }

bool needsSizeSpecifier(const OpcodeEntry& row, int position) {
  return kNeedsSize[static_cast<size_t>(&row - kTable.data())][position];
}

int rmPosition(const OpcodeEntry& row) {
  return formInfo(row.op1).slot == Slot::kRmField   ? 0
         : formInfo(row.op2).slot == Slot::kRmField ? 1
                                                    : -1;
}

bool rowFitsBytes(const OpcodeEntry& row, uint8_t opcode, uint8_t next) {
  return fitsBytes(row, opcode, next);
}

}  // namespace dbg
