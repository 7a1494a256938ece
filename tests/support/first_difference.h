// Where two byte strings first differ, with a few bytes of each around it:
// the message of a test that compares a run with helpers and one without.
#pragma once

#include <cstddef>
#include <string>

namespace lumo_test {

inline std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const std::size_t from = i > 40 ? i - 40 : 0;
  auto show = [&](const std::string& s) {
    std::string r;
    for (std::size_t k = from; k < s.size() && k < i + 40; ++k) {
      const auto c = static_cast<unsigned char>(s[k]);
      if (c >= 0x20 && c < 0x7f && c != '\\') {
        r += static_cast<char>(c);
      } else {
        static const char hex[] = "0123456789abcdef";
        r += "\\x";
        r += hex[c >> 4];
        r += hex[c & 15];
      }
    }
    return r;
  };
  return "at byte " + std::to_string(i) + " of " + std::to_string(a.size()) + "/" +
         std::to_string(b.size()) + "\n  without: " + show(a) + "\n  with:    " + show(b);
}

}  // namespace lumo_test
