#include "call/call_args.h"

#include <bit>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include "call/call_text.h"
#include "common/ascii.h"
#include "common/cp437.h"

namespace dbg {
namespace {

[[noreturn]] void refuse(std::string_view word, const std::string& why) {
  throw CallInputError("'" + std::string(word) + "': " + why);
}

// A number that cannot be read: the reason, which the argument's reader
// puts after the whole argument.
struct NumberError {
  std::string why;
};
[[noreturn]] void badNumber(std::string_view text, const char* why) {
  throw NumberError{std::string(why) + ": " + std::string(text)};
}

BasicType typeOfSuffix(char c, bool& known) {
  known = true;
  switch (c) {
    case '%':
      return BasicType::kInteger;
    case '&':
      return BasicType::kLong;
    case '!':
      return BasicType::kSingle;
    case '#':
      return BasicType::kDouble;
    case '$':
      return BasicType::kString;
    default:
      known = false;
      return BasicType::kInteger;
  }
}

void appendLittleEndian(std::vector<uint8_t>& out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t fromLittleEndian(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// A whole number: decimal within [min, max], or &H digits up to `size` bytes
// (&HFFFF is -1 as an INTEGER, as in BASIC); a minus sign before either.
std::vector<uint8_t> wholeNumber(std::string_view text, int size) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  const bool hex = digits.size() > 2 && digits[0] == '&' && ascii::upper(digits[1]) == 'H';
  if (hex) digits.remove_prefix(2);
  if (digits.empty()) badNumber(text, "not a number");
  const int bits = 8 * size;
  const int64_t max = (int64_t{1} << (bits - 1)) - 1;
  int64_t value = 0;
  for (const char c : digits) {
    if (hex ? !ascii::isHexDigit(c) : !ascii::isDigit(c)) badNumber(text, "not a number");
    value = value * (hex ? 16 : 10) + (hex ? ascii::hexValue(c) : c - '0');
    if (value > (hex ? 2 * max + 1 : max + 1)) badNumber(text, "overflow");
  }
  if (hex && value > max) value -= 2 * (max + 1);  // the bits as given
  if (negative) value = -value;
  if (value > max || value < -max - 1) badNumber(text, "overflow");
  std::vector<uint8_t> out;
  appendLittleEndian(out, static_cast<uint64_t>(value), size);
  return out;
}

// A SINGLE or DOUBLE: [-]digits[.digits][E|D[+|-]digits], or a whole number
// in &H hex (up to &HFFFFFFFF, as a LONG).
std::vector<uint8_t> realNumber(std::string_view text, bool single) {
  std::string plain(text);
  if (plain.starts_with('&') || plain.starts_with("-&")) {
    const std::vector<uint8_t> whole = wholeNumber(text, 4);
    plain = std::to_string(static_cast<int32_t>(fromLittleEndian(whole.data(), 4)));
  }
  bool valid = !plain.empty(), digit = false, exponent = false;
  for (size_t i = 0; i < plain.size() && valid; ++i) {
    char& c = plain[i];
    const char previous = i > 0 ? plain[i - 1] : '\0';
    if (ascii::isDigit(c)) {
      digit = true;
    } else if (c == '-' && i == 0) {
    } else if ((c == '-' || c == '+') && previous == 'E') {
    } else if (c == '.' && !exponent) {
    } else if ((ascii::upper(c) == 'E' || ascii::upper(c) == 'D') && digit && !exponent) {
      c = 'E';
      exponent = true;
    } else {
      valid = false;
    }
  }
  if (!valid || !digit || (!ascii::isDigit(plain.back()) && plain.back() != '.'))
    badNumber(text, "not a number");
  // Read by the stream in the classic locale: the C library's conversion,
  // correctly rounded to the type, whatever the user's locale.
  std::istringstream in(plain[0] == '+' ? plain.substr(1) : plain);
  in.imbue(std::locale::classic());
  double value = 0;
  float singleValue = 0;
  if (single) {
    in >> singleValue;
  } else {
    in >> value;
  }
  if (in.fail()) badNumber(text, "overflow");
  if (in.peek() != std::char_traits<char>::eof()) badNumber(text, "not a number");
  std::vector<uint8_t> out;
  if (single) {
    appendLittleEndian(out, std::bit_cast<uint32_t>(singleValue), 4);
  } else {
    appendLittleEndian(out, std::bit_cast<uint64_t>(value), 8);
  }
  return out;
}

// NAME with its suffix: a letter, then letters, digits and dots (40 at most).
bool isBasicName(std::string_view name) {
  if (name.size() < 2 || name.size() > 41) return false;
  const char first = ascii::upper(name[0]);
  if (first < 'A' || first > 'Z') return false;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    const char c = ascii::upper(name[i]);
    if (!((c >= 'A' && c <= 'Z') || ascii::isDigit(c) || c == '.')) return false;
  }
  return true;
}

std::string upperName(std::string_view name) {
  std::string out;
  for (const char c : name) out += ascii::upper(c);
  return out;
}

bool isByVal(std::string_view word) { return upperName(word.substr(0, 5)) == "BYVAL"; }

}  // namespace

int basicSize(BasicType type) {
  switch (type) {
    case BasicType::kInteger:
      return 2;
    case BasicType::kDouble:
      return 8;
    default:
      return 4;
  }
}

namespace {

std::vector<uint8_t> numberOf(BasicType type, std::string_view text) {
  switch (type) {
    case BasicType::kInteger:
      return wholeNumber(text, 2);
    case BasicType::kLong:
      return wholeNumber(text, 4);
    case BasicType::kSingle:
      return realNumber(text, true);
    case BasicType::kDouble:
      return realNumber(text, false);
    case BasicType::kString:
      break;
  }
  return {};
}

}  // namespace

std::vector<uint8_t> basicNumber(BasicType type, std::string_view text) {
  try {
    return numberOf(type, text);
  } catch (const NumberError& e) {
    throw CallInputError(e.why);
  }
}

namespace {

CallArguments readArguments(const std::vector<std::string>& words, std::string& word,
                            TextCoding coding);

}  // namespace

CallArguments parseCallArguments(const std::vector<std::string>& words, TextCoding coding) {
  std::string word;  // the one being read
  try {
    return readArguments(words, word, coding);
  } catch (const NumberError& e) {
    refuse(word, e.why);
  }
}

namespace {

CallArguments readArguments(const std::vector<std::string>& words, std::string& word,
                            TextCoding coding) {
  CallArguments call;
  call.coding = coding;
  std::vector<std::string> keys;  // each variable's name in capitals, "()" after an array's
  for (size_t w = 0; w < words.size(); ++w) {
    word = words[w];
    if (isByVal(word) && (word.size() == 5 || ascii::isBlank(word[5]))) {
      std::string_view number = std::string_view(word).substr(5);
      while (!number.empty() && ascii::isBlank(number.front())) number.remove_prefix(1);
      if (number.empty()) {
        if (w + 1 == words.size()) refuse(word, "BYVAL needs a number");
        ++w;
        word += " " + words[w];
        number = std::string_view(word).substr(word.size() - words[w].size());
      }
      const std::vector<uint8_t> value = wholeNumber(number, 2);
      call.arguments.push_back({true, static_cast<uint16_t>(value[0] | value[1] << 8), 0, 0});
      continue;
    }
    const size_t equals = word.find('=');
    std::string_view name = std::string_view(word).substr(0, equals);
    const bool hasValue = equals != std::string::npos;
    const std::string_view value =
        hasValue ? std::string_view(word).substr(equals + 1) : std::string_view();
    bool array = false;
    uint16_t element = 0;
    if (name.ends_with(')')) {
      const size_t open = name.find('(');
      if (open == std::string_view::npos) refuse(word, "not a BASIC name");
      const std::string_view index = name.substr(open + 1, name.size() - open - 2);
      if (index.empty() || index.size() > 4 ||
          index.find_first_not_of("0123456789") != std::string_view::npos)
        refuse(word, "an array element is NAME(K), K from 0 to 9999");
      element = static_cast<uint16_t>(std::stoi(std::string(index)));
      name = name.substr(0, open);
      array = true;
    }
    bool known = false;
    const BasicType type = name.empty() ? BasicType::kInteger : typeOfSuffix(name.back(), known);
    if (!known || !isBasicName(name))
      refuse(word,
             "an argument is NAME% NAME& NAME! NAME# or NAME$ (with =VALUE), NAME%(K)=N,N,... or "
             "BYVAL N");
    if (array && type == BasicType::kString) refuse(word, "a string array cannot be passed");

    BasicVariable variable{std::string(name), type, array, {}};
    if (type == BasicType::kString) {
      char32_t missing = 0;
      const std::string text = stringFromArgument(value, coding, &missing);
      // An argument is no file: the character alone is named.
      if (missing != 0) refuse(word, cp437::missingCharacter(missing));
      variable.bytes.assign(text.begin(), text.end());
      if (variable.bytes.size() > 32767) refuse(word, "a string holds at most 32767 characters");
    } else if (array) {
      size_t from = 0;
      while (hasValue) {
        const size_t comma = value.find(',', from);
        const std::vector<uint8_t> number = numberOf(type, value.substr(from, comma - from));
        variable.bytes.insert(variable.bytes.end(), number.begin(), number.end());
        if (comma == std::string_view::npos) break;
        from = comma + 1;
      }
    } else {
      variable.bytes = hasValue ? numberOf(type, value)
                                : std::vector<uint8_t>(static_cast<size_t>(basicSize(type)), 0);
    }
    if (array && variable.elements() <= element)
      variable.bytes.resize(static_cast<size_t>(element + 1) * basicSize(type), 0);

    const std::string key = upperName(name) + (array ? "()" : "");
    size_t index = 0;
    while (index < keys.size() && keys[index] != key) ++index;
    if (index == keys.size()) {
      keys.push_back(key);
      call.variables.push_back(std::move(variable));
    } else {
      BasicVariable& same = call.variables[index];
      if (hasValue) refuse(word, "the variable has its value already: give it once");
      if (array && same.elements() < variable.elements()) same.bytes.resize(variable.bytes.size());
    }
    call.arguments.push_back({false, 0, index, element});
  }
  return call;
}

// The shortest decimal (in %g form) that reads back to the same value of its
// type, through the C library in the classic locale. Its exponent is written
// as QuickBASIC writes it: E for a SINGLE, D for a DOUBLE (1E-05, 1D-05).
template <typename Real>
std::string shortestDecimal(Real value) {
  if (value != value) return "NAN";
  if (value - value != 0) return value < 0 ? "-INF" : "INF";
  std::string text;
  for (int digits = 1; digits <= std::numeric_limits<Real>::max_digits10; ++digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setprecision(digits) << value;
    text = out.str();
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    Real back = 0;
    in >> back;
    if (back == value) break;
  }
  const char exponent = std::is_same_v<Real, double> ? 'D' : 'E';
  for (char& c : text) c = c == 'e' ? exponent : ascii::upper(c);
  return text;
}

}  // namespace

std::string basicValue(const BasicVariable& variable, const std::vector<uint8_t>& bytes,
                       TextCoding coding) {
  if (variable.type == BasicType::kString)
    return basicStringLiteral(std::string(bytes.begin(), bytes.end()), coding);
  const int size = basicSize(variable.type);
  std::string out;
  for (size_t at = 0; at + static_cast<size_t>(size) <= bytes.size();
       at += static_cast<size_t>(size)) {
    if (!out.empty()) out += ", ";
    const uint64_t raw = fromLittleEndian(bytes.data() + at, size);
    switch (variable.type) {
      case BasicType::kInteger:
        out += std::to_string(static_cast<int16_t>(raw));
        break;
      case BasicType::kLong:
        out += std::to_string(static_cast<int32_t>(raw));
        break;
      case BasicType::kSingle:
        out += shortestDecimal(std::bit_cast<float>(static_cast<uint32_t>(raw)));
        break;
      default:
        out += shortestDecimal(std::bit_cast<double>(raw));
        break;
    }
  }
  return out;
}

}  // namespace dbg
