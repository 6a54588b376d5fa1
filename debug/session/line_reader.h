// Where a session reads its lines from: a line editor at the terminal
// (line_editor_posix.cpp), which shows the prompt itself, or redirected input
// read a line at a time with a bound on what one line may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "session/terminal.h"

namespace dbg {

// Thrown by a LineReader when the user cancels the line (Ctrl-C): the session
// drops the line, and the command it belongs to, and prompts "-" again.
struct LineCancelled {};

class LineReader {
 public:
  virtual ~LineReader() = default;
  // Shows `prompt` and reads one line into `line`, without its line end.
  // Returns false at the end of input (Ctrl-D at an empty line).
  virtual bool readLine(std::string_view prompt, std::string& line) = 0;
  // From keyMode(true) to keyMode(false), nextKey() gives the keys one at a
  // time as they are typed, unechoed: Enter as 0D, Ctrl-C as 03; -1 at the
  // end of input. By default, from the terminal on standard input.
  virtual void keyMode(bool on) { setKeysAsTyped(on); }
  virtual int nextKey() { return readTerminalKey(); }
  // True when nextKey() has a key to give without waiting.
  virtual bool keyWaiting() { return inputWaiting(); }
};

// A line editor on standard input and output, which must be a terminal:
// left/right, home/end, backspace/delete within the line, up/down through the
// lines entered before; Ctrl-C cancels the line. Null when it cannot start.
std::unique_ptr<LineReader> terminalLineReader();

// The longest input line debug takes: hexweld's source lines, trailing
// comments included, are never longer.
inline constexpr size_t kMaxInputLine = 32767;

enum class LineStatus : uint8_t { kLine, kTooLong, kEnded };

// Reads one line of `in` up to an LF (taken, not kept; a CR right before it
// is dropped) into `line`, `length` its length. A line longer than `limit` is
// read to its end and dropped (kTooLong, `line` empty, `length` what it had):
// no more than `limit` + 1 characters are ever kept. kEnded when nothing is
// left to read (failbit set, as getline sets it). With `crLf`, it tells
// whether the line ended in CR LF.
LineStatus readInputLine(std::istream& in, std::string& line, size_t& length,
                         size_t limit = kMaxInputLine, bool* crLf = nullptr);

// What the session shows for a dropped line of `length` characters.
std::string tooLongMessage(size_t length);

}  // namespace dbg
