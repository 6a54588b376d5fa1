// The layout rule of the 80-column console, apart from where the bytes go.
#pragma once

#include <string>
#include <string_view>

namespace hexweld {

// How printNumber shows `n`: a blank or "-", the digits, one blank.
std::string numberText(long n);

class ConsoleLayout {
 public:
  static constexpr std::size_t kWidth = 80;

  explicit ConsoleLayout(std::string_view lineEnd) : lineEnd_(lineEnd) {}

  // Appends to `out` the bytes that show `item` where the cursor stands: a
  // line end first when the item does not fit in the rest of the line and the
  // cursor is not in column 1.
  void item(std::string_view s, std::string& out);
  // Appends a line end; the cursor goes to column 1.
  void endLine(std::string& out);
  // 1-based column of the cursor.
  std::size_t column() const { return used_ + 1; }

 private:
  std::string lineEnd_;
  std::size_t used_ = 0;  // characters already on the current line
};

}  // namespace hexweld
