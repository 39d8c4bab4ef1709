/*
 * Copies the argument between quotes, counting each run of backslashes until what follows shows
 * whether to double it.
 */
#include "core/CommandLine.h"

namespace host {

std::string commandLineArgument(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
  std::string out = "\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < a.size() && a[i] == '\\') {
      ++i;
      ++backslashes;
    }
    if (i == a.size()) {
      out.append(backslashes * 2, '\\');
      break;
    }
    out.append(a[i] == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += a[i];
  }
  return out + "\"";
}

}  // namespace host
