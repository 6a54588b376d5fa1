#include "machine.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace emu {

namespace {

struct Reg {
  const char* name;
  int id;
};

constexpr Reg kRegs[] = {
    {"AX", UC_X86_REG_AX}, {"BX", UC_X86_REG_BX},       {"CX", UC_X86_REG_CX},
    {"DX", UC_X86_REG_DX}, {"SI", UC_X86_REG_SI},       {"DI", UC_X86_REG_DI},
    {"BP", UC_X86_REG_BP}, {"SP", UC_X86_REG_SP},       {"CS", UC_X86_REG_CS},
    {"IP", UC_X86_REG_IP}, {"DS", UC_X86_REG_DS},       {"ES", UC_X86_REG_ES},
    {"SS", UC_X86_REG_SS}, {"FLAGS", UC_X86_REG_FLAGS},
};

struct Closer {
  void operator()(uc_engine* uc) const { uc_close(uc); }
};

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

struct RunState {
  std::string stop;
  std::map<uint16_t, uint8_t> ports;
  std::vector<PortWrite>* writes;
  bool allow186;
};

uint32_t onIn(uc_engine*, uint32_t port, int size, void* user) {
  auto* state = static_cast<RunState*>(user);
  uint32_t value = 0;
  for (int k = 0; k < size; ++k) {
    auto it = state->ports.find(static_cast<uint16_t>(port + k));
    value |= uint32_t{it == state->ports.end() ? uint8_t{0xFF} : it->second} << (8 * k);
  }
  return value;
}

void onOut(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
  auto* state = static_cast<RunState*>(user);
  state->writes->push_back({static_cast<uint16_t>(port),
                            static_cast<uint16_t>(value & (size == 1 ? 0xFF : 0xFFFF)), size != 1});
  for (int k = 0; k < size; ++k)
    state->ports[static_cast<uint16_t>(port + k)] = static_cast<uint8_t>(value >> (8 * k));
}

void onInterrupt(uc_engine* uc, uint32_t number, void* user) {
  static_cast<RunState*>(user)->stop = "interrupt " + std::to_string(number);
  uc_emu_stop(uc);
}

// The emulated processor is a later x86: stop at an instruction that the 8086
// does not have (or takes for another one), so routines stay 8086 code; a
// routine for the 80186 may use the 80186's.
void onInstruction(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
  uint8_t bytes[16] = {};
  if (size > sizeof bytes) size = sizeof bytes;
  if (uc_mem_read(uc, address, bytes, size) != UC_ERR_OK) return;
  uint32_t k = 0;
  while (k < size && (bytes[k] == 0x26 || bytes[k] == 0x2E || bytes[k] == 0x36 ||
                      bytes[k] == 0x3E || bytes[k] == 0xF0 || bytes[k] == 0xF2 || bytes[k] == 0xF3))
    ++k;
  if (k == size) return;
  uint8_t op = bytes[k];
  bool later = op == 0x0F || (op >= 0x60 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 ||
               op == 0xC9 || op == 0xD6 || op == 0xF1;
  const bool of186 = (op >= 0x60 && op <= 0x62) || (op >= 0x68 && op <= 0x6F) || op == 0xC0 ||
                     op == 0xC1 || op == 0xC8 || op == 0xC9;
  if (static_cast<RunState*>(user)->allow186 && of186) later = false;
  if (!later) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "not an 8086 instruction at %04X:%04X: opcode %02X",
                static_cast<unsigned>(address >> 4) & 0xF000,
                static_cast<unsigned>(address - ((address >> 4) & 0xF000) * 16), op);
  static_cast<RunState*>(user)->stop = buf;
  uc_emu_stop(uc);
}

}  // namespace

uint8_t patternByte(uint32_t address) {
  return static_cast<uint8_t>(address ^ (address >> 8) ^ (address >> 16) ^ 0x5A);
}

Registers entryRegisters() {
  return {{"AX", 0x1111}, {"BX", 0x2222}, {"CX", 0x3333}, {"DX", 0x4444},
          {"SI", 0x5555}, {"DI", 0x6666}, {"BP", 0x7777}, {"FLAGS", 0x0202}};
}

const std::map<std::string, uint16_t>& flagBits() {
  static const std::map<std::string, uint16_t> bits = {
      {"CF", 0x0001}, {"PF", 0x0004}, {"AF", 0x0010}, {"ZF", 0x0040}, {"SF", 0x0080},
      {"TF", 0x0100}, {"IF", 0x0200}, {"DF", 0x0400}, {"OF", 0x0800}};
  return bits;
}

Outcome runRoutine(const std::vector<uint8_t>& code, const RunSetup& setup) {
  if (code.size() + setup.loadOffset > 0x10000)
    throw std::runtime_error("routine runs past the end of its segment");
  uc_engine* raw = nullptr;
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &raw), "uc_open");
  std::unique_ptr<uc_engine, Closer> uc(raw);
  // One more segment past 1 MiB so that an offset past FFFF:000F wraps nowhere.
  check(uc_mem_map(uc.get(), 0, kMemorySize + 0x10000, UC_PROT_ALL), "uc_mem_map");

  Outcome out;
  std::vector<uint8_t> image(kMemorySize);
  for (uint32_t a = 0; a < kMemorySize; ++a) image[a] = patternByte(a);
  for (const auto& w : setup.memory)
    for (size_t k = 0; k < w.bytes.size(); ++k) image[(w.address + k) % kMemorySize] = w.bytes[k];
  const CallFrame& frame = setup.frame;
  std::copy(code.begin(), code.end(), image.begin() + linear(frame.codeSeg, setup.loadOffset));
  out.codeSeg = frame.codeSeg;
  out.loadOffset = setup.loadOffset;
  // The caller: a HLT at the return address, and the far call's return CS:IP.
  image[linear(kReturnSeg, kReturnOff)] = 0xF4;
  uint16_t sp = frame.stackTop;
  auto push = [&](uint16_t word) {
    sp = static_cast<uint16_t>(sp - 2);
    image[linear(frame.stackSeg, sp)] = word & 0xFF;
    image[linear(frame.stackSeg, static_cast<uint16_t>(sp + 1))] = word >> 8;
  };
  for (uint16_t word : frame.pushed) push(word);
  push(kReturnSeg);
  push(kReturnOff);
  check(uc_mem_write(uc.get(), 0, image.data(), image.size()), "uc_mem_write");
  out.initialMemory = std::move(image);

  Registers regs = entryRegisters();
  for (const auto& [name, value] : setup.registers) regs[name] = value;
  regs["CS"] = frame.codeSeg;
  regs["IP"] = setup.loadOffset;
  regs["DS"] = frame.dataSeg;
  regs["ES"] = frame.dataSeg;
  regs["SS"] = frame.stackSeg;
  regs["SP"] = sp;
  for (const auto& r : kRegs) {
    int value = regs.at(r.name);
    check(uc_reg_write(uc.get(), r.id, &value), r.name);
  }

  RunState state{"", setup.ports, &out.portWrites, setup.allow186};
  uc_hook hook;
  check(uc_hook_add(uc.get(), &hook, UC_HOOK_INTR, reinterpret_cast<void*>(onInterrupt), &state, 1,
                    0),
        "uc_hook_add");
  uc_hook inHook, outHook;
  check(uc_hook_add(uc.get(), &inHook, UC_HOOK_INSN, reinterpret_cast<void*>(onIn), &state, 1, 0,
                    UC_X86_INS_IN),
        "uc_hook_add");
  check(uc_hook_add(uc.get(), &outHook, UC_HOOK_INSN, reinterpret_cast<void*>(onOut), &state, 1, 0,
                    UC_X86_INS_OUT),
        "uc_hook_add");
  uc_hook codeHook;
  check(uc_hook_add(uc.get(), &codeHook, UC_HOOK_CODE, reinterpret_cast<void*>(onInstruction),
                    &state, 0, kMemorySize - 1),
        "uc_hook_add");
  uc_err err = uc_emu_start(uc.get(), linear(frame.codeSeg, setup.loadOffset),
                            linear(kReturnSeg, kReturnOff), 0, setup.instructionLimit);

  for (const auto& r : kRegs) {
    int value = 0;
    check(uc_reg_read(uc.get(), r.id, &value), r.name);
    out.registers[r.name] = static_cast<uint16_t>(value);
  }
  out.memory.resize(kMemorySize);
  check(uc_mem_read(uc.get(), 0, out.memory.data(), out.memory.size()), "uc_mem_read");

  bool atReturn = out.registers["CS"] == kReturnSeg && out.registers["IP"] == kReturnOff;
  if (err != UC_ERR_OK) {
    out.stop = std::string("emulator: ") + uc_strerror(err);
  } else if (!state.stop.empty()) {
    out.stop = state.stop;
  } else if (!atReturn) {
    out.stop = "instruction bound of " + std::to_string(setup.instructionLimit) + " reached";
  }
  out.returned = out.stop.empty();
  return out;
}

}  // namespace emu
