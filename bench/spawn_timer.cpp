// Times programs side by side: each run starts every command once, in turn,
// so they share the machine's state, and the median wall time of each command
// over the runs is printed, one line per command, in microseconds.
//
//   spawn_timer RUNS COMMAND [; COMMAND]...
//
// A COMMAND is a program and its arguments; a first word "<FILE" gives it FILE
// as standard input (else /dev/null). Output goes to /dev/null. A command that
// exits non-zero stops the timer with its status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string input = "/dev/null";
  std::vector<char*> argv;
  std::vector<double> micros;
};

// One run of `c`: its wall time in microseconds, start to reaped.
double runOnce(const Command& c) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, c.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", c.argv[0]);
    std::exit(2);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", c.argv[0], status);
    std::exit(3);
  }
  return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: spawn_timer RUNS COMMAND [; COMMAND]...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<Command> commands(1);
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == ";") {
      commands.emplace_back();
    } else if (commands.back().argv.empty() && word.size() > 1 && word[0] == '<') {
      commands.back().input = word.substr(1);
    } else {
      commands.back().argv.push_back(argv[i]);
    }
  }
  for (Command& c : commands) {
    if (c.argv.empty()) {
      std::fprintf(stderr, "an empty command\n");
      return 2;
    }
    c.argv.push_back(nullptr);
    runOnce(c);  // warms the page cache
  }
  for (int r = 0; r < runs; ++r) {
    for (Command& c : commands) c.micros.push_back(runOnce(c));
  }
  for (Command& c : commands) {
    std::nth_element(c.micros.begin(), c.micros.begin() + runs / 2, c.micros.end());
    std::printf("%.1f\n", c.micros[runs / 2]);
  }
  return 0;
}
