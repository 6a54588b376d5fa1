#include "session.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "blackbox.h"

namespace difftest {
namespace {

bool isHex(const std::string& s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// "SSSS:OOOO" at the start of a line.
bool hasAddress(const std::string& line) {
  return isHex(line, 0, 4) && line.size() > 4 && line[4] == ':' && isHex(line, 5, 4);
}

}  // namespace

bool parseItem(const std::string& line, Item* item) {
  if (!hasAddress(line) || line.size() < 25 || line[9] != ' ') return false;
  item->addr = static_cast<uint16_t>(std::stoul(line.substr(5, 4), nullptr, 16));
  std::string column = line.substr(10, 14);
  while (!column.empty() && column.back() == ' ') column.pop_back();
  if (column.empty() || column.size() % 2 || !isHex(column, 0, column.size())) return false;
  item->bytes.clear();
  for (size_t i = 0; i < column.size(); i += 2)
    item->bytes.push_back(static_cast<uint8_t>(std::stoul(column.substr(i, 2), nullptr, 16)));
  item->text = line.substr(24);
  while (!item->text.empty() && item->text.back() == ' ') item->text.pop_back();
  return true;
}

std::vector<Block> runDebug(const std::vector<std::string>& commands) {
  std::string script;
  for (const auto& c : commands) script += c + "\n";
  script += "q\n";
  blackbox::RunOptions options;
  options.stdinBytes = script;
  auto r = blackbox::run(DEBUG_BIN, {}, options);
  if (r.status != 0)
    throw std::runtime_error("debug exited with status " + std::to_string(r.status));

  std::vector<Block> blocks;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '-') {
      blocks.push_back(Block{line.substr(1), {}, {}, {}});
      continue;
    }
    if (blocks.empty()) continue;
    Block& block = blocks.back();
    char kind = block.command.empty()
                    ? 0
                    : static_cast<char>(std::tolower(static_cast<unsigned char>(block.command[0])));
    if (kind == 'a' && hasAddress(line) && line.size() >= 10 && line[9] == ' ') {
      block.prompts.push_back(
          Prompt{static_cast<uint16_t>(std::stoul(line.substr(5, 4), nullptr, 16)), line.substr(10),
                 false});
    } else if (kind == 'a' && line.find("^ Error") != std::string::npos && !block.prompts.empty()) {
      block.prompts.back().rejected = true;
    } else if (Item item; kind == 'u' && parseItem(line, &item)) {
      block.items.push_back(std::move(item));
    } else {
      block.stray.push_back(line);
    }
  }
  return blocks;
}

}  // namespace difftest
