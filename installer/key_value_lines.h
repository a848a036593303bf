// What the answers file and the product description share: "key = value" lines, read with
// blanks around keys and values ignored and keys in any case.
#pragma once

#include <string>
#include <string_view>

namespace installer {

inline constexpr std::string_view kBlanks = " \t\r";

inline std::string_view Trim(std::string_view s) {
  std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

inline std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace installer
