#include "scenefile/TextOps.h"

#include "common/AsciiCase.h"

// The text is copied once, piece by piece, instead of being edited in place:
// the result is the same as removing and inserting at each occurrence, and a
// text with many occurrences stays linear.
std::string replaceText(std::string_view text, std::string_view pattern, std::string_view replacement,
                        bool firstOnly, bool ignoreCase) {
  if (pattern.empty()) return std::string(text);
  const std::string lowered = ignoreCase ? pbr::lowerCopy(text) : std::string();
  const std::string loweredPattern = ignoreCase ? pbr::lowerCopy(pattern) : std::string();
  const std::string_view haystack = ignoreCase ? std::string_view(lowered) : text;
  const std::string_view needle = ignoreCase ? std::string_view(loweredPattern) : pattern;

  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, copied)) {
    out.append(text.substr(copied, at - copied));
    out.append(replacement);
    copied = at + needle.size();
    if (firstOnly) break;
  }
  out.append(text.substr(copied));
  return out;
}

// Copied only when the pattern occurs, and then in one linear pass.
void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty() || text.find(pattern) == std::string::npos) return;
  text = replaceText(text, pattern, replacement, false, false);
}

std::string textAfter(std::string_view text, std::string_view pattern, size_t offset) {
  const size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::string();
  if (offset >= text.size() - at) return std::string();
  return std::string(text.substr(at + offset));
}
