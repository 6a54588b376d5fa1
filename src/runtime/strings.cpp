#include "runtime/strings.h"

#include "runtime/errors.h"

namespace hexweld {

void checkLength(std::string_view s) {
  if (s.size() > kMaxString) raiseError(kIllegalFunctionCall);
}

std::string concat(std::string_view a, std::string_view b) {
  if (a.size() + b.size() > kMaxString) raiseError(kIllegalFunctionCall);
  std::string r;
  r.reserve(a.size() + b.size());
  r.append(a);
  r.append(b);
  return r;
}

std::string trimLeft(std::string_view s) {
  auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trimRight(std::string_view s) {
  auto last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string trim(std::string_view s) { return std::string(trimmedView(s)); }

std::string_view trimmedView(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string mid(std::string_view s, long start, long len) {
  if (start < 1 || len < 0) raiseError(kIllegalFunctionCall);
  auto from = static_cast<std::size_t>(start - 1);
  if (from >= s.size()) return std::string();
  return std::string(s.substr(from, static_cast<std::size_t>(len)));
}

std::string right(std::string_view s, long n) {
  if (n < 0) raiseError(kIllegalFunctionCall);
  auto count = static_cast<std::size_t>(n);
  if (count >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - count));
}

long find(std::string_view s, std::string_view t) {
  if (s.empty()) return 0;
  auto at = s.find(t);
  return at == std::string_view::npos ? 0 : static_cast<long>(at) + 1;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

}  // namespace hexweld
