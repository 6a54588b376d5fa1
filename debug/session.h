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

#include "assembler.h"
#include "block_assembler.h"
#include "formatter.h"
#include "instruction.h"
#include "labels.h"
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
// An assembly block read from a file or a pipe is held whole up to this many
// lines or characters; what follows a longer one is assembled line by line.
inline constexpr size_t kMaxHeldLines = 65536;
inline constexpr size_t kMaxHeldText = 4 << 20;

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
  // The lines of an assembly block from `offset` on, held whole; false if
  // the block was longer than can be held, and the rest is still to read.
  bool assembleHeld(uint16_t& offset, bool& more);
  // The lines of an assembly block as they come; false at the end of input.
  bool assembleTyped(uint16_t& offset);
  void reportLate(std::vector<LateLine>& late);
  void writePrompt(uint16_t offset);
  void storeItem(uint16_t offset, const AssembleResult& result);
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
  // The labels defined so far: they live as long as the session.
  LabelTable labels_;
  uint16_t nextAssemble_ = kStartOffset;
  // The segment "a" assembles in: the one its address names, else the last.
  uint16_t assembleSegment_ = kSegment;
  uint16_t nextUnassemble_ = kStartOffset;
  uint16_t nextDump_ = kStartOffset;
};

}  // namespace dbg
