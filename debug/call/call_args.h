// The arguments of a CALL ABSOLUTE as the command line writes them, the way
// BASIC names them:
//   NAME%[=N]  INTEGER   NAME&[=N]  LONG   NAME![=X]  SINGLE   NAME#[=X]  DOUBLE
//   NAME$[="TEXT"]       a variable-length string (its descriptor's address)
//   NAME%(K)[=N,N,...]   an array (also &, !, #) passed by element K
//   BYVAL N              a word pushed by value
// Numbers as BASIC writes them: decimal, &H hex, a minus sign; SINGLE and
// DOUBLE also with a fraction and an exponent (E or D). A variable without a
// value starts at 0 or "". A name given twice is the same variable.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "isa/parser.h"

namespace dbg {

// A ROUTINE or an ARG that cannot be read: the message says why.
struct CallInputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class BasicType : uint8_t { kInteger, kLong, kSingle, kDouble, kString };

// Bytes one value of the type takes in DGROUP (a string: its descriptor).
int basicSize(BasicType type);

struct BasicVariable {
  std::string name;  // as written, with its type suffix
  BasicType type = BasicType::kInteger;
  bool array = false;
  // The value at the call: a number's bytes (an array's elements, from
  // element 0), as BASIC keeps them; a string's characters.
  std::vector<uint8_t> bytes;
  size_t elements() const { return array ? bytes.size() / basicSize(type) : 1; }
};

struct CallArgument {
  bool byValue = false;
  uint16_t word = 0;     // BYVAL: the word pushed
  size_t variable = 0;   // else: the variable whose address is pushed
  uint16_t element = 0;  // of an array
};

struct CallArguments {
  std::vector<BasicVariable> variables;  // in the order they first appear
  std::vector<CallArgument> arguments;   // in CALL order
  // How string values are written on the command line and shown after the call.
  TextCoding coding = TextCoding::kBytes;
};

// Reads the ARG words; "BYVAL" and its number may be one word or two. String
// values are taken as `coding` says (stringFromArgument). Raises CallInputError.
CallArguments parseCallArguments(const std::vector<std::string>& words,
                                 TextCoding coding = TextCoding::kBytes);

// A number as the command line writes it, to the bytes the type keeps it
// in. Raises CallInputError.
std::vector<uint8_t> basicNumber(BasicType type, std::string_view text);

// A variable's value as BASIC would print it: `55`, `1.5` (the shortest
// decimal that reads back to the same SINGLE or DOUBLE), a string as
// basicStringLiteral writes it; an array's values joined by ", ".
std::string basicValue(const BasicVariable& variable, const std::vector<uint8_t>& bytes,
                       TextCoding coding = TextCoding::kBytes);

}  // namespace dbg
