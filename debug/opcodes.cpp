#include "opcodes.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace dbg {

const char* const kReg8Names[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
const char* const kReg16Names[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
const char* const kSregNames[4] = {"ES", "CS", "SS", "DS"};

namespace {

using F = Form;
constexpr int8_t N = kNoModrm;
constexpr int8_t R = kModrmReg;
constexpr int8_t E = kModrmEsc;

// Columns: mnemonic, first operand, second operand, opcode byte, ModRM use
// (N none, R register operand in the reg field, E ESC's number, 0-7 an
// opcode extension), flags. Within a mnemonic the accumulator forms come
// first, then register to register with the destination in r/m, as DEBUG
// assembles them; among encodings of equal length the first row wins.
constexpr OpcodeEntry kTable[] = {
    {"NOP", F::kNone, F::kNone, 0x90, N, 0},
    {"ADD", F::kAL, F::kImm8, 0x04, N, 0},
    {"ADD", F::kAX, F::kImm16, 0x05, N, 0},
    {"ADD", F::kRM8, F::kR8, 0x00, R, 0},
    {"ADD", F::kRM16, F::kR16, 0x01, R, 0},
    {"ADD", F::kR8, F::kRM8, 0x02, R, 0},
    {"ADD", F::kR16, F::kRM16, 0x03, R, 0},
    {"ADD", F::kRM8, F::kImm8, 0x80, 0, 0},
    {"ADD", F::kRM16, F::kSImm8, 0x83, 0, 0},
    {"ADD", F::kRM16, F::kImm16, 0x81, 0, 0},
    {"OR", F::kAL, F::kImm8, 0x0C, N, 0},
    {"OR", F::kAX, F::kImm16, 0x0D, N, 0},
    {"OR", F::kRM8, F::kR8, 0x08, R, 0},
    {"OR", F::kRM16, F::kR16, 0x09, R, 0},
    {"OR", F::kR8, F::kRM8, 0x0A, R, 0},
    {"OR", F::kR16, F::kRM16, 0x0B, R, 0},
    {"OR", F::kRM8, F::kImm8, 0x80, 1, 0},
    {"OR", F::kRM16, F::kSImm8, 0x83, 1, 0},
    {"OR", F::kRM16, F::kImm16, 0x81, 1, 0},
    {"ADC", F::kAL, F::kImm8, 0x14, N, 0},
    {"ADC", F::kAX, F::kImm16, 0x15, N, 0},
    {"ADC", F::kRM8, F::kR8, 0x10, R, 0},
    {"ADC", F::kRM16, F::kR16, 0x11, R, 0},
    {"ADC", F::kR8, F::kRM8, 0x12, R, 0},
    {"ADC", F::kR16, F::kRM16, 0x13, R, 0},
    {"ADC", F::kRM8, F::kImm8, 0x80, 2, 0},
    {"ADC", F::kRM16, F::kSImm8, 0x83, 2, 0},
    {"ADC", F::kRM16, F::kImm16, 0x81, 2, 0},
    {"SBB", F::kAL, F::kImm8, 0x1C, N, 0},
    {"SBB", F::kAX, F::kImm16, 0x1D, N, 0},
    {"SBB", F::kRM8, F::kR8, 0x18, R, 0},
    {"SBB", F::kRM16, F::kR16, 0x19, R, 0},
    {"SBB", F::kR8, F::kRM8, 0x1A, R, 0},
    {"SBB", F::kR16, F::kRM16, 0x1B, R, 0},
    {"SBB", F::kRM8, F::kImm8, 0x80, 3, 0},
    {"SBB", F::kRM16, F::kSImm8, 0x83, 3, 0},
    {"SBB", F::kRM16, F::kImm16, 0x81, 3, 0},
    {"AND", F::kAL, F::kImm8, 0x24, N, 0},
    {"AND", F::kAX, F::kImm16, 0x25, N, 0},
    {"AND", F::kRM8, F::kR8, 0x20, R, 0},
    {"AND", F::kRM16, F::kR16, 0x21, R, 0},
    {"AND", F::kR8, F::kRM8, 0x22, R, 0},
    {"AND", F::kR16, F::kRM16, 0x23, R, 0},
    {"AND", F::kRM8, F::kImm8, 0x80, 4, 0},
    {"AND", F::kRM16, F::kSImm8, 0x83, 4, 0},
    {"AND", F::kRM16, F::kImm16, 0x81, 4, 0},
    {"SUB", F::kAL, F::kImm8, 0x2C, N, 0},
    {"SUB", F::kAX, F::kImm16, 0x2D, N, 0},
    {"SUB", F::kRM8, F::kR8, 0x28, R, 0},
    {"SUB", F::kRM16, F::kR16, 0x29, R, 0},
    {"SUB", F::kR8, F::kRM8, 0x2A, R, 0},
    {"SUB", F::kR16, F::kRM16, 0x2B, R, 0},
    {"SUB", F::kRM8, F::kImm8, 0x80, 5, 0},
    {"SUB", F::kRM16, F::kSImm8, 0x83, 5, 0},
    {"SUB", F::kRM16, F::kImm16, 0x81, 5, 0},
    {"XOR", F::kAL, F::kImm8, 0x34, N, 0},
    {"XOR", F::kAX, F::kImm16, 0x35, N, 0},
    {"XOR", F::kRM8, F::kR8, 0x30, R, 0},
    {"XOR", F::kRM16, F::kR16, 0x31, R, 0},
    {"XOR", F::kR8, F::kRM8, 0x32, R, 0},
    {"XOR", F::kR16, F::kRM16, 0x33, R, 0},
    {"XOR", F::kRM8, F::kImm8, 0x80, 6, 0},
    {"XOR", F::kRM16, F::kSImm8, 0x83, 6, 0},
    {"XOR", F::kRM16, F::kImm16, 0x81, 6, 0},
    {"CMP", F::kAL, F::kImm8, 0x3C, N, 0},
    {"CMP", F::kAX, F::kImm16, 0x3D, N, 0},
    {"CMP", F::kRM8, F::kR8, 0x38, R, 0},
    {"CMP", F::kRM16, F::kR16, 0x39, R, 0},
    {"CMP", F::kR8, F::kRM8, 0x3A, R, 0},
    {"CMP", F::kR16, F::kRM16, 0x3B, R, 0},
    {"CMP", F::kRM8, F::kImm8, 0x80, 7, 0},
    {"CMP", F::kRM16, F::kSImm8, 0x83, 7, 0},
    {"CMP", F::kRM16, F::kImm16, 0x81, 7, 0},
    {"MOV", F::kAL, F::kMoffs8, 0xA0, N, 0},
    {"MOV", F::kAX, F::kMoffs16, 0xA1, N, 0},
    {"MOV", F::kMoffs8, F::kAL, 0xA2, N, 0},
    {"MOV", F::kMoffs16, F::kAX, 0xA3, N, 0},
    {"MOV", F::kRM8, F::kR8, 0x88, R, 0},
    {"MOV", F::kRM16, F::kR16, 0x89, R, 0},
    {"MOV", F::kR8, F::kRM8, 0x8A, R, 0},
    {"MOV", F::kR16, F::kRM16, 0x8B, R, 0},
    {"MOV", F::kRM16, F::kSreg, 0x8C, R, 0},
    {"MOV", F::kSreg, F::kRM16, 0x8E, R, 0},
    {"MOV", F::kOpReg8, F::kImm8, 0xB0, N, 0},
    {"MOV", F::kOpReg16, F::kImm16, 0xB8, N, 0},
    {"MOV", F::kRM8, F::kImm8, 0xC6, 0, 0},
    {"MOV", F::kRM16, F::kImm16, 0xC7, 0, 0},
    {"XCHG", F::kAX, F::kOpReg16, 0x90, N, 0},
    {"XCHG", F::kOpReg16, F::kAX, 0x90, N, kAsmOnly},
    {"XCHG", F::kRM8, F::kR8, 0x86, R, 0},
    {"XCHG", F::kRM16, F::kR16, 0x87, R, 0},
    {"XCHG", F::kR8, F::kRM8, 0x86, R, kAsmOnly},
    {"XCHG", F::kR16, F::kRM16, 0x87, R, kAsmOnly},
    {"TEST", F::kAL, F::kImm8, 0xA8, N, 0},
    {"TEST", F::kAX, F::kImm16, 0xA9, N, 0},
    {"TEST", F::kRM8, F::kR8, 0x84, R, 0},
    {"TEST", F::kRM16, F::kR16, 0x85, R, 0},
    {"TEST", F::kR8, F::kRM8, 0x84, R, kAsmOnly},
    {"TEST", F::kR16, F::kRM16, 0x85, R, kAsmOnly},
    {"TEST", F::kRM8, F::kImm8, 0xF6, 0, 0},
    {"TEST", F::kRM16, F::kImm16, 0xF7, 0, 0},
    {"NOT", F::kRM8, F::kNone, 0xF6, 2, 0},
    {"NOT", F::kRM16, F::kNone, 0xF7, 2, 0},
    {"NEG", F::kRM8, F::kNone, 0xF6, 3, 0},
    {"NEG", F::kRM16, F::kNone, 0xF7, 3, 0},
    {"MUL", F::kRM8, F::kNone, 0xF6, 4, 0},
    {"MUL", F::kRM16, F::kNone, 0xF7, 4, 0},
    {"IMUL", F::kRM8, F::kNone, 0xF6, 5, 0},
    {"IMUL", F::kRM16, F::kNone, 0xF7, 5, 0},
    {"DIV", F::kRM8, F::kNone, 0xF6, 6, 0},
    {"DIV", F::kRM16, F::kNone, 0xF7, 6, 0},
    {"IDIV", F::kRM8, F::kNone, 0xF6, 7, 0},
    {"IDIV", F::kRM16, F::kNone, 0xF7, 7, 0},
    {"INC", F::kOpReg16, F::kNone, 0x40, N, 0},
    {"INC", F::kRM8, F::kNone, 0xFE, 0, 0},
    {"INC", F::kRM16, F::kNone, 0xFF, 0, 0},
    {"DEC", F::kOpReg16, F::kNone, 0x48, N, 0},
    {"DEC", F::kRM8, F::kNone, 0xFE, 1, 0},
    {"DEC", F::kRM16, F::kNone, 0xFF, 1, 0},
    {"PUSH", F::kOpReg16, F::kNone, 0x50, N, 0},
    {"PUSH", F::kES, F::kNone, 0x06, N, 0},
    {"PUSH", F::kCS, F::kNone, 0x0E, N, 0},
    {"PUSH", F::kSS, F::kNone, 0x16, N, 0},
    {"PUSH", F::kDS, F::kNone, 0x1E, N, 0},
    {"PUSH", F::kRM16, F::kNone, 0xFF, 6, 0},
    {"POP", F::kOpReg16, F::kNone, 0x58, N, 0},
    {"POP", F::kES, F::kNone, 0x07, N, 0},
    {"POP", F::kSS, F::kNone, 0x17, N, 0},
    {"POP", F::kDS, F::kNone, 0x1F, N, 0},
    {"POP", F::kRM16, F::kNone, 0x8F, 0, 0},
    {"ROL", F::kRM8, F::kOne, 0xD0, 0, 0},
    {"ROL", F::kRM16, F::kOne, 0xD1, 0, 0},
    {"ROL", F::kRM8, F::kCL, 0xD2, 0, 0},
    {"ROL", F::kRM16, F::kCL, 0xD3, 0, 0},
    {"ROR", F::kRM8, F::kOne, 0xD0, 1, 0},
    {"ROR", F::kRM16, F::kOne, 0xD1, 1, 0},
    {"ROR", F::kRM8, F::kCL, 0xD2, 1, 0},
    {"ROR", F::kRM16, F::kCL, 0xD3, 1, 0},
    {"RCL", F::kRM8, F::kOne, 0xD0, 2, 0},
    {"RCL", F::kRM16, F::kOne, 0xD1, 2, 0},
    {"RCL", F::kRM8, F::kCL, 0xD2, 2, 0},
    {"RCL", F::kRM16, F::kCL, 0xD3, 2, 0},
    {"RCR", F::kRM8, F::kOne, 0xD0, 3, 0},
    {"RCR", F::kRM16, F::kOne, 0xD1, 3, 0},
    {"RCR", F::kRM8, F::kCL, 0xD2, 3, 0},
    {"RCR", F::kRM16, F::kCL, 0xD3, 3, 0},
    {"SHL", F::kRM8, F::kOne, 0xD0, 4, 0},
    {"SHL", F::kRM16, F::kOne, 0xD1, 4, 0},
    {"SHL", F::kRM8, F::kCL, 0xD2, 4, 0},
    {"SHL", F::kRM16, F::kCL, 0xD3, 4, 0},
    {"SHR", F::kRM8, F::kOne, 0xD0, 5, 0},
    {"SHR", F::kRM16, F::kOne, 0xD1, 5, 0},
    {"SHR", F::kRM8, F::kCL, 0xD2, 5, 0},
    {"SHR", F::kRM16, F::kCL, 0xD3, 5, 0},
    {"SAR", F::kRM8, F::kOne, 0xD0, 7, 0},
    {"SAR", F::kRM16, F::kOne, 0xD1, 7, 0},
    {"SAR", F::kRM8, F::kCL, 0xD2, 7, 0},
    {"SAR", F::kRM16, F::kCL, 0xD3, 7, 0},
    {"SAL", F::kRM8, F::kOne, 0xD0, 4, kAsmOnly},
    {"SAL", F::kRM16, F::kOne, 0xD1, 4, kAsmOnly},
    {"SAL", F::kRM8, F::kCL, 0xD2, 4, kAsmOnly},
    {"SAL", F::kRM16, F::kCL, 0xD3, 4, kAsmOnly},
    {"JO", F::kRel8, F::kNone, 0x70, N, 0},
    {"JNO", F::kRel8, F::kNone, 0x71, N, 0},
    {"JB", F::kRel8, F::kNone, 0x72, N, 0},
    {"JNB", F::kRel8, F::kNone, 0x73, N, 0},
    {"JZ", F::kRel8, F::kNone, 0x74, N, 0},
    {"JNZ", F::kRel8, F::kNone, 0x75, N, 0},
    {"JBE", F::kRel8, F::kNone, 0x76, N, 0},
    {"JA", F::kRel8, F::kNone, 0x77, N, 0},
    {"JS", F::kRel8, F::kNone, 0x78, N, 0},
    {"JNS", F::kRel8, F::kNone, 0x79, N, 0},
    {"JPE", F::kRel8, F::kNone, 0x7A, N, 0},
    {"JPO", F::kRel8, F::kNone, 0x7B, N, 0},
    {"JL", F::kRel8, F::kNone, 0x7C, N, 0},
    {"JGE", F::kRel8, F::kNone, 0x7D, N, 0},
    {"JLE", F::kRel8, F::kNone, 0x7E, N, 0},
    {"JG", F::kRel8, F::kNone, 0x7F, N, 0},
    {"JC", F::kRel8, F::kNone, 0x72, N, kAsmOnly},
    {"JNAE", F::kRel8, F::kNone, 0x72, N, kAsmOnly},
    {"JAE", F::kRel8, F::kNone, 0x73, N, kAsmOnly},
    {"JNC", F::kRel8, F::kNone, 0x73, N, kAsmOnly},
    {"JE", F::kRel8, F::kNone, 0x74, N, kAsmOnly},
    {"JNE", F::kRel8, F::kNone, 0x75, N, kAsmOnly},
    {"JNA", F::kRel8, F::kNone, 0x76, N, kAsmOnly},
    {"JNBE", F::kRel8, F::kNone, 0x77, N, kAsmOnly},
    {"JP", F::kRel8, F::kNone, 0x7A, N, kAsmOnly},
    {"JNP", F::kRel8, F::kNone, 0x7B, N, kAsmOnly},
    {"JNGE", F::kRel8, F::kNone, 0x7C, N, kAsmOnly},
    {"JNL", F::kRel8, F::kNone, 0x7D, N, kAsmOnly},
    {"JNG", F::kRel8, F::kNone, 0x7E, N, kAsmOnly},
    {"JNLE", F::kRel8, F::kNone, 0x7F, N, kAsmOnly},
    {"LOOPNZ", F::kRel8, F::kNone, 0xE0, N, 0},
    {"LOOPZ", F::kRel8, F::kNone, 0xE1, N, 0},
    {"LOOP", F::kRel8, F::kNone, 0xE2, N, 0},
    {"JCXZ", F::kRel8, F::kNone, 0xE3, N, 0},
    {"LOOPNE", F::kRel8, F::kNone, 0xE0, N, kAsmOnly},
    {"LOOPE", F::kRel8, F::kNone, 0xE1, N, kAsmOnly},
    {"JMP", F::kRel8, F::kNone, 0xEB, N, 0},
    {"JMP", F::kRel16, F::kNone, 0xE9, N, 0},
    {"JMP", F::kFarPtr, F::kNone, 0xEA, N, 0},
    {"JMP", F::kRM16, F::kNone, 0xFF, 4, 0},
    {"JMP", F::kMemFar, F::kNone, 0xFF, 5, 0},
    {"CALL", F::kRel16, F::kNone, 0xE8, N, 0},
    {"CALL", F::kFarPtr, F::kNone, 0x9A, N, 0},
    {"CALL", F::kRM16, F::kNone, 0xFF, 2, 0},
    {"CALL", F::kMemFar, F::kNone, 0xFF, 3, 0},
    {"RET", F::kNone, F::kNone, 0xC3, N, 0},
    {"RET", F::kImm16, F::kNone, 0xC2, N, 0},
    {"RETF", F::kNone, F::kNone, 0xCB, N, 0},
    {"RETF", F::kImm16, F::kNone, 0xCA, N, 0},
    {"INT", F::kThree, F::kNone, 0xCC, N, 0},
    {"INT", F::kImm8, F::kNone, 0xCD, N, 0},
    {"INTO", F::kNone, F::kNone, 0xCE, N, 0},
    {"IRET", F::kNone, F::kNone, 0xCF, N, 0},
    {"IN", F::kAL, F::kImm8, 0xE4, N, 0},
    {"IN", F::kAX, F::kImm8, 0xE5, N, 0},
    {"IN", F::kAL, F::kDX, 0xEC, N, 0},
    {"IN", F::kAX, F::kDX, 0xED, N, 0},
    {"OUT", F::kImm8, F::kAL, 0xE6, N, 0},
    {"OUT", F::kImm8, F::kAX, 0xE7, N, 0},
    {"OUT", F::kDX, F::kAL, 0xEE, N, 0},
    {"OUT", F::kDX, F::kAX, 0xEF, N, 0},
    {"LEA", F::kR16, F::kMem, 0x8D, R, 0},
    {"LDS", F::kR16, F::kMem, 0xC5, R, 0},
    {"LES", F::kR16, F::kMem, 0xC4, R, 0},
    {"MOVSB", F::kNone, F::kNone, 0xA4, N, 0},
    {"MOVSW", F::kNone, F::kNone, 0xA5, N, 0},
    {"CMPSB", F::kNone, F::kNone, 0xA6, N, 0},
    {"CMPSW", F::kNone, F::kNone, 0xA7, N, 0},
    {"STOSB", F::kNone, F::kNone, 0xAA, N, 0},
    {"STOSW", F::kNone, F::kNone, 0xAB, N, 0},
    {"LODSB", F::kNone, F::kNone, 0xAC, N, 0},
    {"LODSW", F::kNone, F::kNone, 0xAD, N, 0},
    {"SCASB", F::kNone, F::kNone, 0xAE, N, 0},
    {"SCASW", F::kNone, F::kNone, 0xAF, N, 0},
    {"DAA", F::kNone, F::kNone, 0x27, N, 0},
    {"DAS", F::kNone, F::kNone, 0x2F, N, 0},
    {"AAA", F::kNone, F::kNone, 0x37, N, 0},
    {"AAS", F::kNone, F::kNone, 0x3F, N, 0},
    {"CBW", F::kNone, F::kNone, 0x98, N, 0},
    {"CWD", F::kNone, F::kNone, 0x99, N, 0},
    {"WAIT", F::kNone, F::kNone, 0x9B, N, 0},
    {"PUSHF", F::kNone, F::kNone, 0x9C, N, 0},
    {"POPF", F::kNone, F::kNone, 0x9D, N, 0},
    {"SAHF", F::kNone, F::kNone, 0x9E, N, 0},
    {"LAHF", F::kNone, F::kNone, 0x9F, N, 0},
    {"XLAT", F::kNone, F::kNone, 0xD7, N, 0},
    {"HLT", F::kNone, F::kNone, 0xF4, N, 0},
    {"CMC", F::kNone, F::kNone, 0xF5, N, 0},
    {"CLC", F::kNone, F::kNone, 0xF8, N, 0},
    {"STC", F::kNone, F::kNone, 0xF9, N, 0},
    {"CLI", F::kNone, F::kNone, 0xFA, N, 0},
    {"STI", F::kNone, F::kNone, 0xFB, N, 0},
    {"CLD", F::kNone, F::kNone, 0xFC, N, 0},
    {"STD", F::kNone, F::kNone, 0xFD, N, 0},
    {"FWAIT", F::kNone, F::kNone, 0x9B, N, kAsmOnly},
    {"XLATB", F::kNone, F::kNone, 0xD7, N, kAsmOnly},
    {"AAM", F::kNone, F::kNone, 0xD4, N, kSecond0A},
    {"AAM", F::kImm8, F::kNone, 0xD4, N, 0},
    {"AAD", F::kNone, F::kNone, 0xD5, N, kSecond0A},
    {"AAD", F::kImm8, F::kNone, 0xD5, N, 0},
    {"ESC", F::kEscNum, F::kRMAny, 0xD8, E, 0},
    {"LOCK", F::kNone, F::kNone, 0xF0, N, kPrefix},
    {"REPNZ", F::kNone, F::kNone, 0xF2, N, kPrefix},
    {"REPZ", F::kNone, F::kNone, 0xF3, N, kPrefix},
    {"REPNE", F::kNone, F::kNone, 0xF2, N, kPrefix | kAsmOnly},
    {"REPE", F::kNone, F::kNone, 0xF3, N, kPrefix | kAsmOnly},
    {"REP", F::kNone, F::kNone, 0xF3, N, kPrefix | kAsmOnly},
    {"ES:", F::kNone, F::kNone, 0x26, N, kPrefix | kSegPrefix},
    {"CS:", F::kNone, F::kNone, 0x2E, N, kPrefix | kSegPrefix},
    {"SS:", F::kNone, F::kNone, 0x36, N, kPrefix | kSegPrefix},
    {"DS:", F::kNone, F::kNone, 0x3E, N, kPrefix | kSegPrefix},
};

bool isSizeGiving(Form f) {
  switch (f) {
    case F::kAL:
    case F::kAX:
    case F::kR8:
    case F::kR16:
    case F::kSreg:
    case F::kOpReg8:
    case F::kOpReg16:
      return true;
    default:
      return false;
  }
}

// Operand forms that an unsized operand would match alike.
int formClass(Form f) {
  switch (f) {
    case F::kImm8:
    case F::kImm16:
    case F::kSImm8:
      return 1;
    case F::kOne:
      return 2;
    case F::kCL:
      return 3;
    case F::kNone:
      return 0;
    default:
      return 10 + static_cast<int>(f);
  }
}

// Mnemonics are at most eight characters: packed into one number they make a
// cheap hash key.
uint64_t mnemonicKey(std::string_view mnemonic) {
  if (mnemonic.size() > 8) return 0;
  uint64_t key = 0;
  for (char c : mnemonic) key = key << 8 | static_cast<uint8_t>(c);
  return key;
}

// An open-addressing table from packed mnemonic to its rows: every assembled
// line looks its mnemonic up twice (parser and encoder), so the lookup is a
// multiplication and a probe or two.
constexpr int kSlotBits = 9;
struct MnemonicSlot {
  uint64_t key = 0;
  std::span<const OpcodeEntry* const> rows;
};
size_t slotOf(uint64_t key) {
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
}

struct Index {
  std::unordered_map<uint64_t, std::vector<const OpcodeEntry*>> byMnemonic;
  std::array<MnemonicSlot, size_t{1} << kSlotBits> slots;
  std::array<std::vector<const OpcodeEntry*>, 256> byOpcode;
  std::vector<std::array<bool, 2>> needsSize;

  Index() {
    for (const OpcodeEntry& row : kTable) {
      byMnemonic[mnemonicKey(row.mnemonic)].push_back(&row);
      int span = 1;
      if (row.op1 == F::kOpReg8 || row.op1 == F::kOpReg16 || row.op2 == F::kOpReg16 ||
          row.modrm == kModrmEsc) {
        span = 8;
      }
      for (int i = 0; i < span; ++i) byOpcode[row.opcode + i].push_back(&row);
    }
    for (const auto& [key, rows] : byMnemonic) {
      size_t slot = slotOf(key);
      while (slots[slot].key != 0) slot = (slot + 1) % slots.size();
      slots[slot] = {key, rows};
    }
    needsSize.resize(std::size(kTable));
    for (size_t r = 0; r < std::size(kTable); ++r) {
      const OpcodeEntry& row = kTable[r];
      Form forms[2] = {row.op1, row.op2};
      for (int pos = 0; pos < 2; ++pos) {
        Form f = forms[pos];
        Form other = forms[1 - pos];
        if ((f != F::kRM8 && f != F::kRM16) || isSizeGiving(other)) continue;
        Form twin = f == F::kRM8 ? F::kRM16 : F::kRM8;
        for (const OpcodeEntry* alt : byMnemonic[mnemonicKey(row.mnemonic)]) {
          Form altForms[2] = {alt->op1, alt->op2};
          if (altForms[pos] == twin && formClass(altForms[1 - pos]) == formClass(other)) {
            needsSize[r][pos] = true;
          }
        }
      }
    }
  }
};

// Built when the program starts; nothing looks rows up before main.
const Index kIndex;

const Index& index() { return kIndex; }

}  // namespace

std::span<const OpcodeEntry> opcodeTable() { return kTable; }

std::span<const OpcodeEntry* const> rowsForMnemonic(std::string_view mnemonic) {
  uint64_t key = mnemonicKey(mnemonic);
  if (key == 0) return {};
  const auto& slots = index().slots;
  for (size_t slot = slotOf(key);; slot = (slot + 1) % slots.size()) {
    if (slots[slot].key == key) return slots[slot].rows;
    if (slots[slot].key == 0) return {};
  }
}

std::span<const OpcodeEntry* const> rowsForOpcode(uint8_t byte) { return index().byOpcode[byte]; }

bool needsSizeSpecifier(const OpcodeEntry& row, int position) {
  return index().needsSize[&row - kTable][position];
}

int operandCount(const OpcodeEntry& row) {
  return row.op1 == F::kNone ? 0 : row.op2 == F::kNone ? 1 : 2;
}

}  // namespace dbg
