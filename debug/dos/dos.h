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
  // ended, kInterrupted when Ctrl-C stopped the wait.
  static constexpr int kEnded = -1;
  static constexpr int kInterrupted = -2;
  virtual int get() = 0;
  // The next key without taking it, or -1; only called when ready().
  virtual int peek() = 0;
  // True when a key is waiting.
  virtual bool ready() = 0;
  // True when the terminal shows typed keys itself, so DOS must not echo them.
  virtual bool echoes() const = 0;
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
  bool readKey(uint8_t& key);
  void echo(uint8_t c);
  // INT 21 function 0A into DS:DX; false when the input has ended.
  bool readLine(Memory& memory, uint16_t segment, uint16_t offset);
  void closeFiles();

  ProgramConsole& console_;
  HostFiles& files_;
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
