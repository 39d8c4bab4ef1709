// Letter case of byte strings: texts are UTF-8 bytes as read from files and
// the host; only the ASCII letters A-Z know a letter case.
#pragma once

#include <string>
#include <string_view>

namespace pbr {
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A copy with A-Z turned into a-z; every other byte unchanged.
inline std::string lowerCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}
}  // namespace pbr
