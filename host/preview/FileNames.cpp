/*
 * Builds an image's file name by copying the given name one UTF-8 character at a time, replacing
 * what a file system may refuse, and putting the index in front, which keeps equal names apart.
 */
#include "preview/FileNames.h"

#include <cstdio>
#include <string_view>

#include "core/HostJson.h"

namespace host::preview {

std::string previewFileName(size_t index, const std::optional<std::string>& name) {
  constexpr size_t kMaxNameBytes = 80;
  std::string safe;
  if (name) {
    const std::string& s = *name;
    for (size_t i = 0; i < s.size();) {
      const size_t n = utf8Length(s, i);
      if (n == 0) {
        safe += '_';
        ++i;
        continue;
      }
      // Stops before a character that would not fit, so none is cut in half: after 79 bytes, a
      // two-byte one ends the name.
      if (safe.size() + n > kMaxNameBytes) break;
      if (n == 1) {
        const char c = s[i];
        const bool refused = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                             std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        safe += refused ? '_' : c;
      } else {
        safe.append(s, i, n);
      }
      i += n;
    }
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
  }
  // Also reached by a name such as "..", which the trimming empties.
  if (safe.empty()) safe = "unnamed";
  char number[24];
  std::snprintf(number, sizeof number, "%03zu", index);
  return std::string(number) + "-" + safe + ".png";
}

}  // namespace host::preview
