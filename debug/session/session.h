// The command loop of debug: reads commands, echoes them after the "-" prompt
// and writes every line of output with CR LF. Holds 1 MiB of memory, an 8086
// to run it (session_run.cpp: r, t, p, g, i, o), and a record of the items
// assembled into memory, so that "u" lists them along the boundaries they were
// assembled with.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "common/rejection_hint.h"
#include "dos/dos.h"
#include "isa/labels.h"
#include "isa/parser.h"
#include "session/address.h"
#include "session/listing.h"

namespace dbg {

// SP at start-up; the word there is 0000, a near return to CS:0000, where
// the PSP's INT 20 ends the program.
inline constexpr uint16_t kStartStack = 0xFFEE;
// Instructions one "g" runs at most before it stops, so that a script whose
// program never ends still ends.
inline constexpr uint64_t kDefaultStepLimit = 50'000'000;
// Where "a", "u" and "d" start when no address was given yet.
inline constexpr uint16_t kStartOffset = 0x0100;
// Instructions one "u" lists without a range.
inline constexpr int kUnassembleCount = 32;
// Bytes one "d" shows without a range.
inline constexpr int kDumpBytes = 128;
// An assembly block read from a file or a pipe is held whole up to this many
// lines or characters; what follows a longer one is assembled line by line.
inline constexpr size_t kMaxHeldLines = 65536;
inline constexpr size_t kMaxHeldText = 4 << 20;

class ArgReader;
class LineReader;
struct BlockLine;
struct LateLine;

// Watches a run instruction by instruction (debug --call --trace): told just
// before each instruction the program runs and just after it. When it
// answers true, the run stops there: the session writes the lines it gave,
// then the registers, as after any other stop.
class StepWatch {
 public:
  virtual bool before(const Cpu& cpu, std::vector<std::string>& lines) = 0;
  virtual bool after(const Cpu& cpu, std::vector<std::string>& lines) = 0;

 protected:
  ~StepWatch() = default;
};

class Session : private ProgramConsole {
 public:
  // An `interactive` session has a user typing at a terminal: it flushes its
  // output before waiting for input and does not echo what the terminal
  // already shows. Otherwise every line read is echoed after its prompt.
  Session(std::istream& in, std::ostream& out, bool interactive = false);

  // Runs commands until "q" or the end of input.
  void run();

  // Reads the lines of an interactive session through `reader`, which shows
  // the prompt itself (the output since the last line end); a cancelled line
  // ends the command it belongs to. Not owned; null reads from the stream.
  void setLineReader(LineReader* reader) { reader_ = reader; }

  // How quoted text in a, e, f and s is taken: as its bytes, or (under a
  // UTF-8 locale) as UTF-8 for CP437 bytes.
  void setTextCoding(TextCoding coding) { coding_ = coding; }

  // The processor level (debug --cpu): of the assembler, of u's listing, and
  // of the engine that g, p and t run. A line .8086, .186 or .286 in an
  // assembly sets the assembler's level from that line on; u and the engine
  // take the highest level named in the session.
  void setLevel(Level level);

  // The most instructions one g, p or t command runs.
  void setStepLimit(uint64_t limit) { stepLimit_ = limit; }

  // The watch told of each instruction g, t and p run; null for none. Not owned.
  void setStepWatch(StepWatch* watch) { stepWatch_ = watch; }

  // The machine the commands run: a layer such as a DOS can install its
  // interrupt and port hooks on it (they replace the session's: an INT whose
  // vector is zero stops, port writes are shown), and a caller can load
  // memory and set registers before run().
  Cpu& cpu() { return cpu_; }
  Memory& memory() { return memory_; }
  // Says that the caller laid out the whole memory itself, as a loader does:
  // the first g, t or p lays no PSP (see layProgramSegment).
  void keepMemoryAsLaidOut() { hasProgramSegment_ = true; }

  // Attaches the DOS that serves the program's interrupts and gives l, w and
  // the program's file calls their files (session_files.cpp). Without one the
  // machine is bare: an INT whose vector is zero stops, and l and w find no
  // files. The DOS's vectors are set when a program is loaded or g, t or p
  // first runs, so a session that only assembles and lists keeps its memory
  // zero-filled.
  void attach(Dos& dos) { dos_ = &dos; }
  // The console a DOS serves the program's keyboard and screen calls with:
  // the session's own input and output.
  ProgramConsole& console() { return *this; }
  // Loads the program named on the command line, `tail` its arguments (as
  // DOS passes them, with a blank before each). False when it could not be
  // read; the message is written.
  bool loadProgram(std::string_view name, std::string_view tail);

 private:
  // What comes after a command: the next one, or the end of the session
  // (q, or the end of input while the command read more lines).
  enum class Next : uint8_t { kGoOn, kQuit };
  struct Command {
    char letter;
    const char* help;
    Next (Session::*handler)(std::string_view line, int pos);
  };
  static const Command kCommands[];

  // Reads and runs one command line.
  Next runCommand(std::string& line);

  Next assemble(std::string_view line, int pos);
  // How reading an assembly block ended.
  enum class BlockEnd : uint8_t {
    kEndLine,     // the line that ends the block was read
    kEndOfInput,  // the input ended
    kTooLong,     // more lines than can be held: the rest is still to read
  };
  // The lines of an assembly block from `at` on, held whole.
  BlockEnd assembleHeld(Address& at);
  // Assembles and stores a line of a block at `at` (which moves past it),
  // and appends what it shows to `shown`, when it names only labels defined
  // already; false, and nothing done, when it names another.
  bool assembleAsItComes(std::string_view source, Address& at, std::string& shown);
  // The lines of an assembly block as they come.
  BlockEnd assembleTyped(Address& at);
  // Stores the lines assembled late and shows those rejected late.
  void reportLate(uint16_t segment, std::vector<LateLine>& late);
  void writePrompt(Address at);
  // Stores an assembled item at `at`.
  void storeItem(Address at, const std::vector<uint8_t>& bytes, ItemKind kind);
  Next unassemble(std::string_view line, int pos);
  Next dump(std::string_view line, int pos);
  Next enter(std::string_view line, int pos);
  // "e address" without a list, as DEBUG takes it: a key at a time, each
  // echoed as DOS echoes it (enter.cpp).
  void enterBytes(Address at);
  // The next key for enterBytes: typed at the terminal, or the next
  // character of the input; Enter is 0D, -1 the end of input.
  int readEnterKey();
  Next quit(std::string_view line, int pos);
  Next help(std::string_view line, int pos);
  // "ADDRESS RANGE LIST" of f and s, with the default segment DS; false, with
  // the error shown, when it does not parse or the list is empty.
  bool rangeAndList(std::string_view line, int pos, Address& at, uint16_t& last,
                    std::vector<uint8_t>& bytes);
  // "ADDRESS RANGE ADDRESS" of m and c: the second address defaults to the
  // first one's segment; false, with the error shown, when it does not parse.
  bool rangeAndAddress(std::string_view line, int pos, Address& from, uint16_t& last, Address& to);
  Next fill(std::string_view line, int pos);
  Next move(std::string_view line, int pos);
  Next compare(std::string_view line, int pos);
  Next search(std::string_view line, int pos);
  Next hexArithmetic(std::string_view line, int pos);
  // session_run.cpp
  Next registers(std::string_view line, int pos);
  Next trace(std::string_view line, int pos);
  Next proceed(std::string_view line, int pos);
  Next go(std::string_view line, int pos);
  Next input(std::string_view line, int pos);
  Next output(std::string_view line, int pos);
  // session_files.cpp
  Next name(std::string_view line, int pos);
  Next load(std::string_view line, int pos);
  Next writeFile(std::string_view line, int pos);
  // Reads the named file to `at`; a .COM file (or any file, with
  // `asProgram`) starts a program there. False when it failed.
  bool loadFile(Address at, bool addressGiven, bool asProgram);
  // Builds the PSP at segment:0000 and sets the registers a program starts with.
  void startProgram(uint16_t segment, uint32_t size);
  // A command (a, e, f, m, l) wrote the `length` bytes from `at`: the
  // listing forgets the items they overlap, and the PSP laid at the first run
  // leaves them as they are.
  void commandWrote(Address at, int length);
  // Before the first run of a session without a loaded program: the PSP at
  // the start-up CS:0000-00FF (and its environment in the paragraphs below),
  // as DEBUG always has one, so that a return to the start-up CS:0000 runs
  // its INT 20. Bytes a command wrote there stay as they are.
  void layProgramSegment();

  // The program's console (ProgramConsole).
  void put(uint8_t c) override;
  int get() override;
  int peek() override;
  bool ready() override;
  // At a terminal with a line reader the program's keys come unechoed as
  // they are typed (see takeTypedKeys); without one, the terminal echoes.
  bool echoes() const override { return interactive_ && !reader_; }
  // While a program runs at a terminal: the keys typed so far go into the
  // keyboard buffer, where the program's calls find them. Ctrl-C is the key
  // 03 there, unless one is still unread or the last key read was Ctrl-C:
  // then the run stops (breakTyped_), so that no loop traps the user.
  void takeTypedKeys();
  void typedCtrlC();

  // Lists one item at `at` and returns its length; with `annotate`, the
  // memory operand's address and contents follow, as "r" shows them.
  int listItem(Address at, bool annotate = false, uint8_t override = 0);
  uint8_t byteAt(Address at) const { return memory_.read8(at.segment, at.offset); }
  // After a listing line in line_: the memory operand's SEG:OFFSET=contents
  // at column 68, as "r" shows the instruction at CS:IP. `override` is a
  // segment prefix (26, 2E, 36, 3E) listed on a line of its own before it.
  void appendMemoryNote(const Instruction& inst, uint8_t override);

  // Running the program (session_run.cpp).
  // The start-up registers and stack; the hooks are installed once, so that
  // a layer's own hooks stay when the registers start over.
  void resetRegisters();
  // DEBUG's registers at start-up, without a program.
  static Registers debugStartUp();
  // Interrupts whose vector is zero stop; port writes are shown.
  void installHooks();
  void showRegisters();
  void showFlags();
  // Why a run stopped, as the loop below tells it.
  enum class RunEnd : uint8_t {
    kStepped,
    kBreakpoint,
    kHalted,
    kTerminated,
    kNoHandler,
    kLimit,
    kCtrlC,
    kDos,      // the DOS stopped the run: dosStop_ says why
    kWatched,  // the step watch stopped it: watchLines_ say why
  };
  // Runs from CS:IP until a breakpoint (not checked before the first
  // instruction), HLT, the program's end, an INT without handler, Ctrl-C or
  // the step limit; `steps` instructions at most when not 0.
  RunEnd runProgram(const std::vector<Address>& breakpoints, uint64_t steps);
  // Writes what a stop other than kStepped and kBreakpoint means; false when
  // the registers should not follow.
  bool reportEnd(RunEnd end);
  // A "=address" before a t, p or g command's other arguments.
  bool startAddress(ArgReader& args);
  // t and p: "[=address] [count]", then `count` steps (1 for 0); with
  // `over`, a step over what p steps over (stepOver).
  Next step(std::string_view line, int pos, bool over);
  // One instruction; a call, interrupt, loop or repeated string instruction
  // runs whole, until the instruction after it.
  RunEnd stepOver();

  bool readLine(std::string& line);
  // readLine, then echo; at the end of input the prompt's line is ended.
  bool readEchoed(std::string& line);
  void echo(std::string_view line);
  void write(std::string_view text);
  void endLine();
  void writeLine(std::string_view text);  // write, then endLine
  // The error marker with its caret `column` characters from the left; when
  // a quoted character CP437 lacks stopped the line (`missing`), a line
  // naming it follows.
  void error(int column, char32_t missing = 0);
  // Where byte `column` of `line` shows: at a terminal under a UTF-8 locale
  // the terminal shows a UTF-8 character in one column, so the caret counts
  // characters; elsewhere bytes.
  int shownColumn(std::string_view line, int column) const;
  // At a terminal, after the error marker of a line typed to "a": the hint
  // that names its fault, as hexweld's report gives it (none from a file or a
  // pipe, whose output stays DEBUG's).
  void hint(std::string_view source, uint16_t offset, int column);
  void flush();

  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  bool holdingOutput_ = false;  // output goes to a block's shown lines: never flushed
  TextCoding coding_ = TextCoding::kBytes;
  // The assembler's processor level, and the highest one named so far.
  Level assembleLevel_ = Level::k8086;
  Level level_ = Level::k8086;
  // A line .8086, .186 or .286 assembled: its level from here on.
  void nameLevel(Level level);
  LineReader* reader_ = nullptr;
  std::string buffer_;
  // The last line read from the stream ended in CR LF: a DOS program reading
  // keys after it gets the LF first, as DOS leaves it unread after the CR.
  bool pendingLineFeed_ = false;
  // The keyboard buffer of a run at a terminal, and the state of Ctrl-C in it.
  std::string typedAhead_;
  int unreadCtrlC_ = 0;
  bool lastKeyCtrlC_ = false;
  bool breakTyped_ = false;
  // Scratch space for one line of output, reused.
  std::string line_;
  Memory memory_;
  Cpu cpu_{memory_};
  // The items assembled into memory, for "u".
  Listing listing_;
  // The labels defined so far: they live as long as the session.
  LabelTable labels_;
  Address nextAssemble_{kStartSegment, kStartOffset};
  Address nextUnassemble_{kStartSegment, kStartOffset};
  Address nextDump_{kStartSegment, kStartOffset};
  uint64_t stepLimit_ = kDefaultStepLimit;
  // Whether the session has a PSP: a program was loaded, or one was laid at
  // the first run. Until then, a bit per linear address written by a command.
  bool hasProgramSegment_ = false;
  ZeroedBytes written_{kMemorySize / 8};
  // The registers a loaded program starts with (and gets again after it
  // ends); without a program, DEBUG's start-up registers.
  Registers programStart_ = debugStartUp();
  Dos* dos_ = nullptr;
  StepWatch* stepWatch_ = nullptr;
  std::vector<std::string> watchLines_;
  Dos::Stop dosStop_;
  // What n named: the file for l and w, and the command tail.
  std::string fileName_;
  std::string tail_;
};

}  // namespace dbg
