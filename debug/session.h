// The command loop of debug: reads commands, echoes them after the "-" prompt
// and writes every line of output with CR LF.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace dbg {

class Session {
 public:
  // `flushBeforeRead` makes the session flush its output before waiting for
  // input, for use at a terminal.
  Session(std::istream& in, std::ostream& out, bool flushBeforeRead = false);

  // Runs commands until "q" or the end of input.
  void run();

 private:
  bool readLine(std::string& line);
  void writeLine(std::string_view text);

  std::istream& in_;
  std::ostream& out_;
  bool flushBeforeRead_;
};

}  // namespace dbg
