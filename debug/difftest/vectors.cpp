#include "vectors.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "session.h"
#include "trim.h"

namespace difftest {
namespace {

using testtext::trim;

std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(
        trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) return parts;
    start = at + sep.size();
  }
}

// Replaces every {.+N} / {.-N} / {.} with render(offset).
std::string expand(const std::string& s, const std::function<std::string(long)>& render) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t open = s.find("{.", i);
    if (open == std::string::npos) break;
    size_t close = s.find('}', open);
    if (close == std::string::npos) throw std::runtime_error("unclosed placeholder: " + s);
    std::string body = s.substr(open + 2, close - open - 2);
    long offset = body.empty() ? 0 : std::stol(body.substr(1), nullptr, 16);
    if (!body.empty() && body[0] == '-') offset = -offset;
    out += s.substr(i, open - i) + render(offset);
    i = close + 1;
  }
  return out + s.substr(i);
}

}  // namespace

std::vector<Vector> loadVectors(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Vector> vectors;
  std::string text, group = "Ungrouped";
  for (int line = 1; std::getline(in, text); ++line) {
    std::string t = trim(text);
    if (t.rfind("## ", 0) == 0) group = trim(t.substr(3));
    if (t.empty() || t[0] == '#') continue;
    auto fields = split(text, " | ");
    if (fields.size() < 2 || fields.size() > 3)
      throw std::runtime_error(path + ":" + std::to_string(line) + ": expected 2 or 3 fields");
    Vector v;
    v.line = line;
    v.group = group;
    v.debugLines = split(fields[0], " // ");
    v.gas = fields[1];
    v.expectError = v.gas == "error";
    if (fields.size() == 3) {
      std::string tags = fields[2];
      size_t gap = tags.find("known-gap:");
      if (gap != std::string::npos) {
        v.gap = trim(tags.substr(gap + 10));
        tags = tags.substr(0, gap);
      }
      for (const auto& tag : split(trim(tags), " "))
        if (tag.rfind("bytes=", 0) == 0) {
          v.bytes = tag.substr(6);
        } else if (tag.rfind("at=", 0) == 0) {
          v.at = std::stoi(tag.substr(3), nullptr, 16);
        } else if (!tag.empty()) {
          throw std::runtime_error(path + ":" + std::to_string(line) + ": unknown tag " + tag);
        }
    }
    vectors.push_back(std::move(v));
  }
  return vectors;
}

std::vector<std::string> debugSource(const Vector& v, uint16_t base) {
  std::vector<std::string> lines;
  for (const auto& l : v.debugLines)
    lines.push_back(expand(l, [&](long offset) { return hex4(base + offset); }));
  return lines;
}

std::string gasSource(const Vector& v, size_t index) {
  return expand(v.gas, [&](long offset) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "c%zu%s0x%lx", index, offset < 0 ? "-" : "+",
                  offset < 0 ? -offset : offset);
    return std::string(buf);
  });
}

std::vector<std::string> vectorGroups(const std::vector<Vector>& vectors) {
  std::vector<std::string> groups;
  for (const auto& v : vectors)
    if (groups.empty() || groups.back() != v.group) groups.push_back(v.group);
  return groups;
}

std::string groupName(const std::string& group) {
  std::string name;
  bool upper = true;
  for (char c : group.substr(0, group.find(':'))) {
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

}  // namespace difftest
