// Whole sessions of debug's command loop, for the tests: a script in, what
// the screen shows out.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "session/session.h"

namespace sessiontest {

// Runs `script` as typed input to a fresh session (as a terminal's, with
// `interactive`; its quoted text taken as `coding` says) and returns
// everything it wrote.
inline std::string runScript(const std::string& script, bool interactive = false,
                             dbg::TextCoding coding = dbg::TextCoding::kBytes) {
  std::istringstream in(script);
  std::ostringstream out;
  dbg::Session session(in, out, interactive);
  session.setTextCoding(coding);
  session.run();
  return out.str();
}

// The lines, each ended by CR LF, as the session writes them.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += line + "\r\n";
  return s;
}

}  // namespace sessiontest
