// A small DOS and BIOS for the programs debug runs: the interrupt table points
// INT 00 (divide error), 10 (video), 16 (keyboard), 20 and 21 into a segment
// of its own, and the interrupt hook serves those calls. Console calls use the
// session's input and output; file calls go to the host through HostFiles.
// Any other function stops the run with a line naming it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "dos/host_files.h"

namespace dbg {

// What DEBUG writes when a program ends, and what DOS writes for a divide
// error: each text begins with CR LF, as theirs do, so that the program's
// last line of output stays apart from it.
inline constexpr char kTerminatedText[] = "\r\nProgram terminated normally";
inline constexpr char kDivideOverflowText[] = "\r\nDivide overflow";

// The console a program reads keys from and writes characters to.
class ProgramConsole {
 public:
  virtual ~ProgramConsole() = default;
  virtual void put(uint8_t c) = 0;
  // The next key (Enter is 0D), waiting for it; kEnded when the input has
  // ended, kInterrupted when Ctrl-C stopped the wait, kCtrlC for Ctrl-C typed
  // as a key: the calls that check for a break (INT 21 01, 08, 0A and reads
  // of the console) stop there, the others take it as the key 03.
  static constexpr int kEnded = -1;
  static constexpr int kInterrupted = -2;
  static constexpr int kCtrlC = -3;
  virtual int get() = 0;
  // The next key without taking it, or -1; only called when ready().
  virtual int peek() = 0;
  // True when a key is waiting.
  virtual bool ready() = 0;
  // True when the terminal shows typed keys itself, so DOS must not echo them.
  virtual bool echoes() const = 0;
};

// How the console's text is coded on the host's side. At a terminal under a
// UTF-8 locale the screen shows a character as its UTF-8 (`utf8Screen`) and
// keys arrive as UTF-8 (`utf8Keys`); otherwise bytes pass as they are.
struct ConsoleText {
  bool utf8Screen = false;
  bool utf8Keys = false;
};

struct DosClock {
  int year, month, day, weekday;  // weekday 0 is Sunday
  int hour, minute, second, hundredths;
};

class Dos {
 public:
  // Where the DOS's own code lies: one small entry per interrupt it serves.
  static constexpr uint16_t kSegment = 0x0070;
  static constexpr uint16_t kEntrySize = 8;

  Dos(ProgramConsole& console, HostFiles& files);
  ~Dos();

  HostFiles& files() { return files_; }
  // How the console's text is coded: with utf8Screen each character the
  // program writes goes out as the UTF-8 of its CP437 glyph, except the
  // control characters the call acts on (07 08 09 0A 0D for the DOS's
  // output calls, 07 08 0A 0D for INT 21 function 06 and INT 10 function 0E,
  // which show a tab as its glyph); with utf8Keys a typed UTF-8 character
  // arrives as its CP437 byte, and one CP437 lacks is ignored.
  void setConsoleText(ConsoleText text) { text_ = text; }

  // The date and time 2A and 2C give (the host's local time unless set).
  void setClock(std::function<DosClock()> clock) { clock_ = std::move(clock); }

  // Writes the DOS's entries and points the vectors it serves at them, where
  // a vector is still zero (a program's own handler stays). Idempotent.
  void install(Memory& memory);
  bool installed() const { return installed_; }

  // A program starts in the PSP at `psp`: it owns the memory from there to
  // the top; open files are closed.
  void startProgram(uint16_t psp);
  // The program has ended: its files are closed and its memory freed.
  void endProgram();

  // The interrupt hook: serves INT n when its vector leads into the DOS (or
  // when it runs from inside the DOS's entries), stops before an INT whose
  // vector is zero, and runs any other through its vector.
  InterruptAction interrupt(Cpu& cpu, uint8_t number);

  // Why the DOS stopped the run (after kStop): the line to show, and whether
  // the program has ended. Empty for a vector that is zero.
  struct Stop {
    std::string message;
    bool ended = false;
  };
  std::optional<Stop> takeStop();

 private:
  struct Handle;
  InterruptAction dosFunction(Cpu& cpu);
  InterruptAction fileFunction(Cpu& cpu, uint8_t function);
  InterruptAction memoryFunction(Cpu& cpu, uint8_t function);
  InterruptAction video(Cpu& cpu);
  InterruptAction keyboard(Cpu& cpu);
  InterruptAction end(std::string message);
  InterruptAction notProvided(uint8_t number, uint8_t function);
  InterruptAction inputEnded(uint8_t number, uint8_t function);

  // A key for a console call; false when the input has ended.
  bool readKey(uint8_t& key, bool checksBreak);
  // The CP437 byte of a typed UTF-8 character that starts with `lead`, its
  // other bytes taken from the console; nothing for one CP437 lacks.
  std::optional<uint8_t> keyFromUtf8(int lead);
  // True when a key waits; the next key without taking it.
  bool keyWaiting();
  std::optional<uint8_t> peekKey();
  void echo(uint8_t c);
  // Which control characters a call that writes to the console acts on.
  enum class Controls : uint8_t {
    kDos,   // 07 08 09 0A 0D: INT 21 functions 02, 09, 40 and the echo of keys
    kBios,  // 07 08 0A 0D: INT 10 function 0E and INT 21 function 06
  };
  // Writes `c` to the console as a call that acts on `controls` does.
  void show(uint8_t c, Controls controls);
  // INT 21 function 0A into DS:DX; false when the input has ended.
  bool readLine(Memory& memory, uint16_t segment, uint16_t offset);
  void closeFiles();

  ProgramConsole& console_;
  HostFiles& files_;
  ConsoleText text_;
  // A key peekKey took from the console to decode, not given to the program yet.
  std::optional<uint8_t> heldKey_;
  std::function<DosClock()> clock_;
  bool installed_ = false;
  bool interrupted_ = false;
  int currentDrive_;
  std::optional<Stop> stop_;
  std::vector<std::unique_ptr<Handle>> handles_;
  // Bytes of a console line read through handle 0 that the program has not taken yet.
  std::string pendingInput_;
  // Memory blocks: segment and paragraphs, in address order; the first is the program's.
  struct Block {
    uint16_t segment;
    uint16_t paragraphs;
  };
  std::vector<Block> blocks_;
};

}  // namespace dbg
