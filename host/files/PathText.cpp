/*
 * Turns path text into one comparable form by text rules alone; the working directory is the one
 * thing asked of the system, and no link is followed.
 */
#include "files/PathText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/Utf8Paths.h"

namespace host {

namespace fs = std::filesystem;

namespace {
bool hasDrive(const std::string& s) { return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])); }

// Read once per run, as the host does: nothing in a run changes it.
const std::string& workingDirectory() {
  static const std::string cwd = [] {
    // With an error code, current_path returns an empty path on failure instead of throwing.
    std::error_code ec;
    std::string text = utf8Text(fs::current_path(ec));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  }();
  return cwd;
}

}  // namespace

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string normalPath(const std::string& text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), '\\', '/');
  // The drive letter, if any, then "/" and a segment for each kept segment.
  std::string out;
  if (hasDrive(s)) {
    out = s.substr(0, 2);
    s.erase(0, 2);
  } else if (s.empty() || s[0] != '/') {
    const std::string& cwd = workingDirectory();
    const size_t drive = hasDrive(cwd) ? 2 : 0;
    out = cwd.substr(0, drive);
    s = cwd.substr(drive) + "/" + s;
  }
  const size_t root = out.size();
  // The bound is inclusive so that empty text, or text ending in a slash, still ends cleanly on an
  // empty segment.
  for (size_t start = 0; start <= s.size();) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    const std::string_view part(s.data() + start, end - start);
    if (part == "..") {
      // The drive lies before `root` and cannot be cut away: "C:/a/../../b" goes to "C:/a", "C:",
      // stays at "C:" and ends as "C:/b".
      if (out.size() > root) out.resize(out.rfind('/'));
    } else if (!part.empty() && part != ".") {
      out += '/';
      out += part;
    }
    start = end + 1;
  }
  // When no segment is left, the slash makes the result a root, such as "C:/", and not a bare
  // drive.
  if (out.size() == root) out += '/';
  return out;
}

}  // namespace host
