// The command tail: arbitrary bytes through scanCommandTail, and the same bytes
// split into program arguments through setArguments and commandTail, both
// compared with a direct model of the rule: leading blanks skipped, cut at the
// first CR or NUL, a to z upper-cased, every other byte unchanged. The
// arguments are checked for a blank or tab between other characters (such an
// argument is refused before any name is used), and the tail then goes
// through the name scan, compared with a model of the word split and the
// default extensions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "fuzz_support.h"
#include "runtime/command_tail.h"
#include "runtime/errors.h"
#include "runtime/strings.h"

namespace {

std::string modelTail(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string out;
  for (std::size_t i = start; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\r' || c == '\0') break;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::string modelTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

// Two blank-separated words; runs of blanks count once; a third word and what
// follows are ignored; a word whose last four characters hold no "." gets
// the default extension.
hexweld::FileNames modelNames(std::string_view text) {
  std::string words[2];
  int word = 0;
  bool inBlank = false;
  for (char c : text) {
    if (c == ' ') {
      if (!inBlank) ++word;
      inBlank = true;
    } else {
      inBlank = false;
    }
    if (word == 2) break;
    words[word] += c;
  }
  auto withExt = [](std::string w, const char* ext) {
    if (w.empty()) return w;
    std::string last = w.size() > 4 ? w.substr(w.size() - 4) : w;
    return last.find('.') == std::string::npos ? w + ext : w;
  };
  return {withExt(modelTrim(words[0]), ".asm"), withExt(modelTrim(words[1]), ".bas")};
}

// The first argument with a blank or tab that has a character other than a
// blank or tab somewhere before it and somewhere after it.
std::optional<std::string> modelInnerBlank(const std::vector<std::string>& args) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  for (const std::string& arg : args) {
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (!isSpace(arg[i])) continue;
      bool before = false, after = false;
      for (std::size_t j = 0; j < i; ++j) before |= !isSpace(arg[j]);
      for (std::size_t j = i + 1; j < arg.size(); ++j) after |= !isSpace(arg[j]);
      if (before && after) return arg;
    }
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  std::string expected = modelTail(raw);
  std::string got = hexweld::scanCommandTail(raw);
  fuzz::check(got == expected, "scanCommandTail differs from the rule", raw);

  // As program arguments: a NUL cannot be inside an argument, so it separates
  // them here; the tail is the arguments joined with one blank each.
  std::vector<std::string> args{"hexweld"};
  std::string joined;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || raw[i] == '\0') {
      std::string arg(raw.substr(from, i - from));
      joined += (args.size() > 1 ? " " : "") + arg;
      args.push_back(arg);
      from = i + 1;
    }
  }
  if (size == 0) {
    args.pop_back();
    joined.clear();
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  hexweld::setArguments(static_cast<int>(args.size()), argv.data());
  const std::vector<std::string> given(args.begin() + 1, args.end());
  fuzz::check(hexweld::arguments() == given, "arguments differ from those given", joined);
  fuzz::check(hexweld::argumentWithInnerBlank(given) == modelInnerBlank(given),
              "the blank-inside check differs from the rule", joined);
  std::string modelled = modelTail(joined);
  std::string tail;
  try {
    tail = hexweld::commandTail();
  } catch (const hexweld::RuntimeError& e) {
    // A tail past the string limit is an illegal function call, nothing else.
    fuzz::check(e.code == 5 && modelled.size() > hexweld::kMaxString,
                "commandTail raised an unexpected error", joined);
    return 0;
  }
  fuzz::check(tail == modelled, "commandTail of the arguments differs", joined);

  // The name scan takes the tail without its trailing blanks.
  std::string text = tail;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  hexweld::FileNames expectedNames = modelNames(text);
  hexweld::FileNames names;
  try {
    names = hexweld::scanFileNames(text);
  } catch (const hexweld::RuntimeError& e) {
    // Only a word grown past the string limit by its extension may fail.
    fuzz::check(e.code == 5 && (expectedNames.source.size() > hexweld::kMaxString ||
                                expectedNames.dest.size() > hexweld::kMaxString),
                "scanFileNames raised an unexpected error", text);
    return 0;
  }
  fuzz::check(names.source == expectedNames.source, "source name differs", text);
  fuzz::check(names.dest == expectedNames.dest, "destination name differs", text);
  return 0;
}
