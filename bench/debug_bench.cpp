// Benchmark of the debug program's command loop: assembles and lists scripts
// of the shape hexweld writes ("a0", the source lines, an empty line, "u0",
// one "u" for every 31 lines, "q") and prints a table of times and memory.
//
//   debug_bench [path-to-debug]
//
// Times are for the command loop in this process, reading the script from
// memory and writing to a sink that keeps nothing; "bench RSS" is this
// process's peak memory in KiB, the script included. With the path of the
// built program it also times whole runs of it with the script redirected
// from a file, start-up included, and reports the program's peak memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "session/session.h"

namespace {

// Lines of 1 to 3 bytes from every group of instructions; 20,000 of them fit
// into the 64 KiB segment.
const char* const kLines[] = {
    "mov ax,1234",      "add bx,+5", "nop",           "jmp 0",      "int 21",
    "mov [bx+si+2],al", "push ax",   "pop ax",        "rep movsb",  "db 1,2",
    "in al,dx",         "shl ax,1",  "inc si",        "xor ax,ax",  "mov ax,es:[bx]",
    "cmp al,41",        "lodsb",     "call 0",        "test al,80", "dec cx",
    "mov dl,[bp+di]",   "out dx,al", "cld",           "xchg ax,bx", "les di,[bx]",
    "sub sp,8",         "ret",       "lea si,[bx+4]", "adc cl,dh",  "cbw",
};

// The end of a script: with `list`, the listing of the lines, then "q".
std::string scriptEnd(int lines, bool list) {
  std::string end = "\n";
  if (list) {
    end += "u0\n";
    for (int i = 31; i < lines; i += 31) end += "u\n";
  }
  return end + "q\n";
}

std::string makeScript(int lines, bool list = true) {
  std::string script = "a0\n";
  for (int i = 0; i < lines; ++i) {
    script += kLines[i % (sizeof kLines / sizeof kLines[0])];
    script += '\n';
  }
  return script + scriptEnd(lines, list);
}

// The same shape written with labels: every 8th line defines one, and the
// lines jump forward and back to them, load their offsets and their distance,
// so the block takes a few passes before its sizes settle.
std::string makeLabelScript(int lines, bool list = true) {
  std::string script = "a0\n";
  for (int i = 0; i < lines; ++i) {
    const int label = i / 8;
    if (i % 8 == 0) script.append("l").append(std::to_string(label)).append(": ");
    switch (i % 8) {
      case 1:
        script += "jmp l" + std::to_string(label + 1);
        break;
      case 3:
        script += "jz l" + std::to_string(label);
        break;
      case 5:
        script += "mov si,l" + std::to_string(label + 1);
        break;
      case 6:
        script += "mov cx,l" + std::to_string(label + 1) + "-l" + std::to_string(label);
        break;
      default:
        script += kLines[i % (sizeof kLines / sizeof kLines[0])];
    }
    script += '\n';
  }
  // The label the last lines jump to and load.
  script.append("l").append(std::to_string((lines - 1) / 8 + 1)).append(":\n");
  return script + scriptEnd(lines, list);
}

// Words that each wait for a label defined after all of them: at a terminal
// every label is defined while all the words wait.
std::string makeForwardWords(int words) {
  std::string script = "a0\n";
  for (int i = 0; i < words; ++i) script += "dw w" + std::to_string(i) + "\n";
  for (int i = 0; i < words; ++i) script += 'w' + std::to_string(i) + ":\n";
  return script + scriptEnd(words, false);
}

// A chain of `links` labels in front of `words` forward words: each link's
// ADD takes a byte or a word as the next link's distance does, and the
// distances sit at the edge, so the sizes settle one link per pass.
std::string makeChainedBlock(int links, int words) {
  std::string script = "a0\n";
  const std::string zeros = [] {
    std::string z = "db 0";
    for (int i = 1; i < 124; ++i) z += ",0";
    return z;
  }();
  for (int k = 0; k < links; ++k) {
    const std::string n = std::to_string(k);
    script += "add bx,t" + n + "-s" + n + "\ns" + n + ":\n";
    if (k > 0) script += 't' + std::to_string(k - 1) + ":\n";
    script += k + 1 < links ? zeros + "\n" : zeros + ",0,0,0,0\nt" + n + ":\n";
  }
  for (int i = 0; i < words; ++i) script += "dw w" + std::to_string(i) + "\n";
  for (int i = 0; i < words; ++i) script += 'w' + std::to_string(i) + ":\n";
  return script + scriptEnd(links + words, false);
}

// Counts what is written and keeps nothing, so that the sink does not grow.
class CountingBuf : public std::streambuf {
 public:
  size_t count = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++count;
    return c;
  }
};

long maxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One run in this process: the time in milliseconds and the bytes written.
// `typed`: as at a terminal, each line assembled as it comes.
double runOnce(const std::string& script, size_t& written, bool typed = false) {
  std::istringstream in(script);
  CountingBuf buf;
  std::ostream out(&buf);
  auto start = std::chrono::steady_clock::now();
  dbg::Session session(in, out, typed);
  session.run();
  auto end = std::chrono::steady_clock::now();
  written = buf.count;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// One run of the program with the script redirected from a file; also its
// peak resident memory.
double runProgram(const char* program, const std::string& scriptPath, long& rssKb) {
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(scriptPath.c_str(), "r", stdin) || !std::freopen("/dev/null", "w", stdout)) {
      _exit(127);
    }
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  rssKb = usage.ru_maxrss;
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int kRuns = 15;
  double target = 0;
  for (bool labels : {false, true}) {
    std::printf("%s\n", labels ? "with labels (a label every 8 lines, jumps forward and back)"
                               : "with offsets");
    std::printf("%-8s %10s %10s %11s %11s %11s %12s\n", "lines", "min ms", "median ms",
                "output KiB", "bench RSS", "program ms", "program RSS");

    for (int lines : {1000, 5000, 10000, 20000}) {
      std::string script = labels ? makeLabelScript(lines) : makeScript(lines);
      std::vector<double> times;
      size_t written = 0;
      for (int i = 0; i < kRuns; ++i) times.push_back(runOnce(script, written));
      double programMs = 0;
      long programRss = 0;
      if (argc > 1) {
        std::string path = "/tmp/debug_bench_" + std::to_string(getpid()) + ".txt";
        std::ofstream(path) << script;
        std::vector<double> runs;
        for (int i = 0; i < kRuns; ++i) runs.push_back(runProgram(argv[1], path, programRss));
        std::remove(path.c_str());
        programMs = median(runs);
      }
      std::printf("%-8d %10.2f %10.2f %11.1f %11ld %11.2f %12ld\n", lines,
                  *std::min_element(times.begin(), times.end()), median(times), written / 1024.0,
                  maxRssKb(), programMs, programRss);
      if (!labels) target = median(times);
    }
  }
  std::printf("20,000 lines assembled and listed in %.2f ms (target: under 10 ms)\n", target);

  // Assembly alone: a block held whole against the same lines assembled one
  // at a time, as at a terminal.
  auto medianOf = [&](const std::string& script, bool typed) {
    std::vector<double> times;
    size_t written = 0;
    for (int i = 0; i < kRuns; ++i) times.push_back(runOnce(script, written, typed));
    return median(times);
  };
  constexpr int kBlock = 20000;
  const double typedPlain = medianOf(makeScript(kBlock, false), true);
  const double heldPlain = medianOf(makeScript(kBlock, false), false);
  const double heldLabels = medianOf(makeLabelScript(kBlock, false), false);
  const double typedLabels = medianOf(makeLabelScript(kBlock, false), true);
  std::printf("\nassembly alone, %d lines, median ms\n", kBlock);
  std::printf("%-44s %9s %9s\n", "", "ms", "ratio");
  std::printf("%-44s %9.2f %9.2f\n", "line at a time, no labels", typedPlain, 1.0);
  std::printf("%-44s %9.2f %9.2f   (target <= 1.0)\n", "held block, no labels", heldPlain,
              heldPlain / typedPlain);
  std::printf("%-44s %9.2f %9.2f   (target <= 2.0)\n", "held block, a label every 8 lines",
              heldLabels, heldLabels / typedPlain);
  std::printf("%-44s %9.2f %9.2f\n", "line at a time, a label every 8 lines", typedLabels,
              typedLabels / typedPlain);
  // Shapes whose cost once grew with the square of the lines.
  std::printf("\nlabels in quantity, median ms\n");
  const std::string words = makeForwardWords(32000);
  std::printf("%-44s %9.2f\n", "32,000 forward words, line at a time", medianOf(words, true));
  std::printf("%-44s %9.2f\n", "32,000 forward words, held", medianOf(words, false));
  std::printf("%-44s %9.2f\n", "70 chained labels + 30,000 forward words, held",
              medianOf(makeChainedBlock(70, 30000), false));
  return 0;
}
