// Whole debug sessions on arbitrary input. The first byte chooses the shape:
//   even: the input is the command stream itself (a, u, d, e, r, t, p, g,
//         q, ? and anything else, in any order); with bit 1 set, as typed at
//         a terminal (no echo, labels defined later filled in);
//   odd:  the input lines are the source of an assemble session framed as
//         hexweld frames it: "a0", the lines, an empty line, "u0", "q".
// Every session must end (the input is finite), end every line it writes with
// CR LF (a lone CR of the input may stand in an echoed command line; the LF
// that a CR LF command line leaves behind is e's first key, echoed alone
// after the first byte's dot and refused with backspace, blank, backspace),
// and in the framed shape list after "-u0" lines whose byte column
// (positions 11 to 24) holds only hexadecimal digit pairs and blanks.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "session/session.h"

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void checkListing(const std::string& out, std::string_view input) {
  // The last "-u0" echo at the start of a line: a source line may hold the
  // same text, but it stands after an address prompt.
  std::size_t unassemble = out.rfind("\r\n-u0\r\n");
  if (unassemble == std::string::npos) fuzz::fail("the framed session lists no -u0 echo", input);
  std::size_t pos = unassemble + 7;
  while (pos < out.size()) {
    std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) fuzz::fail("the listing ends without CR LF", input);
    std::string line = out.substr(pos, end - pos);
    pos = end + 2;
    if (!line.empty() && line[0] == '-') break;  // the next command's echo
    fuzz::check(line.size() >= 25 && line[4] == ':', "an unassembly line is malformed", line);
    std::string column = line.substr(10, 14);
    std::size_t digits = column.find(' ');
    if (digits == std::string::npos) digits = column.size();
    fuzz::check(digits % 2 == 0 && digits > 0, "the byte column is not whole pairs", line);
    for (std::size_t i = 0; i < column.size(); ++i)
      fuzz::check(i < digits ? isHex(column[i]) : column[i] == ' ',
                  "the byte column holds other characters", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool framed = data[0] & 1;
  const bool interactive = !framed && (data[0] & 2);
  std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string input;
  if (framed) {
    // Lines as hexweld passes them: no empty line inside (it would end the
    // assembly early), no line that a CR or LF would split further, no NUL
    // (readLine drops them) and nothing from a Ctrl-Z on (the end of a file).
    body = body.substr(0, body.find('\x1a'));
    input = "a0\r\n";
    std::size_t from = 0;
    while (from <= body.size()) {
      std::size_t end = body.find_first_of("\r\n", from);
      if (end == std::string_view::npos) end = body.size();
      std::string_view line = body.substr(from, end - from);
      from = end + 1;
      std::string kept;
      for (char c : line)
        if (c != '\0') kept += c;
      if (kept.find_first_not_of(' ') == std::string::npos) continue;
      input += kept + "\r\n";
    }
    input += "\r\nu0\r\nq\r\n";
  } else {
    input = std::string(body);
  }

  std::istringstream in(input);
  std::ostringstream out;
  dbg::Session session(in, out, interactive);
  // t, p and g run what the commands put in memory: a bound keeps a loop short.
  session.setStepLimit(5000);
  session.run();
  const std::string text = out.str();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
    const bool enterKey = i > 0 && text[i - 1] == '.' && text.compare(i + 1, 3, "\b \b") == 0;
    fuzz::check(enterKey, "an LF without CR", text);
  }
  if (framed) checkListing(text, input);
  return 0;
}
