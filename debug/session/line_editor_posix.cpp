// The line editor at a terminal, through libedit (BSD licence).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "session/libedit_api.h"
#include "session/line_reader.h"

namespace dbg {

namespace {

volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

constexpr char kCtrlC = 3;

// The prompt libedit shows: set before each line.
std::string currentPrompt;

const char* promptOf(EditLine*) { return currentPrompt.c_str(); }

// Reads one key byte for libedit. Ctrl-C, whether the terminal turns it into
// SIGINT or passes it on as a byte, ends the line as an error that readLine
// turns into LineCancelled.
int readKey(EditLine*, wchar_t* key) {
  for (;;) {
    if (interrupted) return -1;
    unsigned char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) {
      if (c == kCtrlC) {
        interrupted = 1;
        return -1;
      }
      *key = static_cast<wchar_t>(c);
      return 1;
    }
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

class LibeditReader : public LineReader {
 public:
  explicit LibeditReader(const LibeditApi& el) : el_(el) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a read in progress returns EINTR
    sigaction(SIGINT, &action, nullptr);

    history_ = el_.historyInit();
    HistEvent event;
    el_.history(history_, &event, H_SETSIZE, 200);
    el_.history(history_, &event, H_SETUNIQUE, 1);
    editLine_ = el_.init("debug", stdin, stdout, stderr);
    if (!editLine_) return;
    el_.set(editLine_, EL_EDITOR, "emacs");
    el_.set(editLine_, EL_SIGNAL, 0);
    el_.set(editLine_, EL_PROMPT, promptOf);
    el_.set(editLine_, EL_HIST, el_.history, history_);
    el_.set(editLine_, EL_GETCFN, readKey);
    // Home, End and Delete as the common terminals send them; the arrows
    // libedit binds itself.
    const char* const bindings[][2] = {
        {"\033[H", "ed-move-to-beg"},       {"\033OH", "ed-move-to-beg"},
        {"\033[1~", "ed-move-to-beg"},      {"\033[F", "ed-move-to-end"},
        {"\033OF", "ed-move-to-end"},       {"\033[4~", "ed-move-to-end"},
        {"\033[3~", "ed-delete-next-char"},
    };
    for (const auto& b : bindings) el_.set(editLine_, EL_BIND, b[0], b[1], nullptr);
  }
  ~LibeditReader() override {
    if (editLine_) el_.end(editLine_);
    el_.historyEnd(history_);
  }
  bool ok() const { return editLine_ != nullptr; }

  bool readLine(std::string_view prompt, std::string& line) override {
    currentPrompt.assign(prompt);
    interrupted = 0;
    int count = 0;
    const char* text = el_.gets(editLine_, &count);
    if (interrupted) {
      interrupted = 0;
      el_.reset(editLine_);
      std::fputs("^C", stdout);
      std::fflush(stdout);
      throw LineCancelled{};
    }
    if (!text || count <= 0) return false;
    line.assign(text, static_cast<std::size_t>(count));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.find_first_not_of(' ') != std::string::npos) {
      HistEvent event;
      el_.history(history_, &event, H_ENTER, line.c_str());
    }
    return true;
  }

 private:
  const LibeditApi& el_;
  History* history_ = nullptr;
  EditLine* editLine_ = nullptr;
};

}  // namespace

std::unique_ptr<LineReader> terminalLineReader() {
  const LibeditApi* api = libeditApi();
  if (!api) return nullptr;
  auto reader = std::make_unique<LibeditReader>(*api);
  if (!reader->ok()) return nullptr;
  return reader;
}

}  // namespace dbg
