#include "binutils.h"

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

#include "blackbox.h"
#include "hex_text.h"

namespace difftest {
namespace {

const char kGasHeader[] = ".code16\n.intel_syntax noprefix\n.arch i8086\n.arch .8087\n";

std::string sectionLine(size_t i) { return ".section .c" + std::to_string(i) + ",\"ax\"\n"; }

blackbox::RunResult runTool(const std::string& program, const std::vector<std::string>& args) {
  return blackbox::run(program, args, blackbox::RunOptions{});
}

// Parses "objdump -D" output into the instructions of each section ".c<N>".
std::vector<std::vector<Insn>> parseObjdump(const std::string& out, size_t count) {
  std::vector<std::vector<Insn>> result(count);
  std::vector<Insn>* current = nullptr;
  std::istringstream in(out);
  std::string line;
  const std::string kSection = "Disassembly of section .c";
  while (std::getline(in, line)) {
    if (line.rfind("Disassembly of section ", 0) == 0) {
      current = nullptr;  // also for sections that are not ours
      if (line.rfind(kSection, 0) == 0 &&
          std::isdigit(static_cast<unsigned char>(line[kSection.size()]))) {
        size_t index = std::stoul(line.substr(kSection.size()));
        if (index < count) current = &result[index];
      }
      continue;
    }
    size_t colon = line.find(":\t");
    if (!current || colon == std::string::npos) continue;
    size_t tab = line.find('\t', colon + 2);
    Insn insn;
    try {
      insn.offset = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    } catch (const std::exception&) {
      continue;
    }
    std::istringstream hex(
        line.substr(colon + 2, tab == std::string::npos ? std::string::npos : tab - colon - 2));
    std::string pair;
    while (hex >> pair) insn.bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    if (tab != std::string::npos) insn.text = line.substr(tab + 1);
    // A target near a label is annotated "<c12+0x10>": the address before it says it all.
    if (size_t sym = insn.text.find(" <"); sym != std::string::npos) insn.text.erase(sym);
    while (!insn.text.empty() && insn.text.back() == ' ') insn.text.pop_back();
    current->push_back(std::move(insn));
  }
  return result;
}

std::vector<std::vector<Insn>> objdumpFile(const blackbox::fs::path& object, size_t count) {
  auto r = runTool(OBJDUMP_BIN,
                   {"-D", "-z", "-mi8086", "-M", "intel", "--insn-width=16", object.string()});
  if (r.status != 0) throw std::runtime_error("objdump failed: " + r.out);
  return parseObjdump(r.out, count);
}

}  // namespace

std::string hexBytes(const Bytes& bytes) {
  std::string s;
  for (uint8_t b : bytes) s += hextext::hex2(b);
  return s;
}

std::vector<std::vector<Insn>> objdumpChunks(const std::vector<Bytes>& chunks) {
  blackbox::TempDir dir;
  std::string source = ".code16\n";
  for (size_t i = 0; i < chunks.size(); ++i) {
    source += sectionLine(i);
    if (chunks[i].empty()) continue;
    source += ".byte ";
    for (size_t j = 0; j < chunks[i].size(); ++j) {
      if (j) source += ',';
      source += std::to_string(chunks[i][j]);
    }
    source += '\n';
  }
  blackbox::writeFile(dir / "bytes.s", source);
  auto r = runTool(GAS_BIN, {"--32", "-o", (dir / "bytes.o").string(), (dir / "bytes.s").string()});
  if (r.status != 0) throw std::runtime_error("as failed on .byte input: " + r.out);
  return objdumpFile(dir / "bytes.o", chunks.size());
}

GasResult gasChunks(const std::vector<std::string>& sources) {
  GasResult result;
  result.errors.assign(sources.size(), "");
  blackbox::TempDir dir;
  // A source that as rejects is dropped and the rest assembled again, so one bad
  // line costs only its own case.
  for (size_t attempt = 0; attempt <= sources.size(); ++attempt) {
    std::string text = kGasHeader;
    std::map<size_t, size_t> lineToSource;
    size_t line = 4;  // the header's last line
    for (size_t i = 0; i < sources.size(); ++i) {
      text += sectionLine(i) + "c" + std::to_string(i) + ":\n";
      line += 2;
      if (!result.errors[i].empty()) continue;
      text += sources[i] + "\n";
      lineToSource[++line] = i;
    }
    blackbox::writeFile(dir / "gas.s", text);
    auto r = runTool(GAS_BIN, {"--32", "-o", (dir / "gas.o").string(), (dir / "gas.s").string()});
    if (r.status == 0) {
      result.insns = objdumpFile(dir / "gas.o", sources.size());
      return result;
    }
    bool attributed = false;
    std::istringstream in(r.out);
    std::string msg;
    while (std::getline(in, msg)) {
      size_t at = msg.find("gas.s:");
      if (at == std::string::npos) continue;
      size_t n = std::strtoul(msg.c_str() + at + 6, nullptr, 10);
      auto it = lineToSource.find(n);
      if (it == lineToSource.end()) continue;
      result.errors[it->second] += msg.substr(at) + " ";
      attributed = true;
    }
    if (!attributed) throw std::runtime_error("as failed: " + r.out);
  }
  throw std::runtime_error("as kept failing");
}

}  // namespace difftest
