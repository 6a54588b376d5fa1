#include <langinfo.h>

#include <clocale>
#include <string>

#include "common/text_locale.h"

namespace textlocale {

bool isUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const std::string codeset = nl_langinfo(CODESET);
    utf8 = codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8" || codeset == "utf-8";
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

}  // namespace textlocale
