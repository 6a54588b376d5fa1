// What both platforms' name resolution read alike.
#include "runtime/errors.h"
#include "runtime/names_host.h"

namespace hexweld::host {

std::vector<std::string> splitComponents(std::string_view name) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : name) {
    if (c == '\\' || c == '/') {
      if (current.empty()) raiseError(kBadFileName);
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (current.empty()) raiseError(kBadFileName);
  parts.push_back(std::move(current));
  return parts;
}

}  // namespace hexweld::host
