// The command loop of debug: reads commands, echoes them after the "-" prompt
// and writes every line of output with CR LF. Holds one 64 KiB segment of
// memory and a record of the items assembled into it, so that "u" lists them
// along the boundaries they were assembled with.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "formatter.h"
#include "instruction.h"
#include "line_reader.h"

namespace dbg {

// The segment all addresses are in.
inline constexpr uint16_t kSegment = 0x0B3C;
// Where "a", "u" and "d" start when no address was given yet.
inline constexpr uint16_t kStartOffset = 0x0100;
// Instructions one "u" lists without a range.
inline constexpr int kUnassembleCount = 32;
// Bytes one "d" shows without a range.
inline constexpr int kDumpBytes = 128;

class Session {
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

 private:
  struct Command {
    char letter;
    const char* help;
    // Returns false when the session ends.
    bool (Session::*handler)(std::string_view line, int pos);
  };
  static const Command kCommands[];

  // Reads and runs one command line; false when the session ends.
  bool runCommand(std::string& line);

  bool assemble(std::string_view line, int pos);
  bool unassemble(std::string_view line, int pos);
  bool dump(std::string_view line, int pos);
  bool enter(std::string_view line, int pos);
  bool quit(std::string_view line, int pos);
  bool help(std::string_view line, int pos);

  // Lists one item at `offset` and returns its length.
  int listItem(uint16_t offset);
  void recordItem(uint16_t offset, int length, ItemKind kind);
  // Records an assembled line as listing items of at most kMaxItemBytes.
  void recordPieces(uint16_t offset, int length, ItemKind kind);
  void forgetItemsAt(uint16_t offset, int length);

  bool readLine(std::string& line);
  void echo(std::string_view line);
  void write(std::string_view text);
  void endLine();
  // The error marker with its caret `column` characters from the left.
  void error(int column);
  void flush();

  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
  LineReader* reader_ = nullptr;
  std::string buffer_;
  // Scratch space for one line of output, reused.
  std::string line_;
  InstructionText text_;
  std::vector<uint8_t> memory_;
  // Per offset: the length of the item assembled there (0 for none) and its kind.
  std::vector<uint8_t> itemLength_;
  std::vector<ItemKind> itemKind_;
  uint16_t nextAssemble_ = kStartOffset;
  // The segment "a" assembles in: the one its address names, else the last.
  uint16_t assembleSegment_ = kSegment;
  uint16_t nextUnassemble_ = kStartOffset;
  uint16_t nextDump_ = kStartOffset;
};

}  // namespace dbg
