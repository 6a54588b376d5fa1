#include "call/call_command.h"

#include <istream>
#include <optional>
#include <ostream>

#include "call/call_args.h"
#include "call/call_run.h"
#include "call/routine.h"
#include "common/text_locale.h"
#include "dos/dos.h"
#include "dos/host_files.h"
#include "isa/formatter.h"
#include "session/session.h"
#include "session/terminal.h"

namespace dbg {
namespace {

std::string hex4(unsigned value) {
  std::string out;
  appendHex4(out, value);
  return out;
}

std::string where(uint16_t segment, uint16_t offset, uint16_t sadd, size_t size) {
  if (segment == kDgroup && offset >= sadd && static_cast<size_t>(offset - sadd) < size)
    return "routine offset " + hex4(static_cast<unsigned>(offset - sadd));
  return hex4(segment) + ":" + hex4(offset);
}

// The console of a call run without a session: the keys the first run reads
// or looks at are kept, so the second run gets the same ones; what a run
// writes is kept to compare, and shown in the first run only.
class CallConsole : public ProgramConsole {
 public:
  CallConsole(std::istream& in, std::ostream& out, bool interactive)
      : in_(in), out_(out), interactive_(interactive) {}

  void replay() {
    replaying_ = true;
    next_ = 0;
    written_.clear();
  }
  const std::string& written() const { return written_; }

  void put(uint8_t c) override {
    written_ += static_cast<char>(c);
    if (!replaying_) out_.put(static_cast<char>(c));
  }
  int get() override {
    if (next_ == keys_.size() && !fetch()) return kEnded;
    return static_cast<uint8_t>(keys_[next_++]);
  }
  int peek() override {
    if (next_ == keys_.size() && !fetch()) return -1;
    return static_cast<uint8_t>(keys_[next_]);
  }
  bool ready() override {
    if (next_ < keys_.size()) return true;
    if (replaying_) return false;
    // Redirected input is ready while it lasts; a terminal when a key was typed.
    if (!interactive_) return in_.peek() != std::char_traits<char>::eof();
    return in_.rdbuf()->in_avail() > 0 || inputWaiting();
  }
  bool echoes() const override { return false; }

 private:
  // Takes the next key from the input into keys_; false when it has ended
  // (and always in the second run, which has only the first run's keys).
  bool fetch() {
    if (replaying_) return false;
    out_.flush();
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) return false;
    if (c == '\r' && in_.peek() == '\n') in_.get();
    if (c == '\n') c = '\r';  // Enter is CR to a DOS program
    keys_ += static_cast<char>(c);
    return true;
  }

  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  std::string keys_;
  size_t next_ = 0;
  bool replaying_ = false;
  std::string written_;
};

// Where the routine is when a run stops: "routine offset 0012" inside the
// routine (as its listing at offset 0 shows it, the same in both runs),
// else CS:IP; inside the DOS's own entries, the INT that led there (its
// return address on the stack, less 2).
std::string routinePlace(const Cpu& cpu, uint16_t sadd, size_t size) {
  const Registers& r = cpu.regs();
  if (r.s[kSregCS] != Dos::kSegment) return where(r.s[kSregCS], r.ip, sadd, size);
  const Memory& m = cpu.memory();
  const std::span<const uint8_t> bytes = m.bytes();
  const auto word = [&](uint16_t offset) {
    return static_cast<uint16_t>(bytes[Memory::linear(r.s[kSregSS], offset)] |
                                 bytes[Memory::linear(r.s[kSregSS], offset + 1u)] << 8);
  };
  return where(word(static_cast<uint16_t>(r.r[kRegSP] + 2)),
               static_cast<uint16_t>(word(r.r[kRegSP]) - 2), sadd, size);
}

// Why a run stopped before the far return, in words.
std::string interruptStop(const Cpu& cpu, Dos& dos, uint16_t sadd, size_t size) {
  const std::optional<Dos::Stop> stop = dos.takeStop();
  const uint8_t number = cpu.stoppedInterrupt();
  const Registers& r = cpu.regs();
  const bool instruction = cpu.memory().bytes()[Memory::linear(r.s[kSregCS], r.ip)] == 0xCD;
  std::string n;
  appendHex2(n, number);
  if (number == 0 && (!instruction || r.s[kSregCS] == Dos::kSegment))
    return "divide error at " + routinePlace(cpu, sadd, size) +
           ": DIV or IDIV by 0, or a quotient too large for its register";
  if (stop && stop->ended)
    return "INT " + n + " at " + routinePlace(cpu, sadd, size) +
           " ended the program: BASIC would end with it";
  if (stop) return stop->message + " (at " + routinePlace(cpu, sadd, size) + ")";
  return "INT " + n + " at " + routinePlace(cpu, sadd, size) + " has no handler";
}

struct RunResult {
  CallRun::Outcome outcome;
  std::string written;  // what the routine printed
};

RunResult runOnce(const CallArguments& call, const std::vector<uint8_t>& code, uint16_t sadd,
                  uint64_t limit, Level level, CallConsole& console, ConsoleText text) {
  Memory memory;
  Cpu cpu(memory);
  cpu.setLevel(level);
  FolderFiles files;
  Dos dos(console, files);
  dos.setConsoleText(text);
  dos.install(memory);
  cpu.setInterruptHook([&dos](Cpu& c, uint8_t number) { return dos.interrupt(c, number); });
  CallRun run(call, code, sadd, level);
  cpu.setPortIn([&run](uint16_t port, bool word) -> uint16_t {
    run.port(port, false);
    return word ? 0xFFFF : 0xFF;
  });
  cpu.setPortOut([&run](uint16_t port, uint16_t, bool) { run.port(port, true); });
  run.setUp(cpu);
  bool returned = false;
  for (uint64_t n = 0;; ++n) {
    const CallRun::Next next = run.beforeStep(cpu);
    if (next == CallRun::Next::kReturned) {
      returned = true;
      break;
    }
    if (next == CallRun::Next::kStopped) break;
    if (n == limit) {
      run.afterStep();
      run.stopped("no far return within " + std::to_string(limit) +
                  " instructions (--limit N sets the bound)");
      break;
    }
    const StopReason reason = cpu.step();
    run.afterStep();
    if (reason == StopReason::kHalted) {
      run.stopped("HLT at " +
                  where(cpu.regs().s[kSregCS], static_cast<uint16_t>(cpu.regs().ip - 1), sadd,
                        code.size()) +
                  ": the machine stops there");
      break;
    }
    if (reason == StopReason::kInterrupt) {
      run.stopped(interruptStop(cpu, dos, sadd, code.size()));
      break;
    }
  }
  return {run.finish(cpu, returned), console.written()};
}

struct Options {
  std::string routine;
  std::vector<std::string> arguments;
  bool trace = false;
  uint64_t limit = kDefaultCallLimit;
};

Options readOptions(const std::vector<std::string>& words) {
  Options o;
  bool haveRoutine = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--trace") {
      o.trace = true;
    } else if (w == "--limit") {
      if (i + 1 == words.size() || words[i + 1].empty() ||
          words[i + 1].find_first_not_of("0123456789") != std::string::npos ||
          words[i + 1].size() > 12)
        throw CallInputError("--limit takes a number of instructions");
      o.limit = std::stoull(words[++i]);
    } else if (w == "--cpu") {
      // The level is the whole session's, set before --call.
      throw CallInputError("--cpu goes before --call: debug --cpu LEVEL --call ROUTINE ...");
    } else if (!haveRoutine) {
      o.routine = w;
      haveRoutine = true;
    } else {
      o.arguments.push_back(w);
    }
  }
  if (!haveRoutine) throw CallInputError("--call needs a ROUTINE: NAME.asm or NAME.bas");
  return o;
}

void writeLines(std::ostream& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out << line << "\r\n";
}

// The trace: the call set up in a session, which the watch follows step by
// step to the far return (or a near RET or IRET that takes the far return
// address); there it gives the call's lines and lets go.
class TraceWatch : public StepWatch {
 public:
  explicit TraceWatch(CallRun& run) : run_(run) {}
  // The call's status, when it has come to its end.
  std::optional<int> status() const { return status_; }

  bool before(const Cpu& cpu, std::vector<std::string>& lines) override {
    if (status_) return false;
    switch (run_.beforeStep(cpu)) {
      case CallRun::Next::kReturned:
        return end(cpu, true, lines);
      case CallRun::Next::kStopped:
        return end(cpu, false, lines);
      case CallRun::Next::kStep:
        return false;
    }
    return false;
  }
  bool after(const Cpu& cpu, std::vector<std::string>& lines) override {
    if (status_) return false;
    run_.afterStep();
    if (!run_.atReturn(cpu)) return false;
    return end(cpu, true, lines);
  }

 private:
  bool end(const Cpu& cpu, bool returned, std::vector<std::string>& lines) {
    run_.afterStep();
    const CallRun::Outcome outcome = run_.finish(cpu, returned);
    run_.detach();
    lines = outcome.values;
    lines.insert(lines.end(), outcome.broken.begin(), outcome.broken.end());
    if (!outcome.laterMeaning.empty()) lines.push_back(outcome.laterMeaning);
    if (!outcome.used.empty()) lines.push_back(outcome.used);
    status_ = outcome.broken.empty() ? kCallKept : kCallBroken;
    return true;
  }

  CallRun& run_;
  std::optional<int> status_;
};

// Where the call put each variable and the routine, for d and u.
std::vector<std::string> traceHeader(const CallArguments& call, const CallLayout& layout) {
  std::string line = "CALL ABSOLUTE(";
  for (const CallArgument& a : call.arguments) {
    if (a.byValue) {
      line += "BYVAL ";
      line += std::to_string(static_cast<int16_t>(a.word));
    } else {
      const BasicVariable& v = call.variables[a.variable];
      line += v.name;
      if (v.array) {
        line += '(';
        line += std::to_string(a.element);
        line += ')';
      }
    }
    line += ", ";
  }
  line += "SADD(asm$)): asm$ at " + hex4(kDgroup) + ":" + hex4(layout.sadd) +
          ", the far return to " + hex4(kBasicCode) + ":" + hex4(kBasicReturn);
  std::vector<std::string> lines{line};
  if (call.variables.empty()) return lines;
  line.clear();
  for (size_t i = 0; i < call.variables.size(); ++i) {
    const BasicVariable& v = call.variables[i];
    if (!line.empty()) line += ", ";
    line += v.name + (v.array ? "()" : "") + " at DS:" + hex4(layout.address[i]);
    if (v.type == BasicType::kString)
      line += " (characters at DS:" + hex4(layout.characters[i]) + ")";
  }
  lines.push_back(line);
  return lines;
}

int traceCall(const CallArguments& call, const std::vector<uint8_t>& code, uint16_t sadd,
              uint64_t limit, std::istream& in, std::ostream& out, bool interactive,
              LineReader* reader, Level level) {
  Session session(in, out, interactive);
  session.setLevel(level);
  session.setTextCoding(textlocale::isUtf8() ? TextCoding::kUtf8 : TextCoding::kBytes);
  session.setLineReader(reader);
  FolderFiles files;
  Dos dos(session.console(), files);
  const bool utf8 = textlocale::isUtf8();
  dos.setConsoleText({utf8 && stdoutIsTerminal(), utf8 && interactive});
  session.attach(dos);
  session.setStepLimit(limit);
  session.keepMemoryAsLaidOut();
  CallRun run(call, code, sadd, level);
  run.setUp(session.cpu());
  TraceWatch watch(run);
  session.setStepWatch(&watch);
  writeLines(out, traceHeader(call, run.layout()));
  session.run();
  out.flush();
  return watch.status().value_or(kCallBroken);
}

}  // namespace

int runCallCommand(const std::vector<std::string>& words, std::istream& in, std::ostream& out,
                   std::ostream& err, bool interactive, LineReader* reader, Level level) {
  Options options;
  const bool utf8 = textlocale::isUtf8();
  const TextCoding coding = utf8 ? TextCoding::kUtf8 : TextCoding::kBytes;
  // What the routine writes and reads at a UTF-8 terminal is UTF-8 there.
  const ConsoleText text{utf8 && stdoutIsTerminal(), utf8 && interactive};
  std::vector<uint8_t> code;
  CallArguments call;
  std::vector<uint16_t> offsets;
  try {
    options = readOptions(words);
    // Quoted text as debug's session takes it when hexweld runs it here,
    // string arguments and values the same way.
    code = readRoutine(options.routine, coding, level);
    call = parseCallArguments(options.arguments, coding);
    offsets = routineOffsets(call, code.size());
  } catch (const CallInputError& e) {
    // A message's further lines (a caret under a rejected line) stand
    // under its first line's text.
    const std::string prefix = "debug --call: ";
    std::string message = e.what();
    for (size_t at = message.find('\n'); at != std::string::npos; at = message.find('\n', at + 1))
      message.insert(at + 1, std::string(prefix.size(), ' '));
    err << prefix << message << "\n";
    return kCallUnreadable;
  }

  if (options.trace)
    return traceCall(call, code, offsets[0], options.limit, in, out, interactive, reader, level);

  CallConsole console(in, out, interactive);
  const RunResult first = runOnce(call, code, offsets[0], options.limit, level, console, text);
  console.replay();
  const RunResult second = runOnce(call, code, offsets[1], options.limit, level, console, text);

  if (!first.written.empty() && first.written.back() != '\n') out << "\r\n";
  std::vector<std::string> broken = first.outcome.broken;
  std::string differences;
  for (size_t i = 0; i < first.outcome.values.size(); ++i) {
    if (first.outcome.values[i] == second.outcome.values[i]) continue;
    differences += (differences.empty() ? "" : "; ") + second.outcome.values[i];
  }
  if (first.written != second.written)
    differences += std::string(differences.empty() ? "" : "; ") + "it printed something else";
  if (!differences.empty())
    broken.push_back("with asm$ at DS:" + hex4(offsets[1]) + " (not DS:" + hex4(offsets[0]) +
                     "): " + differences + "; the routine depends on where it sits");
  for (const std::string& line : second.outcome.broken) {
    bool seen = false;
    for (const std::string& b : first.outcome.broken) seen = seen || b == line;
    if (!seen) broken.push_back("with asm$ at DS:" + hex4(offsets[1]) + ": " + line);
  }
  writeLines(out, first.outcome.values);
  writeLines(out, broken);
  if (!first.outcome.laterMeaning.empty()) writeLines(out, {first.outcome.laterMeaning});
  if (!first.outcome.used.empty()) writeLines(out, {first.outcome.used});
  out.flush();
  return broken.empty() ? kCallKept : kCallBroken;
}

}  // namespace dbg
