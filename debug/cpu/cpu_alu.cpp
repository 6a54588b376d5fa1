// Arithmetic, logic, shifts, multiplication, division and decimal adjustment
// with the FLAGS the 8086 leaves.
#include "cpu/cpu_exec.h"

namespace dbg {
namespace {

// Works out the results and FLAGS of the arithmetic instructions for both processor levels.
// Executor::dispatch() hands an instruction to arithmetic(), which reads the operands, calls a
// helper and stores what comes back. alu() and shift() are pure functions from values and old
// FLAGS to a result and new FLAGS, while multiply(), divide() and decimal() work on the registers
// directly. The executor's at286_ and rep_ select the processor differences. A failed division
// leaves through raise() or interrupt() instead of the common return. The mask below holds the six
// bits alu() replaces; TF, IF and DF pass through it.
constexpr uint16_t kArithFlags = kFlagCF | kFlagPF | kFlagAF | kFlagZF | kFlagSF | kFlagOF;

// Folds the byte onto itself until bit 0 is the XOR of all eight bits: 03 stays 03 through the
// first two folds, then becomes 02, so bit 0 is clear and the count of ones is even.
bool parityEven(uint8_t v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return (v & 1) == 0;
}

uint16_t set(uint16_t flags, uint16_t bit, bool on) {
  return static_cast<uint16_t>(on ? flags | bit : flags & ~bit);
}

}  // namespace

// Returns SF, ZF and PF alone, so a caller must clear the old three before OR-ing these in. PF
// looks at the low byte even for a word: 0100 gives PF set but ZF clear.
uint16_t szpFlags(bool word, uint16_t value) {
  const uint16_t mask = word ? 0xFFFF : 0xFF;
  const uint16_t sign = word ? 0x8000 : 0x80;
  uint16_t f = 0;
  if ((value & mask) == 0) f |= kFlagZF;
  if (value & sign) f |= kFlagSF;
  if (parityEven(static_cast<uint8_t>(value))) f |= kFlagPF;
  return f;
}

// Works in 32 bits so that a carry out of the operand's width stays visible. In a byte operation a
// and b must already be at most FF, since the carry tests use them unmasked.
AluResult alu(Op op, bool word, uint16_t a, uint16_t b, uint16_t flags) {
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  const uint32_t sign = word ? 0x8000 : 0x80;
  const uint32_t carry = (flags & kFlagCF) ? 1 : 0;
  uint32_t r = 0;
  bool cf = false, of = false, af = false;
  bool keepCarry = false;
  switch (op) {
    case Op::kAdd:
    case Op::kAdc:
    case Op::kInc: {
      const uint32_t y = op == Op::kInc ? 1 : b;
      r = a + y + (op == Op::kAdc ? carry : 0);
      // Must be tested before r is masked. For bytes FF + 01, r is 100, above FF, so CF is set and
      // the masked result is 00.
      cf = r > mask;
      // XOR-ing the sum with both addends leaves the carry that came into each bit; at bit 4 that
      // is the carry out of the low digit.
      af = ((a ^ y ^ r) & 0x10) != 0;
      // Signed overflow: the result's sign differs from that of both addends, as in 7F + 01 = 80.
      of = ((a ^ r) & (y ^ r) & sign) != 0;
      keepCarry = op == Op::kInc;
      break;
    }
    case Op::kSub:
    case Op::kSbb:
    case Op::kCmp:
    case Op::kDec:
    case Op::kNeg: {
      uint32_t x = a, y = b;
      if (op == Op::kDec) y = 1;
      // NEG is 0 - a, so the common code below gives CF for any nonzero operand and OF for 80
      // (8000 for a word).
      if (op == Op::kNeg) x = 0, y = a;
      const uint32_t borrow = op == Op::kSbb ? carry : 0;
      r = x - y - borrow;
      // The borrow is added in 32 bits, so SBB of FFFF with CF set compares 10000 and still
      // reports a borrow, where a 16-bit sum would wrap to 0.
      cf = y + borrow > x;
      af = ((x ^ y ^ r) & 0x10) != 0;
      of = ((x ^ y) & (x ^ r) & sign) != 0;
      keepCarry = op == Op::kDec;
      break;
    }
    case Op::kOr:
      r = a | b;
      break;
    case Op::kAnd:
    case Op::kTest:
      r = a & b;
      break;
    case Op::kXor:
      r = a ^ b;
      break;
    case Op::kNot:
      // NOT changes no flags, so it returns before the flag update that the other logic operations
      // share; those clear CF, OF and AF.
      return {static_cast<uint16_t>(~a & mask), flags};
    default:
      return {a, flags};
  }
  r &= mask;
  uint16_t f = static_cast<uint16_t>(flags & ~kArithFlags);
  // INC and DEC leave CF as it was, which lets a multi-word addition step its pointers or counter
  // between ADCs.
  if (keepCarry) f |= flags & kFlagCF;
  f |= szpFlags(word, static_cast<uint16_t>(r));
  if (cf && !keepCarry) f |= kFlagCF;
  f = set(f, kFlagAF, af);
  f = set(f, kFlagOF, of);
  return {static_cast<uint16_t>(r), f};
}

AluResult shift(Op op, bool word, uint16_t value, uint8_t count, uint16_t flags) {
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  const uint32_t sign = word ? 0x8000 : 0x80;
  // A count of 0 changes neither the value nor any flag.
  if (count == 0) return {value, flags};
  uint32_t v = value & mask;
  bool cf = (flags & kFlagCF) != 0;
  bool of = (flags & kFlagOF) != 0;
  bool af = (flags & kFlagAF) != 0;
  if (op == Op::kSetmo || op == Op::kSetmoc) {
    // All ones, flags as an OR with all ones leaves them.
    v = mask;
    cf = of = af = false;
  } else {
    // One bit per pass, because CF and OF must be those of the last pass. RCL and RCR also feed CF
    // back in, so a byte rotates through nine bits and a count of 9 restores it.
    for (int i = 0; i < count; ++i) {
      const uint32_t before = v;
      switch (op) {
        case Op::kRol:
          cf = (v & sign) != 0;
          v = ((v << 1) | (cf ? 1 : 0)) & mask;
          break;
        case Op::kRor:
          cf = (v & 1) != 0;
          v = (v >> 1) | (cf ? sign : 0);
          break;
        case Op::kRcl: {
          const bool out = (v & sign) != 0;
          v = ((v << 1) | (cf ? 1 : 0)) & mask;
          cf = out;
          break;
        }
        case Op::kRcr: {
          const bool out = (v & 1) != 0;
          v = (v >> 1) | (cf ? sign : 0);
          cf = out;
          break;
        }
        case Op::kShl:
          cf = (v & sign) != 0;
          v = (v << 1) & mask;
          break;
        case Op::kShr:
          cf = (v & 1) != 0;
          v >>= 1;
          break;
        case Op::kSar:
          cf = (v & 1) != 0;
          // The sign bit is copied back in: 81 becomes C0 with CF set.
          v = (v >> 1) | (v & sign);
          break;
        default:
          break;
      }
      // OF tells whether this pass changed the sign, and each pass overwrites the one before: SHL
      // of 40 gives 80 and sets it, while SAR keeps the sign and so clears it.
      of = ((before ^ v) & sign) != 0;
    }
  }
  uint16_t f = flags;
  f = set(f, kFlagCF, cf);
  f = set(f, kFlagOF, of);
  // The four rotates change only CF and OF; the others also take SF, ZF and PF from the result.
  if (op != Op::kRol && op != Op::kRor && op != Op::kRcl && op != Op::kRcr) {
    f = static_cast<uint16_t>((f & ~(kFlagSF | kFlagZF | kFlagPF)) |
                              szpFlags(word, static_cast<uint16_t>(v)));
    // The 8086 sets AF after a shift from bit 4 of the result.
    f = set(f, kFlagAF, af && (op == Op::kSetmo || op == Op::kSetmoc));
  }
  return {static_cast<uint16_t>(v), f};
}

// ---- Multiplication and division

void Executor::multiply(Op op, bool word) {
  const Operand& src = inst_.operands[0];
  // Read before AX and DX are overwritten, since the source can be one of them.
  const uint16_t s = read(src, word);
  bool high;
  uint32_t product;
  if (word) {
    if (op == Op::kMul) {
      product = uint32_t{r_.r[kRegAX]} * s;
    } else {
      product = static_cast<uint32_t>(int32_t{static_cast<int16_t>(r_.r[kRegAX])} *
                                      static_cast<int16_t>(s));
    }
    // A repeat prefix before the 8086's IMUL negates the product.
    if (op == Op::kImul && rep_ && !at286_) {
      product = static_cast<uint32_t>(-static_cast<int32_t>(product));
    }
    r_.r[kRegAX] = static_cast<uint16_t>(product);
    r_.r[kRegDX] = static_cast<uint16_t>(product >> 16);
    // CF and OF say whether the high half holds more than an extension of the low half: nonzero
    // for MUL, not the sign extension for IMUL. With bytes, FF * 01 clears them either way, as
    // MUL's 00FF and as IMUL's FFFF (-1).
    high = op == Op::kMul ? r_.r[kRegDX] != 0
                          : static_cast<int32_t>(product) !=
                                static_cast<int16_t>(static_cast<uint16_t>(product));
  } else {
    if (op == Op::kMul) {
      product = uint32_t{r_.reg8(0)} * (s & 0xFF);
    } else {
      product = static_cast<uint32_t>(int32_t{static_cast<int8_t>(r_.reg8(0))} *
                                      static_cast<int8_t>(s & 0xFF));
    }
    if (op == Op::kImul && rep_ && !at286_) {
      product = static_cast<uint32_t>(-static_cast<int32_t>(product));
    }
    r_.r[kRegAX] = static_cast<uint16_t>(product);
    high = op == Op::kMul ? (r_.r[kRegAX] >> 8) != 0
                          : static_cast<int16_t>(r_.r[kRegAX]) !=
                                static_cast<int8_t>(static_cast<uint8_t>(product));
  }
  uint16_t f = set(r_.flags, kFlagCF, high);
  f = set(f, kFlagOF, high);
  // SF, ZF and PF come from the high half of the product, DX or AH; AF keeps its old value.
  f = static_cast<uint16_t>(
      (f & ~(kFlagSF | kFlagZF | kFlagPF)) |
      szpFlags(word, static_cast<uint16_t>(word ? product >> 16 : product >> 8)));
  r_.flags = f;
}

// Divides DX:AX by a word or AX by a byte. Returns false on a divide error, having changed FLAGS
// but not AX or DX; a division that succeeds leaves FLAGS alone.
bool Executor::divide(Op op, bool word) {
  const uint16_t s = read(inst_.operands[0], word);
  const int bits = word ? 16 : 8;
  const uint32_t mask = word ? 0xFFFF : 0xFF;
  uint32_t dividend = word ? uint32_t{r_.r[kRegDX]} << 16 | r_.r[kRegAX] : r_.r[kRegAX];
  uint32_t divisor = s & mask;
  bool negativeDividend = false, negativeQuotient = false;
  if (op == Op::kIdiv) {
    // The chip divides the magnitudes and sets the signs afterwards.
    const uint32_t dividendSign = 1u << (2 * bits - 1), divisorSign = 1u << (bits - 1);
    if (dividend & dividendSign) {
      // Unsigned negation, so the most negative dividend has a magnitude too: 8000 stays 8000,
      // read as 32768. The mask keeps a byte division's dividend to 16 bits.
      dividend = (0u - dividend) & (word ? 0xFFFFFFFFu : 0xFFFFu);
      negativeDividend = true;
    }
    if (divisor & divisorSign) {
      divisor = (0u - divisor) & mask;
      negativeQuotient = true;
    }
    // The quotient is negative when exactly one of the signs was.
    negativeQuotient = negativeQuotient != negativeDividend;
  }
  // First the high half against the divisor: a quotient too big for the low
  // half (or a divisor 0) fails there, with the flags of that subtraction.
  const uint32_t high = dividend >> bits;
  // For AX = 0200 and divisor 02 the quotient would be 100, too big for AL, and 02 >= 02 catches
  // it. Past this test the divisor is nonzero, so the division below is defined.
  if (high >= divisor) {
    r_.flags =
        alu(Op::kSub, word, static_cast<uint16_t>(high), static_cast<uint16_t>(divisor), r_.flags)
            .flags;
    return false;
  }
  uint32_t q = dividend / divisor;
  const uint32_t rem = dividend % divisor;
  // The 80286 takes the most negative quotient (-128, -32768); the 8086
  // fails on it.
  const uint32_t largest = (mask >> 1) + (at286_ && negativeQuotient ? 1 : 0);
  // AX = FF80 (-128) divided by 1 has q = 80: the 80286 allows it as a negative quotient, the 8086
  // stops at 7F.
  if (op == Op::kIdiv && q > largest) {
    // A quotient out of the signed range fails after the division, with the
    // flags of its last step: the subtraction that gave the last quotient bit.
    const uint32_t partial = (q & 1) ? rem + divisor : rem;
    uint16_t f = alu(Op::kSub, word, static_cast<uint16_t>(partial & mask),
                     static_cast<uint16_t>(divisor), r_.flags)
                     .flags;
    r_.flags = static_cast<uint16_t>(f & ~kFlagCF);
    return false;
  }
  // A repeat prefix before IDIV inverts the sign of the quotient.
  if (rep_ && op == Op::kIdiv && !at286_) negativeQuotient = !negativeQuotient;
  if (negativeQuotient) q = 0u - q;
  // The remainder takes the dividend's sign: -7 / 2 gives quotient -3 (FD) and remainder -1 (FF).
  const uint32_t remainder = negativeDividend ? 0u - rem : rem;
  if (word) {
    r_.r[kRegAX] = static_cast<uint16_t>(q);
    r_.r[kRegDX] = static_cast<uint16_t>(remainder);
  } else {
    r_.setReg8(0, static_cast<uint8_t>(q));
    r_.setReg8(4, static_cast<uint8_t>(remainder));
  }
  return true;
}

// ---- Decimal adjustment

void Executor::decimal(Op op) {
  uint8_t al = r_.reg8(0);
  const bool af = r_.flag(kFlagAF), cf = r_.flag(kFlagCF);
  uint16_t f = r_.flags;
  switch (op) {
    case Op::kDaa:
    case Op::kDas: {
      // The high-digit test below needs AL as it was before the low digit is corrected.
      const uint8_t old = al;
      bool newCf = false, newAf = false;
      const bool add = op == Op::kDaa;
      if ((al & 0x0F) > 9 || af) {
        // On the 80286 DAS's borrow from AL - 6 sets CF too.
        if (!add && at286_ && al < 6) newCf = true;
        al = static_cast<uint8_t>(add ? al + 6 : al - 6);
        newAf = true;
      }
      // The 8086 compares with 9F after a carry from the low digit, the
      // 80286 always with 99.
      if (old > (af && !at286_ ? 0x9F : 0x99) || cf) {
        al = static_cast<uint8_t>(add ? al + 0x60 : al - 0x60);
        newCf = true;
      }
      r_.setReg8(0, al);
      f = static_cast<uint16_t>((f & ~(kFlagSF | kFlagZF | kFlagPF)) | szpFlags(false, al));
      f = set(f, kFlagCF, newCf);
      f = set(f, kFlagAF, newAf);
      break;
    }
    case Op::kAaa:
    case Op::kAas: {
      const bool adjust = (al & 0x0F) > 9 || af;
      // The levels differ only when AL itself carries or borrows: AAA with AX = 00FA gives 0200 on
      // the 80286, but 0100 on the 8086.
      if (adjust && at286_) {
        // The 80286 adds 0106 to AX (subtracts 6, then 1 from AH): AL's
        // carry or borrow reaches AH.
        if (op == Op::kAaa) {
          r_.r[kRegAX] = static_cast<uint16_t>(r_.r[kRegAX] + 0x106);
        } else {
          r_.r[kRegAX] = static_cast<uint16_t>(r_.r[kRegAX] - 6);
          r_.setReg8(4, static_cast<uint8_t>(r_.reg8(4) - 1));
        }
      } else if (adjust) {
        // AL and AH change apart: AL's carry or borrow never reaches AH.
        const int sign = op == Op::kAaa ? 1 : -1;
        r_.setReg8(0, static_cast<uint8_t>(al + 6 * sign));
        r_.setReg8(4, static_cast<uint8_t>(r_.reg8(4) + sign));
      }
      // The high digit of AL is cleared whether or not an adjustment was made.
      r_.setReg8(0, r_.reg8(0) & 0x0F);
      f = set(f, kFlagAF, adjust);
      f = set(f, kFlagCF, adjust);
      break;
    }
    default:
      break;
  }
  r_.flags = f;
}

// Arithmetic, logic, shifts, multiplication, division, decimal adjustment.
StopReason Executor::arithmetic() {
  const Operand& a = inst_.operands[0];
  const Operand& b = inst_.operands[1];
  const bool w = wordOp();
  switch (op_) {
    case Op::kAdd:
    case Op::kOr:
    case Op::kAdc:
    case Op::kSbb:
    case Op::kAnd:
    case Op::kSub:
    case Op::kXor:
    case Op::kCmp:
    case Op::kTest: {
      const AluResult res = alu(op_, w, read(a, w), read(b, w), r_.flags);
      // CMP and TEST want only the flags; storing the result would destroy the operand they
      // examine.
      if (op_ != Op::kCmp && op_ != Op::kTest) write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kInc:
    case Op::kDec:
    case Op::kNeg:
    case Op::kNot: {
      const AluResult res = alu(op_, w, read(a, w), 0, r_.flags);
      write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kRol:
    case Op::kRor:
    case Op::kRcl:
    case Op::kRcr:
    case Op::kShl:
    case Op::kShr:
    case Op::kSar:
    case Op::kSetmo:
    case Op::kSetmoc: {
      auto count = static_cast<uint8_t>(read(b, false));
      // The 80286 shifts by the count's low five bits.
      if (at286_) count &= 0x1F;
      const AluResult res = shift(op_, w, read(a, w), count, r_.flags);
      write(a, w, res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kMul:
    case Op::kImul:
      multiply(op_, w);
      break;
    case Op::kImulImm: {
      // IMUL r16,r/m16,imm: the low word of the signed product; CF and OF
      // say whether it lost the high word.
      const int32_t product = int32_t{static_cast<int16_t>(read(b, true))} *
                              static_cast<int16_t>(inst_.operands[2].value);
      write(a, true, static_cast<uint16_t>(product));
      // 4000 * 2 is 8000, which read back as a signed word is -32768 and not 32768, so it counts
      // as lost.
      const bool lost = product != static_cast<int16_t>(product);
      uint16_t f = static_cast<uint16_t>((r_.flags & ~(kFlagSF | kFlagZF | kFlagPF)) |
                                         szpFlags(true, static_cast<uint16_t>(product)));
      f = set(f, kFlagCF, lost);
      r_.flags = set(f, kFlagOF, lost);
      break;
    }
    case Op::kDiv:
    case Op::kIdiv:
      // A divide error is INT 0, with the address after the instruction
      // pushed; the 80286 pushes the instruction's own.
      if (!divide(op_, w)) return at286_ ? raise(0) : interrupt(0);
      break;
    case Op::kDaa:
    case Op::kDas:
    case Op::kAaa:
    case Op::kAas:
      decimal(op_);
      break;
    case Op::kAam: {
      // The base is the instruction's operand when it has one, else ten. AL = 3F (63) in base ten
      // gives AH = 6 and AL = 3.
      const auto base = static_cast<uint8_t>(inst_.operandCount ? a.value : 10);
      if (base == 0) {
        // As DIV, the 8086 first compares the (zero) high half with the
        // divisor, and fails with the flags of 0 - 0.
        r_.flags = alu(Op::kSub, false, 0, 0, r_.flags).flags;
        return at286_ ? raise(0) : interrupt(0);
      }
      const uint8_t al = r_.reg8(0);
      r_.setReg8(4, static_cast<uint8_t>(al / base));
      r_.setReg8(0, static_cast<uint8_t>(al % base));
      r_.flags = static_cast<uint16_t>(
          (r_.flags & ~(kFlagSF | kFlagZF | kFlagPF | kFlagOF | kFlagAF | kFlagCF)) |
          szpFlags(false, r_.reg8(0)));
      break;
    }
    case Op::kAad: {
      const auto base = static_cast<uint8_t>(inst_.operandCount ? a.value : 10);
      // Only the low byte of AH * base counts. AH = 6 and AL = 3 in base ten give 3C + 03 = 3F,
      // with the flags of that byte addition.
      const auto product = static_cast<uint8_t>(r_.reg8(4) * base);
      const AluResult res = alu(Op::kAdd, false, r_.reg8(0), product, r_.flags);
      // Storing a byte into the whole of AX also clears AH.
      r_.r[kRegAX] = static_cast<uint8_t>(res.value);
      r_.flags = res.flags;
      break;
    }
    case Op::kCbw:
      // The signed cast extends AL's sign into AH: 80 becomes FF80. Like CWD below, it changes no
      // flags.
      r_.r[kRegAX] = static_cast<uint16_t>(static_cast<int8_t>(r_.reg8(0)));
      break;
    case Op::kCwd:
      r_.r[kRegDX] = (r_.r[kRegAX] & 0x8000) ? 0xFFFF : 0;
      break;
    default:
      break;
  }
  return StopReason::kStepped;
}

}  // namespace dbg
