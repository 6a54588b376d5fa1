// debug --call's arguments and the call itself from random input: the words
// before the first NUL (one a line) are the ARGs, the bytes after it the
// routine. Arguments that cannot be read raise CallInputError and nothing
// else; a call that can be laid out runs to its end within a bound on the
// engine with the memory watch on, and says one value line per variable,
// with every line free of line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "call/call_args.h"
#include "call/call_run.h"
#include "cpu/cpu.h"
#include "fuzz_support.h"

namespace {

constexpr int kSteps = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  std::vector<std::string> words;
  for (size_t at = 0; at < std::min(nul, input.size());) {
    const size_t end = std::min(input.find('\n', at), std::min(nul, input.size()));
    words.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  const std::vector<uint8_t> code =
      nul == std::string::npos ? std::vector<uint8_t>{0xCB}
                               : std::vector<uint8_t>(input.begin() + nul + 1, input.end());
  dbg::CallArguments call;
  std::vector<uint16_t> offsets;
  try {
    call = dbg::parseCallArguments(words);
    offsets = dbg::routineOffsets(call, code.size());
  } catch (const dbg::CallInputError&) {
    return 0;
  }
  fuzz::check(offsets.size() == 2 && offsets[0] % 16 != 0 && offsets[1] % 16 != 0,
              "SADD(asm$) on a paragraph boundary");

  dbg::Memory memory;
  dbg::Cpu cpu(memory);
  cpu.setInterruptHook([](dbg::Cpu&, uint8_t) { return dbg::InterruptAction::kStop; });
  dbg::CallRun run(call, code, offsets[0], cpu.level());
  run.setUp(cpu);
  bool returned = false;
  for (int n = 0; n < kSteps; ++n) {
    const dbg::CallRun::Next next = run.beforeStep(cpu);
    returned = next == dbg::CallRun::Next::kReturned;
    if (next != dbg::CallRun::Next::kStep) break;
    const dbg::StopReason reason = cpu.step();
    run.afterStep();
    if (reason != dbg::StopReason::kStepped) break;
  }
  const dbg::CallRun::Outcome outcome = run.finish(cpu, returned);
  fuzz::check(outcome.values.size() == call.variables.size(), "not one line per variable");
  for (const std::vector<std::string>* lines : {&outcome.values, &outcome.broken})
    for (const std::string& line : *lines)
      fuzz::check(line.find_first_of("\r\n") == std::string::npos, "a line end inside a line",
                  line);
  return 0;
}
