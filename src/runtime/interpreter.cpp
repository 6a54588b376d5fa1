#include "runtime/interpreter.h"

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/files.h"
#include "runtime/names.h"
#include "runtime/process_host.h"

namespace hexweld {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Closes a host file on every way out of the interpreter.
class OwnedFile {
 public:
  OwnedFile() = default;
  ~OwnedFile() {
    if (fd_ < 0) return;
    try {
      host::closeFile(fd_);
    } catch (const RuntimeError&) {
      // Nothing was written through it that a failure could lose.
    }
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;
  void reset(int fd) { fd_ = fd; }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

void complain(int outFd, std::string_view text) {
  if (outFd >= 0) {
    host::writeAll(outFd, std::string(text) + "\r\n");
  } else {
    printLine(text);
  }
}

}  // namespace

std::optional<ParsedCommand> parseCommand(std::string_view line) {
  ParsedCommand cmd;
  std::size_t i = 0;
  auto readWord = [&]() {
    std::string word;
    while (i < line.size() && !isSpace(line[i]) && line[i] != '<' && line[i] != '>')
      word += line[i++];
    return word;
  };
  while (i < line.size()) {
    char c = line[i];
    if (isSpace(c)) {
      ++i;
    } else if (c == '<' || c == '>') {
      ++i;
      while (i < line.size() && isSpace(line[i])) ++i;
      std::string file = readWord();
      if (file.empty()) return std::nullopt;
      (c == '<' ? cmd.input : cmd.output) = std::move(file);
    } else {
      cmd.words.push_back(readWord());
    }
  }
  return cmd;
}

CommandEnd runBuiltinCommand(std::string_view line) {
  std::optional<ParsedCommand> cmd = parseCommand(line);
  if (!cmd) {
    complain(-1, kSyntaxError);
    return CommandEnd::kExited;
  }
  OwnedFile out, in;
  // The output is created or emptied first, as a command interpreter does,
  // and never through a link planted under its name.
  if (cmd->output) out.reset(host::openWrite(resolveName(*cmd->output, true), Links::kRefuse));
  if (cmd->input) in.reset(host::openRead(resolveName(*cmd->input, false)));
  if (cmd->words.empty()) return CommandEnd::kExited;

  const std::string& name = cmd->words.front();
  std::optional<std::string> program;
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string path;
    try {
      path = resolveName(name, false);
    } catch (const RuntimeError&) {
    }
    if (!path.empty() && host::isProgram(path)) program = path;
  } else {
    program = host::findProgram(name);
  }
  if (!program) {
    complain(out.get(), kBadCommand);
    return CommandEnd::kExited;
  }
  return host::startAndWait(*program, cmd->words, in.get(), out.get());
}

}  // namespace hexweld
