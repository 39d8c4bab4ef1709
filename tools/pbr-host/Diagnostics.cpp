#include "Diagnostics.h"

#include <picojson.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "HostFiles.h"
#include "HostJson.h"

namespace pbrhost {

void warn(const std::string& text) { std::cerr << host::validUtf8("pbr-host: " + text) << "\n"; }

namespace {

// The module reads scene files with picojson under two rules of its own:
// arrays and objects nested more than this deep, counted together, are a
// syntax error, and so is a number that does not fit a double.
constexpr size_t kNestingLimit = 100;

struct NumberOutOfRange {};

// Checks a document as the module reads it, building nothing; notes whether
// the top level is an object and whether the nesting limit stopped it.
class CheckContext {
 public:
  CheckContext(size_t depthLeft, bool* topIsObject, bool* tooDeep)
      : fDepthLeft(depthLeft), fTopIsObject(topIsObject), fTooDeep(tooDeep) {}
  CheckContext(const CheckContext&) = delete;
  CheckContext& operator=(const CheckContext&) = delete;

  bool set_null() { return true; }
  bool set_bool(bool) { return true; }
#ifdef PICOJSON_USE_INT64
  bool set_int64(int64_t) { return true; }
#endif
  bool set_number(double f) {
    if (!std::isfinite(f)) throw NumberOutOfRange{};
    return true;
  }
  template <typename Iter>
  bool parse_string(picojson::input<Iter>& in) {
    std::string ignored;
    return picojson::_parse_string(ignored, in);
  }
  bool parse_array_start() { return enter(); }
  template <typename Iter>
  bool parse_array_item(picojson::input<Iter>& in, size_t) {
    CheckContext item(fDepthLeft, nullptr, fTooDeep);
    return picojson::_parse(item, in);
  }
  bool parse_array_stop(size_t) { return true; }
  bool parse_object_start() {
    if (fTopIsObject) *fTopIsObject = true;
    return enter();
  }
  template <typename Iter>
  bool parse_object_item(picojson::input<Iter>& in, const std::string&) {
    CheckContext member(fDepthLeft, nullptr, fTooDeep);
    return picojson::_parse(member, in);
  }
  bool parse_object_stop() { return true; }

 private:
  bool enter() {
    if (fDepthLeft == 0) {
      *fTooDeep = true;
      return false;
    }
    --fDepthLeft;
    return true;
  }

  size_t fDepthLeft;
  bool* fTopIsObject;  // set by the top level only
  bool* fTooDeep;
};

// The library's reader, with the position it has reached.
class TextInput : public picojson::input<const char*> {
 public:
  using picojson::input<const char*>::input;
  const char* position() const { return cur_; }
};

// "line L, column C" of `at` in [first, at]; columns count characters.
std::string lineAndColumn(const char* first, const char* at) {
  int line = 1;
  int column = 1;
  for (const char* p = first; p < at; ++p) {
    if (*p == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool readFile(const std::string& path, std::string& text, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    why = "read error";
    return false;
  }
  text = buffer.str();
  return true;
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

std::string sceneTextProblem(const std::string& text) {
  // The module reads up to the first NUL byte.
  const char* first = text.data();
  const char* last = first + std::min(text.find('\0'), text.size());
  bool topIsObject = false;
  bool tooDeep = false;
  CheckContext context(kNestingLimit, &topIsObject, &tooDeep);
  TextInput in(first, last);
  try {
    if (!picojson::_parse(context, in)) {
      if (tooDeep)
        return "not JSON: arrays and objects nested more than " + std::to_string(kNestingLimit) + " deep at " +
               lineAndColumn(first, in.position());
      return "not JSON: syntax error at " + lineAndColumn(first, in.position());
    }
  } catch (const NumberOutOfRange&) {
    // The reader stands just after the number.
    const char* start = in.position();
    while (start > first && std::strchr("0123456789+-.eE", start[-1])) --start;
    return "not JSON: number out of range at " + lineAndColumn(first, start);
  }
  if (!topIsObject) return "the top level is not a JSON object";
  return "";
}

std::string sceneFailureReason(const std::string& file, MCErr status) {
  const std::string normal = host::normalPath(file);
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file";
  std::error_code ec;
  if (!std::filesystem::exists(normal, ec)) return file + ": no such file";
  std::string text;
  std::string why;
  if (!host::isFile(normal) || !readFile(normal, text, why))
    return file + ": cannot be read" + (why.empty() ? std::string() : " (" + why + ")");
  const std::string problem = sceneTextProblem(text);
  if (!problem.empty()) return file + ": " + problem;
  return file + ": the module reported a failure (status " + statusText(status) + ")";
}

std::string dropProblem(const std::string& file) {
  const std::string normal = host::normalPath(file);
  std::error_code ec;
  if (!std::filesystem::exists(normal, ec)) return file + ": no such file; the drop imports nothing";
  if (host::isFolder(normal)) return file + ": is a folder, not a scene file; the drop imports nothing";
  const std::string name = normal.substr(normal.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || lowerAscii(name.substr(dot + 1)) != "qmx")
    return file + ": not a \".qmx\" file; the drop imports nothing";
  return "";
}

}  // namespace pbrhost
