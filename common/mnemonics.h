// The names of the 8086's, the 80186's and the 8087's instructions, as an
// assembler of DEBUG's syntax takes them: one list that debug's instruction
// table is checked against when it is compiled, and that hexweld's hints and
// the differential tests read, so that none of them knows a name the others
// do not. Upper case; a name is looked up in either case.
#pragma once

#include <span>
#include <string_view>

namespace mnemonics {

// The 8086's instructions and prefixes (segment overrides aside), with the
// other names of the same encodings (JC for JB, REP for REPZ, RETN, INT3,
// XLATB, FWAIT).
// clang-format off
inline constexpr std::string_view k8086[] = {
    "AAA", "AAD", "AAM", "AAS", "ADC", "ADD", "AND", "CALL", "CBW", "CLC", "CLD", "CLI", "CMC",
    "CMP", "CMPSB", "CMPSW", "CWD", "DAA", "DAS", "DEC", "DIV", "ESC", "FWAIT", "HLT", "IDIV",
    "IMUL", "IN", "INC", "INT", "INT3", "INTO", "IRET", "JA", "JAE", "JB", "JBE", "JC", "JCXZ",
    "JE", "JG", "JGE", "JL", "JLE", "JMP", "JNA", "JNAE", "JNB", "JNBE", "JNC", "JNE", "JNG",
    "JNGE", "JNL", "JNLE", "JNO", "JNP", "JNS", "JNZ", "JO", "JP", "JPE", "JPO", "JS", "JZ",
    "LAHF", "LDS", "LEA", "LES", "LOCK", "LODSB", "LODSW", "LOOP", "LOOPE", "LOOPNE", "LOOPNZ",
    "LOOPZ", "MOV", "MOVSB", "MOVSW", "MUL", "NEG", "NOP", "NOT", "OR", "OUT", "POP", "POPF",
    "PUSH", "PUSHF", "RCL", "RCR", "REP", "REPE", "REPNE", "REPNZ", "REPZ", "RET", "RETF", "RETN",
    "ROL", "ROR", "SAHF", "SAL", "SAR", "SBB", "SCASB", "SCASW", "SHL", "SHR", "STC", "STD",
    "STI", "STOSB", "STOSW", "SUB", "TEST", "WAIT", "XCHG", "XLAT", "XLATB", "XOR",
};

// The instructions the 80186 added (the 80286 has them too); it also added
// forms to the 8086's PUSH, IMUL and shifts.
inline constexpr std::string_view k80186[] = {
    "BOUND", "ENTER", "INSB", "INSW", "LEAVE", "OUTSB", "OUTSW", "POPA", "PUSHA",
};

// The 8087's instructions by the names a listing shows.
inline constexpr std::string_view k8087[] = {
    "F2XM1", "FABS", "FADD", "FADDP", "FBLD", "FBSTP", "FCHS", "FCLEX", "FCOM", "FCOMP",
    "FCOMPP", "FDECSTP", "FDISI", "FDIV", "FDIVP", "FDIVR", "FDIVRP", "FENI", "FFREE", "FIADD",
    "FICOM", "FICOMP", "FIDIV", "FIDIVR", "FILD", "FIMUL", "FINCSTP", "FINIT", "FIST", "FISTP",
    "FISUB", "FISUBR", "FLD", "FLD1", "FLDCW", "FLDENV", "FLDL2E", "FLDL2T", "FLDLG2", "FLDLN2",
    "FLDPI", "FLDZ", "FMUL", "FMULP", "FNOP", "FPATAN", "FPREM", "FPTAN", "FRNDINT", "FRSTOR",
    "FSAVE", "FSCALE", "FSQRT", "FST", "FSTCW", "FSTENV", "FSTP", "FSTSW", "FSUB", "FSUBP",
    "FSUBR", "FSUBRP", "FTST", "FXAM", "FXCH", "FXTRACT", "FYL2X", "FYL2XP1",
};

// The 8087's no-wait spellings, which assemble as the waiting ones do
// (no WAIT goes before either) and never show in a listing.
inline constexpr std::string_view k8087NoWait[] = {
    "FNCLEX", "FNDISI", "FNENI", "FNINIT", "FNSAVE", "FNSTCW", "FNSTENV", "FNSTSW",
};
// clang-format on

// True if `word` is one of `names`, in upper or lower case or mixed.
bool contains(std::span<const std::string_view> names, std::string_view word);

}  // namespace mnemonics
