#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/text_locale.h"

namespace {

// Sets the locale variables for one check and puts the test's own back after.
class LocaleEnv {
 public:
  LocaleEnv() {
    for (const char* name : kNames) saved_.push_back(get(name));
  }
  ~LocaleEnv() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) set(kNames[i], saved_[i]);
  }
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  static std::optional<std::string> get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(TextLocale, FollowsTheLcCtypeLocaleOfTheEnvironment) {
  struct Case {
    std::optional<std::string> all, ctype, lang;
    bool utf8;
  };
  const Case cases[] = {
      {"C.UTF-8", std::nullopt, std::nullopt, true},
      {"C", "C.UTF-8", "C.UTF-8", false},  // LC_ALL wins
      {std::nullopt, "C.UTF-8", "C", true},
      {std::nullopt, std::nullopt, "C.UTF-8", true},
      {std::nullopt, std::nullopt, "POSIX", false},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {"no_SUCH.locale", std::nullopt, std::nullopt, false},  // not installed: the C library's C
  };
  for (const Case& c : cases) {
    LocaleEnv env;
    LocaleEnv::set("LC_ALL", c.all);
    LocaleEnv::set("LC_CTYPE", c.ctype);
    LocaleEnv::set("LANG", c.lang);
    EXPECT_EQ(textlocale::isUtf8(), c.utf8)
        << c.all.value_or("-") << " " << c.ctype.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(TextLocale, LeavesTheCLibrarysLocaleAsItWas) {
  LocaleEnv env;
  LocaleEnv::set("LC_ALL", "C.UTF-8");
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  EXPECT_TRUE(textlocale::isUtf8());
  EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), before);
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), "C");
}

}  // namespace
